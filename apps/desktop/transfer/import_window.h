#pragma once

// The import window's view: it draws the controller's step and runs the work a step asks for
// (the file dialog, the read, the backup's opening, the duplicate check, the run in batches and
// the export's deletion) on the background pool, handing each result back on the main thread.

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <vector>

#include "design/kit/text_input.h"
#include "framework/app_context.h"
#include "framework/foreground_task.h"
#include "framework/subscription.h"
#include "transfer/core/import_controller.h"
#include "window/title_bar.h"

namespace vorlamen::transfer {

class ImportWindow final : public QWidget {
    Q_OBJECT

  public:
    ImportWindow(framework::AppContext& context, OfferedSpaces offered);

    [[nodiscard]] const ImportController& controller() const noexcept { return controller_; }

    // "choose-file": the dialog, then the read of the path it gives.
    void choose_import_file();
    // Reads `path` into this window (after the dialog, or handed in by the onboarding).
    void read_file(std::filesystem::path path);
    void open_backup();
    void start_import();
    void delete_export();
    // Escape: closes the menu, or the window when nothing runs.
    void dismiss();
    // "cancel" in the password step or the preview.
    void back_to_start();

    // Keeps `subscription` as long as the window lives.
    void hold(framework::Subscription subscription) {
        subscriptions_.push_back(std::move(subscription));
    }

  protected:
    // A press outside the open destination menu (and its picker) closes it.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend struct ImportRun;
    void check_duplicates(CheckRequest request);
    void refresh();
    QWidget* render_step();
    template <class MakeButton>
    void render_preview(QVBoxLayout& column, const ImportPreview& preview,
                        const MakeButton& button);
    void open_target_menu(QWidget& target);
    void progress_view(QVBoxLayout& column, const QString& hint, const QString& progress,
                       const QString& bar_label, std::uint64_t done, std::uint64_t total);

    framework::AppContext& context_;
    ImportController controller_;
    window::HeightCell height_;
    design::kit::TextInput* password_input_;
    QWidget* body_;
    QWidget* shown_ = nullptr;
    framework::ForegroundTask task_;
    std::vector<framework::Subscription> subscriptions_;
};

// The name of the current step: "choose", "password", "preview", "importing", "icons", "done".
[[nodiscard]] QString import_step_name(const ImportController& controller);

}  // namespace vorlamen::transfer
