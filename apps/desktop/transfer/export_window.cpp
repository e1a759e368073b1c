/*
 * Takes an export from the form to the written file. Submitting copies what was typed into a
 * shared run object, which checks the master password again, collects and encodes the items, asks
 * for a destination and writes the bytes, in that order. Work on the pool alternates with
 * continuations on the context's root, and those are the ones that touch the window. The run
 * points at the window weakly, so it can go on when the window is gone. The page is rebuilt from
 * the window's state, while the three password inputs outlive the pages and move from one to the
 * next.
 */
#include "transfer/export_window.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "account/accounts.h"
#include "account/usage_events.h"
#include "base/actions/actions.h"
#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/checkbox.h"
#include "design/text_styles.h"
#include "framework/key_context.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "session/session.h"
#include "transfer/core/export_run.h"
#include "transfer/transfer_prompts.h"
#include "transfer/window_pieces.h"

namespace vorlamen::transfer {
namespace {

QString text(i18n::TextKey key) {
    return QString::fromStdString(i18n::translate(key));
}

QString text_named(std::string_view key) {
    return QString::fromStdString(i18n::translate_text_key(key));
}

// The input's text in a wiped buffer; the UTF-8 copy made on the way is wiped too.
vault::SecretString secret_of(const QLineEdit& input) {
    QByteArray typed = input.text().toUtf8();
    vault::SecretString secret(std::string_view(typed.data(), typed.size()));
    std::fill(typed.data(), typed.data() + typed.size(), '\0');
    return secret;
}

// `can_save` reads only whether an input is empty: no copy of a password is made for it.
std::string_view typed_or_empty(const QLineEdit& input) {
    return input.text().isEmpty() ? std::string_view() : std::string_view("typed");
}

std::string file_name_of(const std::filesystem::path& path) {
    return path.filename().string();
}

}  // namespace

// One export run: each step on the pool, the window updated between them. Dropped with what it
// holds (the passwords and the bytes wipe themselves) whenever it ends.
struct ExportRun {
    // Held by reference, so the context has to outlive the run, which may still be working after
    // the window is gone.
    framework::AppContext& context;
    std::shared_ptr<sync::SharedVault> vault;
    std::shared_ptr<sync::AccountService> service;
    ExportFormat format;
    // Given up to the check in `start`; no later step reads it.
    vault::SecretString master_password;
    // Needed until the items are encoded and cleared right after, so it is not kept while the save
    // dialog stays open.
    vault::SecretString backup_password;
    // Read from the service when the run is made, so the pool task has no need to ask for it.
    sync::NewPasswordCost cost;
    // Empty until encoding has succeeded, and given up again to the write.
    vault::SecretBytes bytes;
    // Becomes null when the window is destroyed, so it is tested on the root before each use. The
    // pool tasks do not touch it.
    QPointer<ExportWindow> window;
    // Written by the encoding task, read after it.
    std::size_t left_out = 0;

    // Ends the run with a message at the master password, whichever step failed: that field is on
    // the form for both formats. The inputs keep their text, so the user can try again without
    // typing everything anew.
    static void fail(ExportRun& run, i18n::TextKey key) {
        if (run.window.isNull()) {
            return;
        }
        run.window->state_.saving = false;
        run.window->state_.error = FieldError{ExportField::MasterPassword, i18n::translate(key)};
        run.window->refresh();
    }

    // First step. The master password is checked before anything is collected, so a wrong one
    // costs no reading of the vault. The task and its continuation both hold the shared pointer,
    // which keeps the run alive between steps, and the future is detached, so nothing in the
    // window has to store it.
    static void start(std::shared_ptr<ExportRun> run) {
        auto future = run->context.pool().run([run] {
            return recheck_master_password(std::move(run->master_password), *run->vault,
                                           *run->service);
        });
        std::move(future)
            .then(run->context.root(),
                  [run](framework::TaskResult<RecheckOutcome> checked) {
                      // The test for a missing result comes first, because only a present one may
                      // be dereferenced. A task that gave nothing and a check that failed look the
                      // same to the user.
                      if (!checked || *checked == RecheckOutcome::Failed) {
                          fail(*run, "errors.internal");
                          return;
                      }
                      if (*checked == RecheckOutcome::WrongPassword) {
                          fail(*run, "errors.wrongPassword");
                          return;
                      }
                      encode(run);
                  })
            .detach();
    }

