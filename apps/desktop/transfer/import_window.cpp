/*
 * Shows the import one step at a time and does the work between the steps: reading the chosen
 * file, opening a backup, checking for duplicates, saving in batches and deleting the export. The
 * controller holds the state and decides which moves are allowed. The methods here ask it first,
 * send slow work to the pool, hand the outcome back and then call `refresh`, which rebuilds the
 * page from that state. Reading, opening and checking keep their future in `task_`, whereas saving
 * belongs to a detached run that can outlast the window. The counters raised when a run starts are
 * lowered once when it ends.
 */
#include "transfer/import_window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "account/usage_events.h"
#include "base/actions/actions.h"
#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/kind_icon.h"
#include "design/kit/theme_set.h"
#include "design/layout_roles.h"
#include "design/menu.h"
#include "design/progress_bar.h"
#include "design/text_styles.h"
#include "design/tracked_text.h"
#include "framework/key_context.h"
#include "icons/icon_progress.h"
#include "platform/log.h"
#include "session/session.h"
#include "transfer/core/import_checks.h"
#include "transfer/core/import_run.h"
#include "transfer/open_windows.h"
#include "transfer/transfer_prompts.h"
#include "transfer/window_pieces.h"

namespace vorlamen::transfer {
namespace {

QString text(i18n::TextKey key) {
    return QString::fromStdString(i18n::translate(key));
}

// A key taken from a table of keys, all of them in the tables.
QString text_named(std::string_view key) {
    return QString::fromStdString(i18n::translate_text_key(key));
}

QString text_of(const std::string& value) {
    return QString::fromStdString(value);
}

QString plural(std::uint64_t count, std::string_view one, std::string_view many) {
    return text_of(plural_text(count, one, many));
}

// 14 px text in the kit's foreground (`weight` 400 or 500) or its muted foreground.
design::TextLabel* body_text(const framework::AppGlobals& globals, const QString& value,
                             int weight = 400) {
    return new design::TextLabel(
        value, rubik(14, weight, 20, design::kit::kit_color(globals, "foreground")));
}

design::TextLabel* muted_body_text(const framework::AppGlobals& globals, const QString& value) {
    return new design::TextLabel(
        value, rubik(14, 400, 20, design::kit::kit_color(globals, "muted.foreground")));
}

QString last_component(const std::filesystem::path& path) {
    return QString::fromStdString(path.filename().string());
}

// Null both without a session and with a session that has no vault, so callers test a single
// pointer. The shared ownership keeps the vault object alive during pool work even if the session
// lets go of it.
std::shared_ptr<sync::SharedVault> open_vault(framework::AppContext& context) {
    const auto* session = context.globals().find<Session>();
    return session != nullptr ? session->vault : nullptr;
}

// Counts the import runs under way in a global value, so runs from several windows can overlap. A
// value not set yet counts as 0.
void change_hold(framework::AppContext& context, int by) {
    const auto* hold = context.globals().find<VaultNoticeHold>();
    std::uint32_t count = hold != nullptr ? hold->count : 0;
    // Only the sign of `by` matters, and the step is one. The count is unsigned, so it stops at 0
    // instead of wrapping: -1 takes 2 to 1 and leaves 0 at 0.
    count = by > 0 ? count + 1 : (count > 0 ? count - 1 : 0);
    context.globals().set(VaultNoticeHold{count});
}

// The usage event's detail of a format: its byte.
std::uint8_t format_byte(vault::ImportFormat format) {
    return static_cast<std::uint8_t>(format);
}

// Keeps the destination menu's box over the step, its bottom edge 52 px above the bottom of the
// picker's column (the picker and the gap above it), as wide as the column.
class MenuAnchor final : public QObject {
  public:
    // The box is the parent of this object, so the anchor goes away together with the menu, and Qt
    // drops an event filter when its object is destroyed. The placing done here is a first one;
    // the target gets its final geometry only when the page is laid out, and the events below
    // repeat it then.
    MenuAnchor(QWidget& target, QWidget& box) : QObject(&box), target_(target), box_(box) {
        target.installEventFilter(this);
        place();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
            event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) {
            place();
        }
        // The event is only watched, so the target still handles it.
        return false;
    }

