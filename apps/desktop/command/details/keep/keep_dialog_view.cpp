/*
 * Draws the open keep confirmation over the details page and wires the keep controller to that
 * page's widgets. install_keeping creates the controller and the dialog view, gives the controller
 * hooks into the widgets and adds a render step to the page. From then on input events go to the
 * controller, and drawing comes back through the page's render step into render(), which compares
 * the state with what was last drawn and calls rebuild() when they differ. One password input
 * serves successive panels, so it has to leave the old panel before that panel is deleted.
 */
#include "command/details/keep/keep_dialog_view.h"

#include <QByteArray>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <utility>

#include "base/i18n/translate.h"
#include "command/details/details_view.h"
#include "command/details/share_view.h"
#include "design/buttons.h"
#include "design/checkbox.h"
#include "design/dialog_field.h"
#include "design/dialog_layer.h"
#include "design/fonts.h"
#include "design/palette.h"
#include "design/text_styles.h"
#include "design/tracked_text.h"
#include "session/backup/backup_state.h"

namespace vorlamen::command::details {
namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The label has no parent yet; the layout it is added to hands it to that layout's widget.
QWidget* error_line(const QString& text, const QColor& color) {
    auto* line =
        new design::TextLabel(text, design::TextStyle{QStringLiteral("Rubik"), 14, 400, 20, color});
    line->setObjectName(QStringLiteral("keep-error"));
    return line;
}

}  // namespace

// The password input starts hidden and outside any layout; rebuild() places it once a confirmation
// asks for the password. Callbacks take the controller weakly, and keep_ is the reference that
// holds it for this view.
KeepDialogView::KeepDialogView(framework::AppContext& context, std::shared_ptr<KeepController> keep,
                               QWidget* layer)
    : QWidget(layer), context_(context), keep_(std::move(keep)), layer_(layer) {
    setObjectName(QStringLiteral("keep-dialog-view"));
    password_ = new design::kit::TextInput(this);
    password_->setObjectName(QStringLiteral("keep-password"));
    password_->set_masked(true);
    password_->hide();
    password_->installEventFilter(this);
    std::weak_ptr<KeepController> weak = keep_;
    connect(password_, &QLineEdit::textChanged, this, [weak] {
        if (auto c = weak.lock()) {
            c->on_password_event(backup::PasswordEvent::Changed);
        }
    });
    hide();
}

// Enter on the main keys or the keypad submits the password. Returning true ends the key press
// here, so neither the line edit nor a parent widget handles it a second time.
bool KeepDialogView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == password_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            keep_->on_password_event(backup::PasswordEvent::Enter);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// An ignored press would travel up to the parent widgets, so accepting it keeps a click beside the
// panel from reaching what lies under the dialog.
void KeepDialogView::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void KeepDialogView::render() {
    const Details& d = keep_->details();
    if (!d.keep_dialog) {
        if (isVisible()) {
            hide();
            layer_->hide();
        }
        // The look string built below contains line breaks even when its texts are empty, so it
        // can't equal a cleared shown_. The next confirmation is therefore built afresh, even if
        // its texts match the one just closed.
        shown_.clear();
        return;
    }
    const auto texts = keep_->dialog_texts();
    // With a dialog slot but no texts, whatever is on screen stays as it was; rebuild()
    // dereferences the texts unchecked.
    if (!texts) {
        return;
    }
    // Everything the panel draws, so that an unchanged state keeps the panel (and its focus).
    QString look =
        q(texts->title) + '\n' + q(texts->description) + '\n' +
        q(texts->password_hint.value_or("-")) + '\n' + q(keep_->password_error().value_or("-")) +
        '\n' + q(keep_->controls_error().value_or("-")) + '\n' +
        QString::number(d.keep_dialog->busy) +
        QString::number(d.keep_dialog->dialog && backup::needs_password(*d.keep_dialog->dialog));
    // The string ends with the busy and needs-password flags, so starting a task alone is enough
    // to rebuild the panel with its busy label. Anything new that the panel draws must be added to
    // the string, or a change in it alone would not show.
    if (look != shown_ || panel_ == nullptr) {
        shown_ = std::move(look);
        rebuild();
    }
    // The layer fills its parent, or keeps its own size when it has none. This runs on each render
    // of an open confirmation, also when the panel itself is kept.
    layer_->setGeometry(layer_->parentWidget() != nullptr ? layer_->parentWidget()->rect()
                                                          : layer_->rect());
    setGeometry(layer_->rect());
    show();
    raise();
    layer_->show();
    layer_->raise();
}