    // Second step, reached only once the master password was accepted. Its result is nested: the
    // outer layer tells whether the task gave anything, the inner one whether the export could be
    // made.
    static void encode(std::shared_ptr<ExportRun> run) {
        auto future = run->context.pool().run(
            [run]() -> std::expected<vault::SecretBytes, sync::ClientError> {
                auto items = collect_export_items(*run->vault);
                if (!items) {
                    return std::unexpected(items.error());
                }
                // Counted while the items are at hand, since they end with this task. The saved
                // page shows a notice when the count is above 0.
                run->left_out = account_codes_left_out(*items, run->format);
                auto encoded =
                    encode_export(*items, run->backup_password.view(), run->cost, run->format);
                // Stands before the test of `encoded`, so the password is cleared after a failed
                // encoding as well as after a good one.
                run->backup_password.clear();
                if (!encoded) {
                    return std::unexpected(encoded.error());
                }
                // `*encoded` is not itself a local variable, so without the explicit move the
                // return would ask for a copy of the bytes.
                return std::move(*encoded);
            });
        std::move(future)
            .then(run->context.root(),
                  [run](framework::TaskResult<std::expected<vault::SecretBytes, sync::ClientError>>
                            encoded) {
                      // Inside this branch a present outer result means that the inner one holds
                      // an error, which makes `encoded->error()` valid. A task that gave nothing
                      // has no error to log, and both cases end in the same message.
                      if (!encoded || !*encoded) {
                          if (encoded) {
                              platform::log_failure("could not export", encoded->error().message());
                          }
                          fail(*run, "errors.internal");
                          return;
                      }
                      run->bytes = std::move(**encoded);
                      prompt(run);
                  })
            .detach();
    }

    // Third step, with the bytes ready in the run. Without a window there is no parent for the
    // dialog, so the run ends here and no file is written.
    static void prompt(std::shared_ptr<ExportRun> run) {
        if (run->window.isNull()) {
            return;
        }
        // Seconds are turned into milliseconds for the name: 5 s is passed as 5000.
        const std::string name =
            export_file_name(run->format, platform::system_clock().read().seconds * 1000);
        transfer_prompts(run->context)
            .save_file(*run->window, export_folder(), name,
                       [run](std::optional<std::filesystem::path> path) {
                           // No path means the dialog was cancelled. The form comes back without
                           // an error and with its inputs filled, and the encoded bytes go with
                           // the run; the next attempt begins again at the password check.
                           if (!path) {
                               if (!run->window.isNull()) {
                                   run->window->state_.saving = false;
                                   run->window->refresh();
                               }
                               return;
                           }
                           write(run, std::move(*path));
                       });
    }