  private:
    void place() {
        const QRect column = target_.geometry();
        // At the column's width, where a long description wraps.
        const int height = box_.heightForWidth(column.width());
        // With a column at y 300 that is 80 high and a menu 120 high, the top is 300 + 80 - 52 -
        // 120 = 208 and the bottom edge 328, 52 above the column's end at 380. The target's
        // geometry can be used as it is because the box has the same parent.
        box_.setGeometry(column.x(), column.y() + column.height() - 52 - height, column.width(),
                         height);
        // Widgets added to the page later are stacked above earlier ones, and the footer row is
        // added after this box.
        box_.raise();
    }

    QWidget& target_;
    QWidget& box_;
};

}  // namespace

// One import run: the batches in order, each on the pool, the window told after each.
struct ImportRun {
    // Has to outlive the run, which goes on saving when the window is gone.
    framework::AppContext& context;
    std::shared_ptr<sync::SharedVault> vault;
    // A batch is emptied as soon as it is saved, so the items are not all held until the end.
    std::vector<std::vector<vault::Item>> batches;
    std::optional<vault::IdBytes> target;
    std::optional<std::filesystem::path> export_path;
    vault::ImportFormat format;
    std::uint64_t total = 0;
    // Counts items, while `next` counts batches: after two full batches `done` is 50 and `next` is
    // 2.
    std::uint64_t done = 0;
    std::size_t next = 0;
    QPointer<ImportWindow> window;

    // Saves one batch and calls itself again from the continuation, so batches never overlap and
    // keep their order. A run without batches ends on the first call, as `next` and the number of
    // batches are both 0.
    static void step(std::shared_ptr<ImportRun> run) {
        if (run->next == run->batches.size()) {
            end(std::move(run), std::nullopt);
            return;
        }
        // The task reads `batches` and `next` away from the root. That needs no lock, because they
        // are changed only in the continuation, after the task has finished.
        auto future = run->context.pool().run(
            [run] { return save_import_batch(*run->vault, run->batches[run->next], run->target); });
        std::move(future)
            .then(run->context.root(),
                  [run](framework::TaskResult<std::expected<void, sync::ClientError>> saved) {
                      // The task gave no result, so there is no error to pass on; one is made here
                      // because a failure is reported to `end` as a ClientError.
                      if (!saved) {
                          end(run, sync::ClientError(sync::ClientError::InvalidResponse{}));
                          return;
                      }
                      if (!*saved) {
                          // When the vault was locked or closed, the window's step is not changed
                          // and nothing is logged. The counters still have to go down, and batches
                          // saved earlier are in the vault, so `release` runs here too.
                          if (is_quiet_end(saved->error())) {
                              release(*run);
                              return;
                          }
                          end(run, saved->error());
                          return;
                      }
                      // The size is added before `clear`, which would make it 0.
                      run->done += run->batches[run->next].size();
                      run->batches[run->next].clear();
                      ++run->next;
                      // Without a window only the progress display is skipped; the remaining
                      // batches are still saved.
                      if (!run->window.isNull()) {
                          run->window->controller_.show_import_progress(run->done);
                          run->window->refresh();
                      }
                      step(run);
                  })
            .detach();
    }

    // Ends a run that succeeded or failed, other than by a lock or a close. The order matters: the
    // controller finishes the import first, then `release` sends the notice, and only after that
    // is the icon progress read. Read earlier, it could still be idle, and the icon step would end
    // before it began.
    static void end(std::shared_ptr<ImportRun> run, std::optional<sync::ClientError> error) {
        if (error) {
            platform::log_failure("could not import", error->message());
        }
        if (!run->window.isNull()) {
            if (!error) {
                // A run that failed is not recorded, even when some of its batches were saved.
                record_usage({UsageEventKind::Imported, format_byte(run->format), run->total});
            }
            run->window->controller_.finish_import(error.has_value(), run->export_path, run->total);
        }
        release(*run);
        // Tested a second time because the notice sent by `release` runs code outside this struct,
        // in which the window may go away.
        if (!run->window.isNull()) {
            // The icon step counts with the fetcher, which the run's one notice set going; without
            // a fetcher, or with an idle one, it ends at once.
            ImportWindow* window = run->window.data();
            const auto* progress = run->context.globals().find<icons::IconProgress>();
            window->controller_.update_icon_step(progress != nullptr ? progress->value
                                                                     : std::nullopt);
            if (progress != nullptr && progress->value) {
                // The subscription is handed to the window to hold, as the callback uses a plain
                // pointer to that window.
                window->hold(run->context.globals().observe<icons::IconProgress>(
                    window, [window](const icons::IconProgress& now) {
                        window->controller_.update_icon_step(now.value);
                        window->refresh();
                    }));
            }
            window->refresh();
        }
    }

