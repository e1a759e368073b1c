#pragma once

// The row over a step of the sign-up and recovery screens: the "back" button at its start and
// the step counter ("Step 2 of 3") at its end.

#include <QLabel>
#include <QWidget>

#include <functional>

#include "design/kit/button.h"
#include "framework/app_context.h"

namespace vorlamen::auth {

class StepHeader final : public QWidget {
    Q_OBJECT

  public:
    StepHeader(framework::AppContext& context, QWidget* parent = nullptr);

    // Shows "Step `current` of `total`"; a `current` of 0 hides the counter.
    void set_step(int current, int total);
    // Reads the texts again (the language changed).
    void refresh();
    void set_on_back(std::move_only_function<void()> on_back) { on_back_ = std::move(on_back); }

    [[nodiscard]] QWidget* back() const noexcept { return back_; }
    [[nodiscard]] QLabel* counter() const noexcept { return counter_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    framework::AppContext& context_;
    QWidget* back_ = nullptr;
    QLabel* back_label_ = nullptr;
    QLabel* counter_ = nullptr;
    int current_ = 0;
    int total_ = 0;
    std::move_only_function<void()> on_back_;
};

}  // namespace vorlamen::auth
