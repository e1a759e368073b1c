/*
 * Supplies the file dialogs that the transfer windows ask for paths. A caller takes a
 * TransferPrompts, calls one of its two functions with a window and a callback, and gets control
 * back at once; the path arrives through the callback when the dialog finishes. Both built-in
 * prompts set up a dialog and leave its lifetime and its answer to one shared helper.
 */
#include "transfer/transfer_prompts.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include "base/i18n/translate.h"
#include "transfer/core/export_run.h"

namespace vorlamen::transfer {
namespace {

std::filesystem::path to_path(const QString& text) {
    // toStdString gives UTF-8, so the path holds the name's UTF-8 bytes.
    return std::filesystem::path(text.toStdString());
}

// Opens `dialog` window-modal and answers once when it ends; the dialog goes with it.
void answer_when_done(QFileDialog* dialog, PathAnswer answer) {
    // Closing only schedules the deletion, so the handler below can still read the dialog's
    // selection.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [dialog, answer = std::move(answer)](int result) {
                         const QStringList files = dialog->selectedFiles();
                         // Cancelling can leave a selection behind, so the result is tested too;
                         // the empty test keeps back() valid.
                         if (result != QDialog::Accepted || files.isEmpty()) {
                             answer(std::nullopt);
                             return;
                         }
                         answer(to_path(files.back()));
                     });
    dialog->setWindowModality(Qt::WindowModal);
    // open() returns at once, unlike exec(), so the caller's code goes on before there is an
    // answer.
    dialog->open();
}

TransferPrompts program_prompts() {
    TransferPrompts prompts;
    prompts.open_file = [](QWidget& window, PathAnswer answer) {
        auto* dialog = new QFileDialog(&window);
        dialog->setFileMode(QFileDialog::ExistingFile);
        // The file to bring in is the user's, not the program's: start at home, never in the
        // folder the program happened to be started from.
        dialog->setDirectory(QDir::homePath());
        dialog->setLabelText(QFileDialog::Accept,
                             QString::fromStdString(i18n::translate("import.choose")));
        answer_when_done(dialog, std::move(answer));
    };
    prompts.save_file = [](QWidget& window, const std::filesystem::path& folder,
                           const std::string& name, PathAnswer answer) {
        auto* dialog = new QFileDialog(&window);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDirectory(QString::fromStdString(folder.string()));
        dialog->selectFile(QString::fromStdString(name));
        answer_when_done(dialog, std::move(answer));
    };
    return prompts;
}

}  // namespace

TransferPrompts transfer_prompts(framework::AppContext& context) {
    // The installed prompts are returned as a copy, so replacing the global later does not change
    // what a caller already holds.
    if (const auto* installed = context.globals().find<TransferPrompts>()) {
        return *installed;
    }
    return program_prompts();
}

std::filesystem::path export_folder() {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QString home = QDir::homePath();
    // The qualified call with two paths picks the overload from the export core, not this
    // function.
    return transfer::export_folder(to_path(downloads),
                                   home.isEmpty() ? std::filesystem::path() : to_path(home));
}

}  // namespace vorlamen::transfer