    // The counters go down once per run, then the one notice of the whole run.
    static void release(ImportRun& run) {
        import_run_ended(run.context);
        // Undoes the +1 from `start_import`. It comes before the notice, so whoever handles that
        // notice finds the hold already lowered.
        change_hold(run.context, -1);
        notice_vault_change(run.context);
    }
};

ImportWindow::ImportWindow(framework::AppContext& context, OfferedSpaces offered)
    : context_(context), controller_(std::move(offered)) {
    setObjectName("import-window");
    // One input serves for the window's whole life. It stays hidden until the password step puts
    // it into its page.
    password_input_ = new design::kit::TextInput(this);
    password_input_->setObjectName("backup-password");
    password_input_->set_masked(true);
    password_input_->hide();
    connect(password_input_, &QLineEdit::returnPressed, this, [this] { open_backup(); });
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 8, 24, 24);
    body_ = content;
    window::render_title_bar(*this, context_, content, height_);
    framework::set_key_context(this, "TransferWindow");
    // Installed on the application because a press on a child widget goes to that child, not to
    // the window. This is how a press outside the destination menu is noticed.
    qApp->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
    // Dismissing is left to the controller, which may go back a step instead of closing. The
    // CloseWindow action below closes at any step; batches still being saved go on without the
    // window.
    context_.keys().on_action<transfer_window::Dismiss>(this, [this](const auto&) {
        dismiss();
        return framework::Handling::Handled;
    });
    context_.keys().on_action<transfer_window::CloseWindow>(this, [this](const auto&) {
        close();
        return framework::Handling::Handled;
    });
    refresh();
}

void ImportWindow::choose_import_file() {
    if (!controller_.begin_choice()) {
        return;
    }
    // Shows the busy state before the dialog opens.
    refresh();
    // The dialog may answer after the window is gone, so its callback holds a guarded pointer
    // instead of `this`.
    QPointer<ImportWindow> self(this);
    transfer_prompts(context_).open_file(*this, [self](std::optional<std::filesystem::path> path) {
        if (self.isNull()) {
            return;
        }
        // A cancelled dialog has to be reported as well, so that the controller can undo what
        // `begin_choice` set.
        if (!path) {
            self->controller_.choice_cancelled();
            self->refresh();
            return;
        }
        self->read_file(std::move(*path));
    });
}

void ImportWindow::read_file(std::filesystem::path path) {
    // Needs the path before it is moved into the task below.
    controller_.begin_read(path);
    refresh();
    auto future = context_.pool().run([path = std::move(path)] { return read_import_file(path); });
    // Reading, opening a backup and checking for duplicates follow one another, so they share the
    // one slot for a future.
    task_ = std::move(future).then(this, [this](framework::TaskResult<ReadOutcome> outcome) {
        // A task that gave no result is passed on as an unreadable file, so the controller has a
        // single kind of outcome to deal with. It returns a request only when there are items to
        // check for duplicates.
        auto check = controller_.apply_read_outcome(
            outcome ? std::move(*outcome)
                    : ReadOutcome{ReadOutcome::Failed{vault::ImportError::Unreadable}});
        // The input outlives the steps, so text typed for an earlier backup is removed before the
        // field is shown for this one.
        if (std::holds_alternative<ImportStep::Password>(controller_.state().step.value)) {
            password_input_->clear();
        }
        refresh();
        if (check) {
            check_duplicates(std::move(*check));
        }
        // Asked again after `refresh`, because only now is the field on a visible page where it
        // can take the focus.
        if (std::holds_alternative<ImportStep::Password>(controller_.state().step.value)) {
            password_input_->setFocus();
        }
    });
}