// Call only with a dialog open and its texts present, as render() has checked; both are
// dereferenced here without a test.
void KeepDialogView::rebuild() {
    const Details& d = keep_->details();
    const auto texts = keep_->dialog_texts();
    const framework::AppGlobals& globals = context_.globals();
    const design::palette::Palette& palette = design::palette::palette(globals);
    const bool busy = d.keep_dialog->busy;
    // The password input outlives the panels.
    const bool had_focus = password_->hasFocus();
    // Deleting the backdrop destroys its child widgets, the old panel included, so the input is
    // first moved back to this view. The move hides the input and costs it the focus, which is why
    // had_focus is read before it.
    password_->setParent(this);
    password_->hide();
    delete backdrop_;
    backdrop_ = design::dialog_layer(context_, this);
    panel_ = new design::DialogCard(globals, backdrop_);
    panel_->setObjectName(QStringLiteral("keep-dialog"));
    backdrop_->layout()->addWidget(panel_);
    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    column->addWidget(design::dialog_title(context_, q(texts->title), q(texts->description)));

    // Created without a parent: the column adopts it if it gets any rows, otherwise it is deleted
    // below.
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    std::weak_ptr<KeepController> weak = keep_;
    if (const auto& check = keep_->check_keeper()) {
        auto* code = new QLabel(q(check_code_lines(check->code)));
        code->setObjectName(QStringLiteral("keep-check-code"));
        // Plain text keeps the line breaks from check_code_lines, which rich text would fold into
        // spaces.
        code->setTextFormat(Qt::PlainText);
        QFont mono{QString::fromUtf8(design::mono_family.data(),
                                     static_cast<int>(design::mono_family.size()))};
        mono.setPixelSize(16);
        code->setFont(mono);
        code->setAlignment(Qt::AlignHCenter);
        rows->addWidget(code);
    }
    // False while a safety code is being checked, since that confirmation fills the slot without a
    // landed dialog; the new-code box is left out for the same reason.
    const bool asks = d.keep_dialog->dialog && backup::needs_password(*d.keep_dialog->dialog);
    if (texts->new_code_box && d.keep_dialog->dialog) {
        const auto* remove =
            std::get_if<backup::KeepDialog::RemoveKeeper>(&d.keep_dialog->dialog->value);
        design::Checkbox box;
        box.focusable = true;
        box.label = q(i18n::translate("backup.newCodeToo"));
        box.id = QStringLiteral("keep-new-code");
        // The tick is read from the state, and the click handler ignores the value it is given and
        // asks the controller to toggle, so the controller's state decides what is shown.
        box.checked = remove != nullptr && remove->new_code;
        box.disabled = busy;
        box.on_click = [weak](bool) {
            if (auto c = weak.lock()) {
                c->toggle_new_code();
            }
        };
        auto* view = new design::CheckboxView(globals, std::move(box));
        view->setObjectName(QStringLiteral("keep-new-code"));
        rows->addWidget(view);
    }
    if (asks) {
        const auto wrong = keep_->password_error();
        std::optional<std::pair<QString, bool>> message;
        // The line under the field has room for one message: an error replaces the hint, and the
        // flag beside the text marks it as an error.
        if (wrong) {
            message = std::pair{q(*wrong), true};
        } else if (texts->password_hint) {
            message = std::pair{q(*texts->password_hint), false};
        }
        password_->show();
        rows->addWidget(new design::DialogFieldView(
            globals,
            design::DialogField{.input = password_,
                                .message = std::move(message),
                                .below = nullptr,
                                .trailing = nullptr,
                                .label = q(i18n::translate("settingsWindow.masterPassword")),
                                .invalid = wrong.has_value(),
                                .masked = true}));
    }
    if (const auto error = keep_->controls_error()) {
        rows->addWidget(error_line(q(*error), palette.error));
    }
    // An empty body would still cost the column an extra 24-pixel gap.
    if (rows->count() > 0) {
        column->addWidget(body);
    } else {
        delete body;
    }
    // While a task runs, Cancel is disabled and the confirm button shows its loading state with
    // the busy text.
    auto* cancel = design::design_button(context_, QStringLiteral("keep-cancel"),
                                         q(i18n::translate("common.cancel")),
                                         design::DesignButtonKind::Secondary);
    cancel->setEnabled(!busy);
    connect(cancel, &QAbstractButton::clicked, this, [weak] {
        if (auto c = weak.lock()) {
            c->cancel_keep_dialog();
        }
    });
    auto* confirm = design::design_button(
        context_, QStringLiteral("keep-confirm"), q(busy ? texts->busy : texts->confirm),
        texts->danger ? design::DesignButtonKind::Danger : design::DesignButtonKind::Primary,
        texts->trash_icon ? std::optional<std::string_view>("icons/trash.svg") : std::nullopt);
    confirm->set_loading(busy);
    connect(confirm, &QAbstractButton::clicked, this, [weak] {
        if (auto c = weak.lock()) {
            c->confirm();
        }
    });
    column->addWidget(design::dialog_button_row(cancel, confirm));
    // The height follows from the rows at the card's width, so this has to come after the last row
    // is added.
    panel_->setFixedHeight(column->heightForWidth(panel_->width()));
    backdrop_->setGeometry(rect());
    backdrop_->show();
    // The focus returns only if the field had it and the new panel still shows the field; a
    // rebuild doesn't pull the focus there by itself.
    if (had_focus && asks) {
        password_->setFocus();
    }
}

