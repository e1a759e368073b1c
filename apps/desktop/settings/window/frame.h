#pragma once

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <array>

#include "base/i18n/translate.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"
#include "settings/core/page_names.h"

namespace vorlamen::settings {

class SettingsWindow;
class NavItem;

// The label of `page` in the current locale, for its navigation item and its title.
[[nodiscard]] QString page_label(SettingsPage page);

// The icon of a page's navigation item.
[[nodiscard]] std::string_view page_icon(SettingsPage page);

// One round 12 px title-bar button `id` filled with the kit colour `color_key`; only windows of
// the application's own frame show them.
[[nodiscard]] QWidget* title_bar_button(const framework::AppGlobals& globals, const QString& id,
                                        std::string_view color_key);

// Everything around a page's body: the 216 px navigation column with the seven pages
// ("section-general" … "section-about"), the 72 px header with the page's title, or an open
// space page's breadcrumbs (a press there moves the window), and the scrolling body
// "settings-body". It lays these out in the window itself rather than in a widget of its own.
class Frame final : public QObject {
    Q_OBJECT

  public:
    explicit Frame(SettingsWindow& window);

    [[nodiscard]] QScrollArea* body() const noexcept { return body_; }
    [[nodiscard]] NavItem* nav_item(SettingsPage page) const;
    // The current item highlighted, every label and the title in the current locale.
    void refresh();

  private:
    SettingsWindow& window_;
    std::array<NavItem*, 7> items_{};
    design::TextLabel* title_;
    class SpaceCrumbs* crumbs_ = nullptr;
    // A header action button `id` labelled by `label_key`, made on first need and shown while
    // `wanted`; its label follows the locale.
    void show_header_action(QAbstractButton*& button, const char* id, i18n::TextKey label_key,
                            bool wanted, void (*click)(SettingsWindow&));

    QAbstractButton* add_phone_ = nullptr;
    QAbstractButton* create_space_ = nullptr;
    QHBoxLayout* header_row_ = nullptr;
    QScrollArea* body_;
};

// A navigation item: icon and label, the highlight when current (label at weight 500), half of
// it under the pointer otherwise. A click selects its page.
class NavItem final : public QWidget {
    Q_OBJECT

  public:
    NavItem(SettingsWindow& window, SettingsPage page);

    void set_current(bool current);
    void set_label(const QString& label);
    [[nodiscard]] bool current() const noexcept { return current_; }
    [[nodiscard]] const QString& text() const noexcept { return text_; }
    [[nodiscard]] design::TextStyle label_style() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    SettingsWindow& window_;
    SettingsPage page_;
    QString text_;
    bool current_ = false;
    bool hovered_ = false;
};

}  // namespace vorlamen::settings