// Reached from the button and from Return in the field alike, so the controller decides whether an
// attempt may start. It learns only whether the field is empty, and on a yes it hands over the
// backup's bytes.
void ImportWindow::open_backup() {
    auto request = controller_.begin_open_backup(password_input_->text().isEmpty());
    if (!request) {
        return;
    }
    refresh();
    // The field's own copy cannot be wiped; this one is, with the job, and so is the UTF-8 copy.
    QByteArray typed = password_input_->text().toUtf8();
    // The password and the data are held through shared pointers, so a copy of the task's closure
    // makes no further copy of either.
    auto password =
        std::make_shared<vault::SecretString>(std::string_view(typed.data(), typed.size()));
    std::fill(typed.data(), typed.data() + typed.size(), '\0');
    auto data = std::make_shared<vault::SecretBytes>(std::move(request->data));
    auto future = context_.pool().run(
        [password, data] { return open_backup_file(data->span(), password->view()); });
    task_ = std::move(future).then(
        this,
        [this](
            framework::TaskResult<std::expected<vault::ImportResult, vault::ImportError>> opened) {
            // A task without a result counts as an unreadable file. When the backup could be
            // opened, its items take the same way through the duplicate check as those of a plain
            // export.
            auto check = controller_.apply_backup_opened(
                opened ? std::move(*opened) : std::unexpected(vault::ImportError::Unreadable));
            refresh();
            if (check) {
                check_duplicates(std::move(*check));
            }
        });
}

// Compares the items with the open vault on the pool and gives the outcome to the controller.
// Plain exports and backups both come through here before they reach the preview.
void ImportWindow::check_duplicates(CheckRequest request) {
    auto vault = open_vault(context_);
    // The vault may have been closed while the file was being read or opened, so it is looked up
    // anew here and its absence goes to the controller.
    if (!vault) {
        controller_.no_open_vault();
        refresh();
        return;
    }
    // The captures of a lambda that is not mutable are const. Behind a shared pointer the request
    // can still be changed, which lets the task move the items out instead of copying them.
    auto shared = std::make_shared<CheckRequest>(std::move(request));
    auto future = context_.pool().run([vault, shared] {
        return remove_duplicates(*vault, shared->path, std::move(shared->imported));
    });
    task_ = std::move(future).then(
        this,
        [this](framework::TaskResult<std::expected<ImportPreview, sync::ClientError>> checked) {
            std::expected<ImportPreview, sync::ClientError> result =
                checked ? std::move(*checked)
                        : std::unexpected(sync::ClientError(sync::ClientError::InvalidResponse{}));
            // The message is copied out now, because `result` is moved into the controller before
            // the log line is written. The controller's answer decides whether the failure is
            // logged at all.
            std::optional<std::string> log;
            if (!result) {
                log = result.error().message();
            }
            if (controller_.apply_duplicate_check(std::move(result)) && log) {
                platform::log_failure("could not read the vault before importing", *log);
            }
            // Once the preview is reached the backup password has done its work, so it is removed.
            // Its field is not on that page, so the window takes the focus. After a failed check
            // the text stays.
            if (std::holds_alternative<ImportStep::Preview>(controller_.state().step.value)) {
                password_input_->clear();
                setFocus();
            }
            refresh();
        });
}

void ImportWindow::start_import() {
    // Looked up before the controller is asked, so a missing vault leaves the preview and its
    // items untouched.
    auto vault = open_vault(context_);
    if (!vault) {
        return;
    }
    auto request = controller_.start_import();
    if (!request) {
        return;
    }
    refresh();
    // The values follow the order of the fields in `ImportRun`; the two zeros are `done` and
    // `next`. The items are moved into the batches, not copied.
    auto run = std::make_shared<ImportRun>(ImportRun{
        context_, std::move(vault), split_into_batches(std::move(request->items)), request->target,
        request->export_path, request->format, request->total, 0, 0, this});
    // Both counters go up before the first step, since `release` lowers them and a run without
    // batches would reach it within the call to `step`.
    import_run_started(context_);
    change_hold(context_, +1);
    ImportRun::step(std::move(run));
}

// Runs directly on the window's thread, unlike the reading and saving. Nothing happens when the
// controller names no file to delete.
void ImportWindow::delete_export() {
    const auto path = controller_.export_to_delete();
    if (!path) {
        return;
    }
    // The namespace is needed: inside this class the plain name means the member function, which
    // hides the free one.
    auto deleted = transfer::delete_export(*path);
    if (!deleted) {
        platform::log_failure("could not delete the export", deleted.error().message());
    }
    // Told about success and failure alike, as the last page shows which of the two it was.
    controller_.apply_delete(deleted.has_value());
    refresh();
}

// The controller answers whether the window should close. Otherwise it has dealt with the key
// itself, and the page is drawn again from its state.
void ImportWindow::dismiss() {
    if (controller_.dismiss()) {
        close();
        return;
    }
    refresh();
}

