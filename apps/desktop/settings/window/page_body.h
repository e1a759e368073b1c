#pragma once

#include <QWidget>

#include <vector>

#include "settings/core/page_names.h"

namespace vorlamen::settings {

class SettingsWindow;

// The body of one page: built when the window shows its page, then refreshed in place from the
// window's state after every change.
class PageView : public QWidget {
    Q_OBJECT

  public:
    explicit PageView(SettingsPage page) : page_(page) {}

    [[nodiscard]] SettingsPage page() const noexcept { return page_; }
    // Sets every text, value, hint, enabled flag and open menu from the window's state.
    virtual void refresh() = 0;

  protected:
    // Lays `cards` out as the page's column, 1.5 rem apart, under a 32 px side margin.
    void set_cards(const std::vector<QWidget*>& cards);

  private:
    SettingsPage page_;
};

// A row that sets itself again from the window's state.
class RowView : public QWidget {
    Q_OBJECT

  public:
    virtual void refresh() = 0;
};

// The pages and rows built by the pages area, which builds on this one: filled once at
// start-up; an empty slot draws an empty column (or no Keyboard card).
struct SettingsPageSlots {
    PageView* (*autofill)(SettingsWindow& window) = nullptr;
    PageView* (*spaces)(SettingsWindow& window) = nullptr;
    PageView* (*devices)(SettingsWindow& window) = nullptr;
    RowView* (*keyboard_row)(SettingsWindow& window) = nullptr;
    // The Spaces page's header action: whether the spaces list holds at least one space, and
    // opening the create-space window over this one.
    bool (*lists_spaces)(SettingsWindow& window) = nullptr;
    void (*create_space)(SettingsWindow& window) = nullptr;
};

// The body of the window's current page: AutoFill, Spaces and Devices from their slots; the
// Account page is not drawn yet (an empty column).
[[nodiscard]] PageView* render_page_body(SettingsWindow& window);

// The Security page: "Auto-lock" (lock after, with the computer, and the master-password
// interval where quick unlock can work) and "Protection" (clear what was copied, the breach
// check, enabled only while the vault is open).
[[nodiscard]] PageView* security_page(SettingsWindow& window);

}  // namespace vorlamen::settings
