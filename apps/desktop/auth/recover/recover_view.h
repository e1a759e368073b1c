#pragma once

// The recovery screen's view: the controller's four steps drawn in the root's card. Each step's
// page is built once; a refresh only changes texts, flags, enabled states and the page shown.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "auth/auth_screen.h"
#include "auth/recover/recover.h"

namespace vorlamen::auth::recover {

// Seconds east of UTC at an instant (Unix milliseconds).
using UtcOffset = std::function<std::int32_t(std::int64_t)>;

// The computer's time zone (`QTimeZone::systemTimeZone()`), UTC when it cannot be told.
[[nodiscard]] UtcOffset system_utc_offset();

class RecoverView final : public QWidget {
    Q_OBJECT

  public:
    // Builds the screen with its inputs for `setup`'s e-mail and pending recovery, on the first
    // step at the clock's time (which focuses it); reports go to `setup.report`. Dates are in
    // the computer's zone.
    explicit RecoverView(ScreenSetup setup, QWidget* parent = nullptr);
    // The same with dates in the zone `utc_offset` gives.
    RecoverView(ScreenSetup setup, UtcOffset utc_offset, QWidget* parent = nullptr);
    ~RecoverView() override;

    [[nodiscard]] Recover& controller() noexcept { return *controller_; }
    [[nodiscard]] const Recover& controller() const noexcept { return *controller_; }
    // Draws the controller's state.
    void refresh();

  protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // The submit, when the first step gave it the focus before the view was shown: the window's
    // first focus would otherwise go to the first control in the chain.
    QPointer<QWidget> first_focus_;
    struct Widgets;
    class ViewInput;

    void build();
    void show_step(RecoverStep step);

    ScreenSetup setup_;
    std::unique_ptr<Widgets> widgets_;
    std::unique_ptr<ViewInput> email_, code_, recovery_code_, password_, confirmation_;
    std::unique_ptr<Recover> controller_;
};

}  // namespace vorlamen::auth::recover