// Closes the destination menu when the mouse is pressed elsewhere in this window. It returns false
// on every path, so the event also goes on to its receiver.
bool ImportWindow::eventFilter(QObject* watched, QEvent* event) {
    // Events of the whole application pass through here, so this cheap test comes first and lets
    // nearly all of them go.
    if (event->type() != QEvent::MouseButtonPress || !controller_.state().menu_open) {
        return false;
    }
    // Receivers can also be objects that are not widgets, for which the cast gives null, or
    // widgets of other windows. Neither closes this menu.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) {
        return false;
    }
    const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    // Compares in global coordinates, because the receiver may be any child. All widgets of that
    // name are looked at, since a replaced page can still await its deletion with widgets of the
    // same names; the visibility test passes over those.
    const auto inside = [this, at](const char* id) {
        for (const QWidget* area : findChildren<QWidget*>(id)) {
            if (area->isVisibleTo(this) &&
                QRect(area->mapToGlobal(QPoint(0, 0)), area->size()).contains(at)) {
                return true;
            }
        }
        return false;
    };
    // A press in these areas is left to the widgets there. The picker's click toggles the menu, so
    // closing it already on the press would make that click open it again.
    if (inside("import-spaces-menu") || inside("import-space")) {
        return false;
    }
    controller_.close_target_menu();
    refresh();
    return false;
}

// Swaps the page for one made from the controller's state, so callers change the controller first
// and then call this.
void ImportWindow::refresh() {
    // The password field lives across steps: its text stays while the backup is tried again.
    // Moving it to its new field drops its keyboard focus, which is given back afterwards.
    const bool typing = password_input_->hasFocus();
    // Taken out of the old page before that is deleted; as its child, the input would be deleted
    // with it.
    release_field(*password_input_, *this);
    if (shown_ != nullptr) {
        shown_->hide();
        // Deferred, because the call may come from a click on a button inside this page, which
        // must survive until its signal has been delivered.
        shown_->deleteLater();
    }
    shown_ = render_step();
    body_->layout()->addWidget(shown_);
    // At once, also in a window already shown (a layout would show it only later).
    shown_->show();
    // Other steps have no password field, and then the focus stays where it is.
    if (typing && password_input_->isVisibleTo(this)) {
        password_input_->setFocus(Qt::OtherFocusReason);
    }
}