    // Last step. The path is copied into both lambdas because the task and the continuation run
    // after this call has returned; the saved page needs it again.
    static void write(std::shared_ptr<ExportRun> run, std::filesystem::path path) {
        auto future = run->context.pool().run(
            [run, path] { return write_export_file(path, std::move(run->bytes)); });
        std::move(future)
            .then(run->context.root(),
                  [run, path](framework::TaskResult<std::expected<void, std::error_code>> written) {
                      // Either layer may have failed. Only a present outer result has an error
                      // code to read, hence the fixed text for the other case.
                      if (!written || !*written) {
                          platform::log_failure("could not write the export",
                                                written ? written->error().message()
                                                        : std::string("the write did not end"));
                          fail(*run, "errors.internal");
                          return;
                      }
                      // The file has been written by now, so a missing window is no failure: just
                      // the usage record and the saved page are left out.
                      if (run->window.isNull()) {
                          return;
                      }
                      ExportWindow& window = *run->window;
                      record_usage(
                          {UsageEventKind::Exported, static_cast<std::uint8_t>(run->format), 0});
                      window.state_.saving = false;
                      window.state_.saved = SavedExport{path, run->format, run->left_out};
                      // Success is the one outcome that empties the inputs. `clear` does not emit
                      // `textEdited`, so the edit handler from `new_masked_input` does not run for
                      // these three calls.
                      window.backup_password_->clear();
                      window.confirmation_->clear();
                      window.master_password_->clear();
                      window.refresh();
                      // None of the inputs is on the saved page, so the focus goes to the window
                      // itself, on which the key actions are registered.
                      window.setFocus();
                  })
            .detach();
    }
};

// Builds what lasts longer than a page: the inputs, the body and the key actions. The inputs have
// to exist before the first `refresh`, which goes through all three of them.
ExportWindow::ExportWindow(framework::AppContext& context) : context_(context) {
    setObjectName("export-window");
    backup_password_ = new_masked_input("backup-password", ExportField::BackupPassword);
    confirmation_ = new_masked_input("confirmation", ExportField::Confirmation);
    master_password_ = new_masked_input("master-password", ExportField::MasterPassword);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 8, 24, 24);
    // Pages come and go inside this widget, so the title bar around it is built once.
    body_ = content;
    window::render_title_bar(*this, context_, content, height_);
    framework::set_key_context(this, "TransferWindow");
    setFocusPolicy(Qt::StrongFocus);
    context_.keys().on_action<transfer_window::Dismiss>(this, [this](const auto&) {
        // While a run is going the key is taken but does nothing. The CloseWindow action below has
        // no such test and closes in the middle of a run too.
        if (!state_.saving) {
            close();
        }
        return framework::Handling::Handled;
    });
    context_.keys().on_action<transfer_window::CloseWindow>(this, [this](const auto&) {
        close();
        return framework::Handling::Handled;
    });
    refresh();
    backup_password_->setFocus();
}

// A masked input of the form. What is typed lives in the QLineEdit's own buffers, which Qt does
// not let us wipe; the run takes its copies into wiped buffers at the moment of use.
design::kit::TextInput* ExportWindow::new_masked_input(const char* id, ExportField field) {
    // Starts as a hidden child of the window and is shown only once `render` puts it into a page
    // that uses it.
    auto* input = new design::kit::TextInput(this);
    input->setObjectName(id);
    input->set_masked(true);
    input->hide();
    connect(input, &QLineEdit::textEdited, this, [this, field] {
        // The page is rebuilt only when this edit made an error appear or go away. Other edits
        // take the short way and adjust just the save button, so an ordinary key press does not
        // replace the page under the cursor.
        const bool had = state_.error.has_value();
        input_changed(state_, field);
        if (had != state_.error.has_value()) {
            refresh();
        } else {
            update_save_button();
        }
    });
    // Return reaches `submit` even while the save button is inactive, which is why `submit`
    // repeats the button's test itself.
    connect(input, &QLineEdit::returnPressed, this, [this] { submit(); });
    return input;
}

void ExportWindow::submit() {
    if (state_.saved ||
        !can_save(state_, typed_or_empty(*backup_password_), typed_or_empty(*master_password_))) {
        return;
    }
    {
        // These two copies serve the check alone and end with this block. The run takes a backup
        // password of its own further down, and the confirmation goes no further than here.
        const vault::SecretString backup = secret_of(*backup_password_);
        const vault::SecretString confirmation = secret_of(*confirmation_);
        if (auto problem =
                check_backup_passwords(state_.format, backup.view(), confirmation.view())) {
            // Any key other than the too-short one is shown as a mismatch, so a new kind of
            // problem from the check needs its own branch here.
            const std::string message =
                problem->key == "setup.tooShort"
                    ? i18n::translate("setup.tooShort",
                                      {{"min", std::to_string(min_backup_password_length)}})
                    : i18n::translate("setup.mismatch");
            state_.error = FieldError{problem->field, message};
            refresh();
            return;
        }
    }
    const auto* session = context_.globals().find<Session>();
    auto service = account_service(context_.globals());
    // Tested before `saving` is set, so returning here cannot leave the form in its saving state.
    if (session == nullptr || !session->vault || !service) {
        return;
    }
    // The values follow the order of the fields in `ExportRun`. The master password comes before
    // the backup password; both have the same type, so swapping them would still compile. The
    // empty braces are the bytes, not yet encoded.
    auto run = std::make_shared<ExportRun>(ExportRun{context_,
                                                     session->vault,
                                                     service,
                                                     state_.format,
                                                     secret_of(*master_password_),
                                                     secret_of(*backup_password_),
                                                     service->new_password_cost(),
                                                     {},
                                                     this});
    // Set before the first task starts, so the rebuilt page shows the saving label. As long as the
    // window exists, each end of the run takes it down again: a failure, a cancelled dialog or a
    // written file.
    state_.saving = true;
    state_.error.reset();
    refresh();
    ExportRun::start(std::move(run));
}

