#pragma once

#include <QWidget>

namespace vorlamen::design {
class TextLabel;
}

namespace vorlamen::settings {

class SettingsWindow;
class OpenSpace;

// The header of an open space page, in place of the page title: "Spaces" ("spaces-crumb", back
// to the list), "/", the space's name with a chevron ("space-name", which opens the space-name
// menu "space-name-menu"), and under them the kind and the viewer's role ("space-kind-role").
class SpaceCrumbs final : public QWidget {
    Q_OBJECT

  public:
    explicit SpaceCrumbs(SettingsWindow& window);

    // Texts from `space`, the name highlighted while its menu is open, and the menu shown then.
    void refresh(const OpenSpace& space);

  private:
    SettingsWindow& window_;
    design::TextLabel* spaces_;
    design::TextLabel* slash_;
    class NameButton* name_;
    design::TextLabel* kind_role_;
};

}  // namespace vorlamen::settings