// Makes a new page for the current step, with one branch for each alternative of the step's
// variant. A new alternative needs a branch here, or its page would stay empty. The controller's
// state is only read.
QWidget* ImportWindow::render_step() {
    auto* step = new QWidget;
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    const auto& state = controller_.state();
    const auto& globals = context_.globals();
    // `dim` is the reverse of the `active` flag that `footer_button` takes, hence the negation.
    const auto button = [this](const char* id, const QString& label, design::DesignButtonKind kind,
                               auto action, bool dim = false) {
        auto* made = footer_button(context_, id, label, kind, !dim);
        connect(made, &QAbstractButton::clicked, this, action);
        return made;
    };
    const auto close_window = [this] { close(); };

    if (const auto* choose = std::get_if<ImportStep::Choose>(&state.step.value)) {
        column->addWidget(design::window_title_text(context_, text("import.title"),
                                                    text("importWindow.description")));
        auto* sources = new Card(globals, 0);
        sources->setObjectName("import-sources");
        const std::pair<std::string_view, std::string_view> names[] = {
            {"importWindow.onePassword", "importWindow.onePasswordHow"},
            {"importWindow.bitwarden", "importWindow.bitwardenHow"},
            {"importWindow.browsers", "importWindow.browsersHow"},
            {"importWindow.vorlamen", "importWindow.vorlamenHow"}};
        for (std::size_t i = 0; i < std::size(names); ++i) {
            sources->column().addWidget(
                source_row(globals, i, text_named(names[i].first), text_named(names[i].second)));
        }
        column->addWidget(sources);
        if (choose->message) {
            column->addWidget(
                design::notice_line(context_, design::HintKind::Danger, text_of(*choose->message)));
        }
        column->addWidget(design::footer_row(
            button("cancel", text("common.cancel"), design::DesignButtonKind::Secondary,
                   close_window),
            button(
                "choose-file", state.busy ? text("import.reading") : text("import.choose"),
                design::DesignButtonKind::Primary, [this] { choose_import_file(); }, state.busy)));
    } else if (const auto* password = std::get_if<ImportStep::Password>(&state.step.value)) {
        column->addWidget(design::window_title_text(context_, text("import.backupTitle"),
                                                    text("import.backupDescription")));
        // One line under the field serves two purposes: it names the file until an attempt fails,
        // and then the error takes its place.
        const QString caption =
            password->error ? text_of(*password->error) : last_component(password->path);
        column->addWidget(password_field(globals, *password_input_, text("import.backupPassword"),
                                         caption, password->error.has_value(), "password-caption"));
        // Cancelling goes back to the first step here instead of closing the window. Both buttons
        // are inactive while the backup is being opened.
        column->addWidget(design::footer_row(
            button(
                "cancel", text("common.cancel"), design::DesignButtonKind::Secondary,
                [this] { back_to_start(); }, state.busy),
            button(
                "open-backup", state.busy ? text("import.opening") : text("import.openBackup"),
                design::DesignButtonKind::Primary, [this] { open_backup(); }, state.busy)));
    } else if (const auto* preview = std::get_if<ImportStep::Preview>(&state.step.value)) {
        render_preview(*column, *preview, button);
    } else if (const auto* importing = std::get_if<ImportStep::Importing>(&state.step.value)) {
        progress_view(*column, text_of(importing->file_name),
                      text_of(i18n::translate("importWindow.progress",
                                              {{"done", std::to_string(importing->done)},
                                               {"total", std::to_string(importing->total)}})),
                      text("import.importing"), importing->done, importing->total);
    } else if (const auto* icons = std::get_if<ImportStep::Icons>(&state.step.value)) {
        // With no total yet there is nothing to count against, so a general text stands in place
        // of the two numbers.
        const QString progress =
            icons->icons_total == 0
                ? text("importWindow.lookingForIcons")
                : text_of(i18n::translate("importWindow.iconsProgress",
                                          {{"done", std::to_string(icons->icons_done)},
                                           {"total", std::to_string(icons->icons_total)}}));
        progress_view(*column, text_of(icons->file_name), progress,
                      text("importWindow.downloadingIcons"), icons->icons_done, icons->icons_total);
    } else if (const auto* done = std::get_if<ImportStep::Done>(&state.step.value)) {
        const std::string into = controller_.target_label();
        column->addWidget(design::window_title_text(
            context_, plural(done->imported, "importWindow.doneOne", "importWindow.doneMany"),
            text_of(i18n::translate("importWindow.doneIn", {{"space", into}}))));
        if (done->export_path) {
            // Set in each case of the switch and used right after it. A new delete status needs a
            // case of its own, or `setObjectName` would be called on a null pointer.
            QWidget* section = nullptr;
            switch (done->delete_status) {
                case DeleteStatus::NotDeleted: {
                    auto* card = new Card(globals, 16, 16);
                    card->column().setSpacing(16);
                    card->column().addWidget(design::notice_line(context_, design::HintKind::Danger,
                                                                 text("import.deleteExport")));
                    auto* indented = new QWidget;
                    auto* file = new QVBoxLayout(indented);
                    file->setContentsMargins(28, 0, 0, 0);
                    file->setSpacing(12);
                    file->addWidget(new design::TextLabel(
                        last_component(*done->export_path),
                        rubik(12, 400, 16, design::kit::kit_color(globals, "muted.foreground"))));
                    file->addWidget(
                        button("delete-export", text("import.delete"),
                               design::DesignButtonKind::Danger, [this] { delete_export(); }),
                        0, Qt::AlignLeft);
                    card->column().addWidget(indented);
                    section = card;
                    break;
                }
                case DeleteStatus::Deleted:
                    section = design::notice_line(context_, design::HintKind::Success,
                                                  text("import.deleted"));
                    break;
                // The delete button belongs to the first case alone, so after a failure the page
                // tells of it and offers no second try.
                case DeleteStatus::DeleteFailed:
                    section = design::notice_line(context_, design::HintKind::Danger,
                                                  text("import.deleteFailed"));
                    break;
            }
            section->setObjectName("delete-section");
            column->addWidget(section);
        }
        column->addWidget(
            design::footer_row(button("finish", text("importWindow.finish"),
                                      design::DesignButtonKind::Primary, close_window)));
    }
    // Added after the footer, so spare height falls below the buttons and not between them and the
    // content.
    column->addStretch(1);
    return step;
}