void ExportWindow::choose(ExportFormat format) {
    if (!choose_format(state_, format)) {
        return;
    }
    // The new page has to be there before the focus is set: after a switch from CSV to the backup,
    // the backup password was not on the old page.
    refresh();
    (format == ExportFormat::EncryptedBackup ? backup_password_ : master_password_)->setFocus();
}

void ExportWindow::set_acknowledged(bool acknowledged) {
    state_.csv_acknowledged = acknowledged;
    refresh();
}

// Asks the desktop's file manager over D-Bus to show the file, and opens the folder when that
// message cannot be sent. `send` does not wait for an answer, so the window is not held up by the
// file manager.
void ExportWindow::show_in_folder() {
    if (!state_.saved) {
        return;
    }
    const QString file = QString::fromStdString(state_.saved->path.string());
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
    // Neither failure is shown: the file is where the user put it.
    if (!QDBusConnection::sessionBus().send(call)) {
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(QString::fromStdString(state_.saved->path.parent_path().string())));
    }
}

// Replaces the whole page with one made from the current state, so callers change the state first
// and call this afterwards.
void ExportWindow::refresh() {
    // Moving an input to its new field drops its keyboard focus: it is given back afterwards.
    // Hiding one passes the focus on to the next, so the one typed in is found first.
    design::kit::TextInput* typing = nullptr;
    for (auto* input : {backup_password_, confirmation_, master_password_}) {
        if (input->hasFocus()) {
            typing = input;
        }
    }
    // The inputs leave the old page before it is deleted. Qt deletes a widget's children along
    // with it, and these have to last as long as the window.
    for (auto* input : {backup_password_, confirmation_, master_password_}) {
        release_field(*input, *this);
    }
    if (shown_ != nullptr) {
        shown_->hide();
        // Deleted later, not now, because a click on a button of this very page may have led here,
        // and that button is still sending its signal. Hiding the page first keeps it from showing
        // until the event loop gets to it.
        shown_->deleteLater();
    }
    shown_ = render();
    body_->layout()->addWidget(shown_);
    // At once, also in a window already shown (a layout would show it only later).
    shown_->show();
    // The new page may lack the input that had the focus, such as the confirmation after a switch
    // to CSV. In that case no focus is forced.
    if (typing != nullptr && typing->isVisibleTo(this)) {
        typing->setFocus(Qt::OtherFocusReason);
    }
}

void ExportWindow::update_save_button() {
    // The saved page sets no save button, and the guarded pointer becomes null by itself once the
    // old page is deleted.
    if (QAbstractButton* save = save_button_) {
        set_button_active(*save, can_save(state_, typed_or_empty(*backup_password_),
                                          typed_or_empty(*master_password_)));
    }
}

