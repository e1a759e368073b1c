#pragma once

// The export window's view: the format cards, the passwords, the run (the master password checked
// again, the items collected and encoded, the save dialog, the file written) and the saved view.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "design/kit/text_input.h"
#include "framework/app_context.h"
#include "framework/subscription.h"
#include "transfer/core/export_steps.h"
#include "window/title_bar.h"

namespace vorlamen::transfer {

class ExportWindow final : public QWidget {
    Q_OBJECT

  public:
    explicit ExportWindow(framework::AppContext& context);

    [[nodiscard]] const ExportWindowState& state() const noexcept { return state_; }

    void submit();
    void choose(ExportFormat format);
    void set_acknowledged(bool acknowledged);
    void show_in_folder();
    void hold(framework::Subscription subscription) {
        subscriptions_.push_back(std::move(subscription));
    }

  private:
    friend struct ExportRun;
    void refresh();
    void update_save_button();
    QWidget* render();
    design::kit::TextInput* new_masked_input(const char* id, ExportField field);

    framework::AppContext& context_;
    ExportWindowState state_;
    window::HeightCell height_;
    design::kit::TextInput* backup_password_;
    design::kit::TextInput* confirmation_;
    design::kit::TextInput* master_password_;
    QWidget* body_;
    QWidget* shown_ = nullptr;
    QPointer<QAbstractButton> save_button_;
    std::vector<framework::Subscription> subscriptions_;
};

}  // namespace vorlamen::transfer