// The button maker is a lambda from `render_step`. Its type has no name, so it comes in as a
// template parameter and the preview's buttons are made the same way as the others.
template <class MakeButton>
void ImportWindow::render_preview(QVBoxLayout& column, const ImportPreview& preview,
                                  const MakeButton& button) {
    const auto& state = controller_.state();
    const auto& globals = context_.globals();
    column.addWidget(design::window_title_text(context_, text("importWindow.previewTitle"),
                                               text_of(preview.file_name)));
    // With nothing left to import the card gives way to a notice. The notes below still appear, so
    // the user can see why, for example when all items were duplicates.
    if (!preview.items.empty()) {
        auto* card = new Card(globals, 4);
        card->setObjectName("import-counts");
        for (const auto& row : kind_count_rows(preview.items)) {
            // The kind's numeric value is the index into the table of names, so that table has to
            // keep the order of the enum.
            const std::string key =
                "vault.categories." + std::string(vault::content_kind_names[std::size_t(row.kind)]);
            card->column().addWidget(
                count_row(globals, row.kind, text_of(i18n::translate_text_key(key)), row.count));
        }
        if (preview.passkeys > 0) {
            card->column().addWidget(passkeys_line(
                globals,
                plural(preview.passkeys, "importWindow.passkeysOne", "importWindow.passkeysMany")));
        }
        column.addWidget(card);
    } else {
        column.addWidget(
            design::notice_line(context_, design::HintKind::Info, text("import.nothingNew")));
    }
    struct Note {
        std::uint64_t count;
        design::HintKind kind;
        std::string_view one;
        std::string_view many;
    };
    // The order here is the order on the page, and a count of 0 gives no line.
    const Note notes[] = {
        {preview.duplicates, design::HintKind::Info, "importWindow.duplicatesOne",
         "importWindow.duplicatesMany"},
        {preview.archived, design::HintKind::Info, "importWindow.archivedOne",
         "importWindow.archivedMany"},
        {preview.skipped_rows, design::HintKind::Info, "importWindow.emptyOne",
         "importWindow.emptyMany"},
        {preview.ignored_columns, design::HintKind::Warning, "importWindow.ignoredColumnsOne",
         "importWindow.ignoredColumnsMany"},
        {preview.attachments, design::HintKind::Warning, "importWindow.attachmentsOne",
         "importWindow.attachmentsMany"},
        {preview.unsupported_passkeys, design::HintKind::Warning,
         "importWindow.unsupportedPasskeysOne", "importWindow.unsupportedPasskeysMany"},
    };
    // The box is made with the first note that has something to say. An empty one would still take
    // up the column's spacing.
    QVBoxLayout* shown_notes = nullptr;
    for (const auto& note : notes) {
        if (note.count == 0) {
            continue;
        }
        if (shown_notes == nullptr) {
            auto* box = new QWidget;
            box->setObjectName("import-notes");
            shown_notes = new QVBoxLayout(box);
            shown_notes->setContentsMargins(4, 0, 4, 0);
            shown_notes->setSpacing(10);
            column.addWidget(box);
        }
        shown_notes->addWidget(
            design::notice_line(context_, note.kind, plural(note.count, note.one, note.many)));
    }
    // A destination is offered only when there is something to import and at least one space
    // besides the personal vault.
    if (!preview.items.empty() && !state.spaces.empty()) {
        auto* target = new QWidget;
        target->setObjectName("import-target");
        auto* stack = new QVBoxLayout(target);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        stack->addWidget(body_text(globals, text("importWindow.importTo"), 500));
        auto* picker =
            new TargetPicker(globals, text_of(controller_.target_label()), state.menu_open);
        connect(picker, &QAbstractButton::clicked, this, [this] {
            controller_.toggle_target_menu();
            refresh();
        });
        stack->addWidget(picker);
        column.addWidget(target);
        // Has to follow the `addWidget` above: the menu becomes a child of the target's parent,
        // and the target has that parent only once it is in the column.
        if (state.menu_open) {
            open_target_menu(*target);
        }
    }
    auto* confirm = button(
        "import",
        plural(preview.items.size(), "importWindow.confirmOne", "importWindow.confirmMany"),
        design::DesignButtonKind::Primary, [this] { start_import(); }, preview.items.empty());
    // Cancelling the preview goes back to the choice of a file and leaves the window open.
    column.addWidget(
        design::footer_row(button("cancel", text("common.cancel"),
                                  design::DesignButtonKind::Secondary, [this] { back_to_start(); }),
                           confirm));
}