// Returns a new page, either the saved view or the form. The caller adds it to the body's layout,
// which gives it its parent. Apart from `save_button_` and the place of the inputs, it leaves the
// window as it was.
QWidget* ExportWindow::render() {
    const auto& globals = context_.globals();
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const auto button = [this](const char* id, const QString& label, design::DesignButtonKind kind,
                               auto action, bool active = true) {
        auto* made = footer_button(context_, id, label, kind, active);
        connect(made, &QAbstractButton::clicked, this, action);
        return made;
    };
    if (state_.saved) {
        // Taken from the saved export rather than from the form's choice, so the texts fit the
        // file that was written.
        const bool backup = state_.saved->format == ExportFormat::EncryptedBackup;
        const std::string name = file_name_of(state_.saved->path);
        column->addWidget(design::window_title_text(
            context_, backup ? text("exportWindow.savedBackup") : text("exportWindow.savedCsv"),
            QString::fromStdString(
                backup ? i18n::translate("export.savedBackup", {{"fileName", name}})
                       : i18n::translate("export.savedCsv", {{"fileName", name}}))));
        column->addWidget(design::notice_line(
            context_, backup ? design::HintKind::Info : design::HintKind::Warning,
            backup ? text("export.keepPassword") : text("export.deleteCsvReminder")));
        if (state_.saved->left_out > 0) {
            column->addWidget(design::notice_line(context_, design::HintKind::Info,
                                                  text("export.accountCodesLeftOut")));
        }
        column->addStretch(1);
        column->addWidget(design::footer_row(
            button("show-in-folder", text("exportWindow.showInFolder"),
                   design::DesignButtonKind::Secondary, [this] { show_in_folder(); }),
            button("finish", text("exportWindow.finish"), design::DesignButtonKind::Primary,
                   [this] { close(); })));
        return page;
    }
    column->addWidget(
        design::window_title_text(context_, text("export.title"), text("export.description")));
    auto* cards = new QWidget;
    auto* card_column = new QVBoxLayout(cards);
    card_column->setContentsMargins(0, 0, 0, 0);
    card_column->setSpacing(8);
    const auto card = [&](const char* id, ExportFormat format, const QString& title,
                          const std::optional<QString>& badge, const QString& hint) {
        auto* made = new FormatCard(globals, id, title, badge, hint, state_.format == format);
        // The enclosing lambda captures locals by reference and is used only during this call. The
        // click comes later, so its handler copies `format` instead.
        connect(made, &QAbstractButton::clicked, this, [this, format] { choose(format); });
        card_column->addWidget(made);
    };
    card("format-encrypted", ExportFormat::EncryptedBackup, text("export.encrypted"),
         text("export.recommended"), text("export.encryptedHint"));
    card("format-csv", ExportFormat::Csv, text("export.csv"), std::nullopt, text("export.csvHint"));
    column->addWidget(cards);
    const auto field = [&](std::string_view label, design::kit::TextInput* input, ExportField index,
                           std::optional<std::string_view> hint) {
        // An error belongs to one field and takes the place of its hint. After a wrong master
        // password, that field shows the error while the confirmation keeps its hint.
        const bool failed = state_.error && state_.error->field == index;
        std::optional<QString> message;
        if (failed) {
            message = QString::fromStdString(state_.error->text);
        } else if (hint) {
            message = text_named(*hint);
        }
        column->addWidget(password_field(globals, *input, text_named(label), message, failed,
                                         failed ? QStringLiteral("field-error") : QString()));
    };
    // A CSV export has no password of its own, so the backup inputs stay off this page and the
    // master password is the one field left.
    if (state_.format == ExportFormat::Csv) {
        column->addWidget(
            design::notice_line(context_, design::HintKind::Warning, text("export.csvWarning")));
        design::Checkbox acknowledge;
        acknowledge.focusable = true;
        acknowledge.on_click = [this](bool on) { set_acknowledged(on); };
        acknowledge.label = text("export.csvAcknowledge");
        acknowledge.id = "csv-acknowledge";
        acknowledge.checked = state_.csv_acknowledged;
        column->addWidget(new design::CheckboxView(context_.globals(), std::move(acknowledge)));
    } else {
        field("export.password", backup_password_, ExportField::BackupPassword, std::nullopt);
        field("export.confirm", confirmation_, ExportField::Confirmation, "export.keepPassword");
    }
    field("export.masterPassword", master_password_, ExportField::MasterPassword,
          "export.masterPasswordHint");
    column->addStretch(1);
    // The same test as in `submit` and `update_save_button`, so the look of the button agrees with
    // what pressing it does.
    auto* save = button(
        "save", state_.saving ? text("export.saving") : text("export.save"),
        design::DesignButtonKind::Primary, [this] { submit(); },
        can_save(state_, typed_or_empty(*backup_password_), typed_or_empty(*master_password_)));
    save_button_ = save;
    column->addWidget(
        design::footer_row(button("cancel", text("common.cancel"),
                                  design::DesignButtonKind::Secondary, [this] { close(); }),
                           save));
    return page;
}

}  // namespace vorlamen::transfer