// Needs the keep sheet in `sharing` to exist already, because its input and its option_label are
// wired here.
PageKeeping install_keeping(DetailsView& view, PageSharing& sharing, framework::AppContext& context,
                            KeepServices services, bool observe) {
    PageKeeping keeping;
    keeping.controller =
        std::make_shared<KeepController>(view.controller(), std::move(services), &view);
    keeping.controller->install_hooks(view.controller().hooks());
    keeping.dialog =
        new KeepDialogView(context, keeping.controller, view.slot(DetailsSlot::KeepDialog));
    // The page is tracked, so its hooks do nothing once it is gone. The sheet and dialog are plain
    // pointers, so the hooks using them must not run after those widgets are destroyed.
    QPointer<DetailsView> page(&view);
    KeepSheetView* sheet = sharing.keep;
    KeepDialogView* dialog = keeping.dialog;
    KeepViewHooks hooks;
    hooks.render = [page] {
        if (page) {
            page->render();
        }
    };
    hooks.focus_keep_input = [sheet] { sheet->focus_input(); };
    hooks.focus_menu = [sheet] { sheet->focus_menu(); };
    hooks.focus_password = [dialog] { dialog->password_input()->setFocus(); };
    hooks.focus_view = [page] {
        if (page) {
            page->setFocus();
        }
    };
    hooks.keep_input_text = [sheet] { return sheet->input()->text().toStdString(); };
    hooks.clear_keep_input = [sheet] { sheet->input()->clear(); };
    hooks.take_password = [dialog] {
        // The UTF-8 copy is ours alone and is zeroed; the input's own copies cannot be reached.
        QByteArray utf8 = dialog->password_input()->text().toUtf8();
        vault::SecretString taken(std::string_view(utf8.constData(), utf8.size()));
        utf8.fill('\0');
        // Clearing a filled input emits textChanged, so the controller receives a Changed event
        // while it is still taking the password.
        dialog->password_input()->clear();
        return taken;
    };
    hooks.clear_password = [dialog] { dialog->password_input()->clear(); };
    keeping.controller->set_view_hooks(std::move(hooks));
    std::weak_ptr<KeepController> weak = keeping.controller;
    // Gives an empty label once the controller is gone.
    sheet->option_label = [weak](std::size_t row, std::size_t position) {
        auto c = weak.lock();
        return c ? c->option_label(row, position) : std::string();
    };
    QObject::connect(sheet->input(), &QLineEdit::textChanged, sheet, [weak] {
        if (auto c = weak.lock()) {
            c->on_keep_input_event(KeepInputEvent::Changed);
        }
    });
    QObject::connect(sheet->input(), &QLineEdit::returnPressed, sheet, [weak] {
        if (auto c = weak.lock()) {
            c->on_keep_input_event(KeepInputEvent::Enter);
        }
    });
    if (observe) {
        auto subscription = std::make_shared<framework::Subscription>(
            context.globals().observe<backup::State>(dialog, [weak](const backup::State&) {
                if (auto c = weak.lock()) {
                    c->on_backup_state_changed();
                }
            }));
        // The step holds the controller and the subscription, so both last as long as the page
        // keeps the step. The callbacks above hold the controller weakly and don't prolong its
        // life.
        view.add_render_step(
            [dialog, subscription, held = keeping.controller] { dialog->render(); });
    } else {
        view.add_render_step([dialog, held = keeping.controller] { dialog->render(); });
    }
    return keeping;
}

}  // namespace vorlamen::command::details