void ImportWindow::open_target_menu(QWidget& target) {
    const auto& state = controller_.state();
    // Over the step rather than in its column, so that it opens upwards over what is above.
    auto* box = new QWidget(target.parentWidget());
    box->setObjectName("import-spaces-menu");
    design::mark_overlay(*box);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    design::menu::Menu menu;
    menu.id = "import-spaces";
    menu.selected = state.menu_highlight;
    // Entry 0 is the personal vault, so entry i stands for `spaces[i - 1]`: two spaces give the
    // entries 0, 1 and 2, and entry 2 is `spaces[1]`. The controller is given these menu indexes,
    // not positions in `spaces`.
    std::vector<QString> names{text("form.personal")};
    for (const auto& space : state.spaces) {
        names.push_back(text_of(space.name));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        design::menu::MenuItem item;
        item.label = names[i];
        item.action = std::make_shared<std::function<void()>>([this, i] {
            controller_.pick_target(i);
            refresh();
        });
        // Testing for 0 first keeps `i - 1` from wrapping. Without a chosen space the optional
        // equals no id, so the dot is on the personal entry alone.
        const bool current =
            i == 0 ? !state.target.has_value() : state.target == state.spaces[i - 1].id;
        if (current) {
            item.accessory.kind = design::menu::MenuAccessory::Kind::Dot;
        }
        menu.entries.emplace_back(std::move(item));
    }
    // The view is made before the hover handler because that handler needs a pointer to it; the
    // finished menu is set a second time below. The pointer is guarded, as the handler is stored
    // in the menu of the very view it refers to.
    auto* view = new design::menu::MenuView(context_.globals(), menu);
    QPointer<design::menu::MenuView> shown(view);
    menu.on_hover = std::make_shared<std::function<void(std::size_t, bool)>>(
        [this, shown](std::size_t index, bool entered) {
            // Leaving an entry is ignored, so the last highlight stays when the pointer moves off
            // the menu. A false answer from the controller also leaves the view alone.
            if (!entered || shown.isNull() || !controller_.highlight_target(index)) {
                return;
            }
            // Changes just this view. A `refresh` would replace the whole menu under the pointer
            // on each move. The copied menu keeps its actions and its hover handler.
            design::menu::Menu again = shown->menu();
            again.selected = index;
            shown->set_menu(std::move(again));
        });
    view->set_menu(std::move(menu));
    layout->addWidget(view);
    // Not stored anywhere, since the box owns it.
    new MenuAnchor(target, *box);
}

// Shared by the saving and the icon step, which differ in their texts and counts but have the same
// heading and layout.
void ImportWindow::progress_view(QVBoxLayout& column, const QString& hint, const QString& progress,
                                 const QString& bar_label, std::uint64_t done,
                                 std::uint64_t total) {
    const auto& globals = context_.globals();
    column.addWidget(design::window_title_text(context_, text("import.importing"), hint));
    auto* body = new QWidget;
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 8, 0, 8);
    stack->setSpacing(10);
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* progress_text = body_text(globals, progress);
    progress_text->setObjectName("import-progress-text");
    row->addWidget(progress_text, 1);
    row->addWidget(muted_body_text(
        globals,
        text_of(i18n::translate("importWindow.into", {{"space", controller_.target_label()}}))));
    stack->addWidget(line);
    // A total of 0 gives an empty bar instead of a division by zero, and a count above the total
    // is cut to a full one: 25 of 100 gives 0.25, 6 of 5 gives 1.
    const float value =
        total == 0 ? 0.0F : std::min(1.0F, static_cast<float>(done) / static_cast<float>(total));
    auto* bar = new design::ProgressBarView(
        context_.globals(), design::ProgressBar{"import-progress", bar_label, value});
    bar->setObjectName("import-progress");
    stack->addWidget(bar);
    column.addWidget(body);
}

void ImportWindow::back_to_start() {
    controller_.back_to_start();
    refresh();
}

// The name is picked by the position of the step in its variant, so the list has to keep the order
// of the alternatives in `ImportStep`: Preview has index 2 and gives "preview". A new alternative
// needs its name at the same place.
QString import_step_name(const ImportController& controller) {
    static constexpr const char* names[] = {"choose",    "password", "preview",
                                            "importing", "icons",    "done"};
    return names[controller.state().step.value.index()];
}

}  // namespace vorlamen::transfer
