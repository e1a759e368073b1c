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

// The body of the window's current page. The pages not drawn yet (AutoFill, Account,
// Spaces, Devices) are empty columns.
[[nodiscard]] PageView* render_page_body(SettingsWindow& window);

// The Security page: "Auto-lock" (lock after, with the computer, and the master-password
// interval where quick unlock can work) and "Protection" (clear what was copied, the breach
// check, enabled only while the vault is open).
[[nodiscard]] PageView* security_page(SettingsWindow& window);

}  // namespace vorlamen::settings
