/*
 * Shows the create-space wizard as a standalone window that draws itself from one
 * CreateSpaceState. Input events go to the state functions, act carries out the Effect they
 * return, and refresh brings the widgets into line, rebuilding the middle part when the step has
 * changed. On Create the window hands a request to the background task, which reports back through
 * set_phase and finish_create_space. A global names the open window so that a second request
 * raises it, and the destructor clears that entry and returns to the opener.
 */
#include "settings/create_space/create_space_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

#include "account/accounts.h"
#include "base/actions/actions.h"
#include "base/globals/created_spaces.h"
#include "base/globals/standard_frame.h"
#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/dialog_field.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/text_styles.h"
#include "design/tracked_text.h"
#include "framework/key_context.h"
#include "session/session.h"
#include "settings/create_space/create_space_task.h"
#include "settings/create_space/wizard_texts.h"
#include "settings/elements/person_rows.h"
#include "settings/pages/pages.h"
#include "settings/space/space_marks.h"
#include "settings/window/settings_window.h"
#include "shared/forward/forward.h"
#include "window/title_bar.h"

namespace vorlamen::settings::create_space {
namespace {

QString qtext(const std::string& value) {
    return QString::fromStdString(value);
}

design::TextStyle text_style(int size, int weight, double line_height, QColor colour) {
    return {.family = QStringLiteral("Rubik"),
            .size_px = size,
            .weight = weight,
            .line_height = line_height,
            .color = std::move(colour)};
}

QColor kit(const framework::AppGlobals& globals, const char* name) {
    return design::kit::kit_color(globals, name);
}

// A purpose card: the round mark, the title and the description; a click chooses it.
class PurposeCard final : public QWidget {
  public:
    // The selected look is fixed here. Choosing a card leaves the step, and coming back builds new
    // cards, so a card never has to change its edge.
    PurposeCard(const framework::AppGlobals& globals, const QString& id, const QString& title,
                const QString& text, bool selected, std::function<void()> chosen)
        : edge_(selected ? design::palette::palette(globals).key_mark : kit(globals, "border")),
          fill_(design::palette::palette(globals).card),
          chosen_(std::move(chosen)) {
        setObjectName(id);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(12);
        // The mark sits in a box as high as the title's line.
        auto* mark_box = new QVBoxLayout;
        mark_box->setContentsMargins(0, 1, 0, 0);
        mark_box->addWidget(space::radio_mark(globals, selected));
        mark_box->addStretch(1);
        row->addLayout(mark_box);
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(
            new design::TextLabel(title, text_style(14, 500, 20, kit(globals, "foreground"))));
        column->addWidget(
            new design::TextLabel(text, text_style(14, 400, 20, kit(globals, "muted.foreground"))));
        row->addLayout(column, 1);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(edge_, 1));
        painter.setBrush(fill_);
        // A 1 px pen is centred on its path, so the half-pixel inset puts the line on whole
        // pixels: in a card 100 wide it runs from 0.5 to 99.5 and covers the first and last pixel
        // columns.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release must still be over the card, so dragging off it before letting go chooses
        // nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // This can replace the step that holds this card, so nothing may touch the card's
            // members after the call; build_step only schedules the deletion.
            chosen_();
        }
    }

  private:
    QColor edge_;
    QColor fill_;
    std::function<void()> chosen_;
};

// A box with a 1 px border on the palette's card colour.
class Card final : public QWidget {
  public:
    Card(QColor edge, QColor fill) : edge_(std::move(edge)), fill_(std::move(fill)) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(edge_, 1));
        painter.setBrush(fill_);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

  private:
    QColor edge_;
    QColor fill_;
};

}  // namespace

CreateSpace::CreateSpace(framework::AppContext& context, QWidget* opener, bool from_command_window)
    : context_(context), opener_(opener) {
    setObjectName(QStringLiteral("create-space"));
    // close() also destroys the window, which is why the task and the chip callbacks keep a
    // QPointer to it and why the destructor does the work of leaving.
    setAttribute(Qt::WA_DeleteOnClose);
    state_.from_command_window = from_command_window;
    auto& globals = context.globals();
    if (const auto* session = globals.find<Session>(); session != nullptr && session->vault) {
        // The lock is held only while the address is copied. Without a session, vault or lock,
        // own_email stays empty.
        if (auto guard = session->vault->lock()) {
            state_.own_email = guard->store().account().email;
        }
    }

    // Both inputs are made once and kept for the window's life, hidden until build_step places
    // them, so text and connections survive moving between steps.
    name_input_ = new design::kit::TextInput(this);
    name_input_->setObjectName(QStringLiteral("space-name-input"));
    name_input_->hide();
    people_input_ = new design::kit::TextInput(this);
    people_input_->setObjectName(QStringLiteral("people-input"));
    people_input_->setPlaceholderText(qtext(i18n::translate("createSpace.peoplePlaceholder")));
    people_input_->hide();
    // Enter has to be caught before the line edit handles it, because it may commit an address
    // instead of continuing.
    people_input_->installEventFilter(this);
    connect(name_input_, &QLineEdit::textChanged, this, [this](const QString& typed) {
        if (setting_text_) {
            return;
        }
        const std::string text = typed.toStdString();
        on_name_text(state_, text);
        // They differ only when the name was cut: after a 101st character the input is set back to
        // the first 100.
        if (state_.name != text) {
            show_text(*name_input_, state_.name);
        }
        refresh();
    });
    // Should the same key press also reach the window, it does nothing more, since on_enter_key
    // acts on the purpose step only.
    connect(name_input_, &QLineEdit::returnPressed, this, [this] { next(); });
    connect(people_input_, &QLineEdit::textChanged, this, [this](const QString& typed) {
        if (setting_text_) {
            return;
        }
        on_people_text(state_, typed.toStdString());
        // Finished addresses have become chips, so only the unfinished rest goes back into the
        // input.
        show_text(*people_input_, state_.people_text);
        refresh();
    });

    auto* content = new QWidget;
    auto* root = new QVBoxLayout(content);
    root->setContentsMargins(24, 8, 24, 24);
    // Kept because build_step inserts each step into this layout and fit_buttons reads its
    // margins.
    root_ = root;
    root->setSpacing(24);
    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    counter_ = new design::TextLabel({}, text_style(12, 400, 16, kit(globals, "muted.foreground")));
    counter_->setObjectName(QStringLiteral("create-step"));
    title_ = new design::TextLabel({}, text_style(24, 700, 28, kit(globals, "foreground")));
    title_->setObjectName(QStringLiteral("create-title"));
    description_ = new design::TextLabel(
        {}, text_style(14, 400, 20, design::palette::palette(globals).subtle_foreground));
    header->addWidget(counter_);
    header->addWidget(title_);
    header->addWidget(description_);
    root->addLayout(header);
    root->addStretch(1);  // the step goes before it
    failed_ =
        new design::TextLabel({}, text_style(14, 400, 20, design::palette::palette(globals).error));
    failed_->setObjectName(QStringLiteral("create-failed"));
    root->addWidget(failed_);
    // A plain QBoxLayout, since fit_buttons switches its direction.
    auto* buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    buttons->setSpacing(12);
    buttons_ = buttons;
    // Both buttons start without a label; refresh gives them the text for the step.
    auto* back = design::design_button(context, QStringLiteral("space-back"), {},
                                       design::DesignButtonKind::Secondary);
    auto* next = design::design_button(context, QStringLiteral("space-next"), {},
                                       design::DesignButtonKind::Primary);
    connect(back, &QAbstractButton::clicked, this, [this] { this->back(); });
    connect(next, &QAbstractButton::clicked, this, [this] { this->next(); });
    buttons->addWidget(back, 1);
    buttons->addWidget(next, 1);
    back_ = back;
    next_ = next;
    root->addLayout(buttons);
    // The title strip that moves the window lies over the content, as in the other standalone
    // windows.
    window::render_title_bar(*this, context_, content, height_);
    // The buttons have to be fitted again whenever the content's width changes; eventFilter
    // watches for that. The filter goes on last, when the buttons it measures exist.
    content->installEventFilter(this);

    framework::set_key_context(this, "TransferWindow");
    setFocusPolicy(Qt::StrongFocus);
    // Refused while the space is being created or sent, yet still reported as handled so that the
    // key has no other effect.
    context_.keys().on_action<transfer_window::Dismiss>(this, [this](const auto&) {
        if (may_dismiss(state_)) {
            close();
        }
        return framework::Handling::Handled;
    });
    // Unlike Dismiss, this closes during the work as well; the task carries on without the window.
    context_.keys().on_action<transfer_window::CloseWindow>(this, [this](const auto&) {
        close();
        return framework::Handling::Handled;
    });
    subscriptions_.push_back(globals.observe<Session>(this, [this](const Session& session) {
        if (!session.vault) {
            // The opener is forgotten first, because the destructor runs later and must not bring
            // it forward on account of a lost vault.
            opener_ = nullptr;
            close();
        }
    }));
    refresh();
}

CreateSpace::~CreateSpace() {
    auto& globals = context_.globals();
    // The entry is cleared only if it still names this window, so one that has since been
    // registered for another window stays.
    if (const auto* open = globals.find<OpenCreateSpaceWindow>(); open && open->window == this) {
        globals.set(OpenCreateSpaceWindow{});
    }
    const auto* session = globals.find<Session>();
    // The opener is null here when it has gone, when the vault was lost, or when
    // finish_create_space has already passed it to the settings window.
    if (!opener_.isNull() && session != nullptr && session->vault) {
        shell::bring_window_forward(*opener_, context_);
    }
}

// Equal text returns early because setText would move the cursor to the end on every keystroke.
// The flag keeps the textChanged handlers from treating the window's own change as typing.
void CreateSpace::show_text(design::kit::TextInput& input, const std::string& text) {
    const QString shown = qtext(text);
    if (input.text() == shown) {
        return;
    }
    setting_text_ = true;
    input.setText(shown);
    setting_text_ = false;
}

// Carries out what a state function asked for. None does nothing here, so callers refresh
// afterwards to show changes such as an error.
void CreateSpace::act(Effect effect) {
    switch (effect) {
        case Effect::None:
            break;
        case Effect::FocusView:
            refresh();
            setFocus(Qt::OtherFocusReason);
            break;
        case Effect::FocusName:
            // The refresh comes first: it builds the new step and shows the input in it, and a
            // hidden input could not take the focus.
            refresh();
            name_input_->setFocus(Qt::OtherFocusReason);
            break;
        case Effect::FocusPeople:
            refresh();
            people_input_->setFocus(Qt::OtherFocusReason);
            break;
        case Effect::Close:
            close();
            break;
        case Effect::Create:
            start_creating();
            break;
    }
}

void CreateSpace::next() {
    act(create_space::next(state_));
    // On the people step the typed text has been committed and cleared in the state, so the input
    // must be emptied to match.
    show_text(*people_input_, state_.people_text);
    refresh();
}

void CreateSpace::back() {
    // The effect may be Close, but deletion on close is deferred to the event loop, so the refresh
    // that follows still has a live window.
    act(create_space::back(state_));
    refresh();
}

void CreateSpace::choose_kind(SpaceKind kind) {
    act(create_space::choose_kind(state_, kind));
    refresh();
}

void CreateSpace::start_creating() {
    auto& globals = context_.globals();
    const auto* session = globals.find<Session>();
    const sync::Accounts service = account_service(globals);
    // Without an account service, a session or a vault nothing starts, and the phase stays as it
    // was.
    if (service == nullptr || session == nullptr || !session->vault) {
        return;
    }
    // Set before the task starts, so that from here a second Continue is ignored and the controls
    // are disabled.
    state_.phase = Creating{};
    refresh();
    create_space_task(context_, QPointer<CreateSpace>(this), create_request(state_), service,
                      session->vault);
}

// The task calls this for progress and for failure; moving to Failed ends the busy phase, and
// refresh enables the controls again.
void CreateSpace::set_phase(CreatePhase phase) {
    state_.phase = phase;
    refresh();
}

void CreateSpace::finish_create_space(const std::vector<std::string>& failed,
                                      const vault::IdBytes& space_id, std::size_t total) {
    // A full success from the command window is left in a global and the window just closes, with
    // opener_ still set so that the destructor brings the opener back. If an invitation failed,
    // the settings window opens instead, where the failed addresses can be shown.
    if (state_.from_command_window && failed.empty()) {
        context_.globals().set(CreatedSpaces{CreatedSpace{
            .space_id = space_id, .invitations_sent = static_cast<std::uint32_t>(total)}});
        close();
        return;
    }
    QWidget* opener = opener_.data();
    // Cleared so that the destructor does not raise the opener over the settings window opened
    // next.
    opener_ = nullptr;
    open_settings_window(context_, opener);
    // The settings window is looked up only after the call that opens it; if there is none, the
    // wizard simply closes.
    if (const auto* open = context_.globals().find<OpenSettingsView>(); open && open->view) {
        // Three addresses without a failure give Sent{3}; one failure among them gives the list
        // with that single address.
        show_created_space(*open->view, space_id,
                           failed.empty() ? CreatedOutcome(Sent{total}) : CreatedOutcome(failed));
    }
    close();
}

void CreateSpace::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        act(on_enter_key(state_));
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CreateSpace::eventFilter(QObject* watched, QEvent* event) {
    // The people input's filter is installed before root_ is set, hence the null test. The resize
    // itself is not consumed and goes on to the base class.
    if (root_ != nullptr && watched == root_->parentWidget() && event->type() == QEvent::Resize) {
        fit_buttons();
    }
    if (watched == people_input_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const Effect effect = on_people_enter(state_);
            show_text(*people_input_, state_.people_text);
            act(effect);
            refresh();
            // Consumed, so neither the line edit nor the window acts on the same Enter again after
            // the step may have changed.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Describes the chip field from the state: build_step creates the view with it and refresh applies
// it again. Chips keep the state's order, so the index given to on_remove is the index in
// state_.chips.
design::ChipField CreateSpace::people_field() const {
    design::ChipField field;
    field.id = QStringLiteral("people-field");
    field.input = people_input_;
    field.show_input = true;
    for (const space::InviteChip& chip : state_.chips.chips()) {
        field.chips.push_back({qtext(chip.text), !chip.valid});
    }
    field.invalid = state_.chips.any_invalid();
    field.disabled = state_.busy();
    // The method is const but its callbacks change the window, hence the cast; the QPointer covers
    // a field that calls back after the window has gone.
    field.on_remove = [view =
                           QPointer<CreateSpace>(const_cast<CreateSpace*>(this))](std::size_t i) {
        // remove_chip does not test for a running creation itself, and a change now would no
        // longer match the request already handed over.
        if (!view.isNull() && !view->state_.busy()) {
            remove_chip(view->state_, i);
            view->refresh();
        }
    };
    field.on_backspace = [view = QPointer<CreateSpace>(const_cast<CreateSpace*>(this))] {
        if (!view.isNull() && !view->state_.busy()) {
            remove_last_chip(view->state_);
            view->refresh();
        }
    };
    return field;
}

// Replaces the middle part of the window with the widgets of state_.step. It leaves the changing
// texts empty, so refresh must fill them straight afterwards.
void CreateSpace::build_step() {
    auto& globals = context_.globals();
    QVBoxLayout* root = root_;
    if (step_ != nullptr) {
        // The inputs outlive the step; the rest may hold the click that led here.
        name_input_->hide();
        // Taken back by the window before the old step is deleted, since a parent deletes its
        // children.
        name_input_->setParent(this);
        people_input_->hide();
        people_input_->setParent(this);
        root->removeWidget(step_);
        step_->hide();
        step_->deleteLater();
    }
    step_ = new QWidget;
    // These point into the old step. A null tells refresh that the current step has no such
    // widget, and purpose_cards_ is emptied for the same reason.
    name_error_ = nullptr;
    preview_subject_ = nullptr;
    preview_text_ = nullptr;
    chips_ = nullptr;
    people_notice_ = nullptr;
    purpose_cards_.clear();
    auto* column = new QVBoxLayout(step_);
    column->setContentsMargins(0, 0, 0, 0);
    const auto muted = kit(globals, "muted.foreground");
    switch (state_.step) {
        case CreateStep::Purpose: {
            column->setSpacing(12);
            const auto card = [&](const char* id, SpaceKind kind, i18n::TextKey title,
                                  i18n::TextKey text) {
                auto* view =
                    new PurposeCard(globals, QString::fromLatin1(id), qtext(i18n::translate(title)),
                                    qtext(i18n::translate(text)), state_.kind == kind,
                                    [this, kind] { choose_kind(kind); });
                purpose_cards_.push_back(view);
                column->addWidget(view);
            };
            card("purpose-business", SpaceKind::Business, "createSpace.business",
                 "createSpace.businessText");
            card("purpose-family", SpaceKind::Family, "createSpace.family",
                 "createSpace.familyText");
            break;
        }
        case CreateStep::Name: {
            column->setSpacing(16);
            auto* field = new QVBoxLayout;
            field->setSpacing(6);
            design::DialogField name;
            name.input = name_input_;
            name.label = qtext(i18n::translate("spaceWindow.nameLabel"));
            field->addWidget(new design::DialogFieldView(globals, std::move(name)));
            // An input hidden explicitly stays hidden when its new parent is shown, so it needs
            // its own show.
            name_input_->show();
            name_error_ = new design::TextLabel(
                {}, text_style(14, 400, 20, design::palette::palette(globals).error));
            name_error_->setObjectName(QStringLiteral("name-error"));
            field->addWidget(name_error_);
            column->addLayout(field);
            column->addWidget(
                new design::TextLabel(qtext(i18n::translate("createSpace.howItArrives")),
                                      text_style(12, 500, 16, muted)));
            auto* preview =
                new Card(kit(globals, "border"), design::palette::palette(globals).card);
            preview->setObjectName(QStringLiteral("invitation-preview"));
            auto* row = new QHBoxLayout(preview);
            row->setContentsMargins(12, 12, 12, 12);
            row->setSpacing(12);
            row->addWidget(person_rows::mail_badge(globals));
            auto* lines = new QVBoxLayout;
            preview_subject_ =
                new design::TextLabel({}, text_style(14, 500, 20, kit(globals, "foreground")));
            preview_subject_->setObjectName(QStringLiteral("preview-subject"));
            preview_text_ = new design::TextLabel({}, text_style(12, 400, 16, muted));
            preview_text_->setObjectName(QStringLiteral("preview-text"));
            lines->addWidget(preview_subject_);
            lines->addWidget(preview_text_);
            row->addLayout(lines, 1);
            column->addWidget(preview);
            break;
        }
        case CreateStep::People: {
            column->setSpacing(8);
            chips_ = new design::ChipFieldView(globals, people_field());
            chips_->setObjectName(QStringLiteral("people-field"));
            column->addWidget(chips_);
            people_input_->show();
            people_notice_ = new design::TextLabel({}, text_style(14, 400, 20, muted));
            people_notice_->setObjectName(QStringLiteral("people-notice"));
            column->addWidget(people_notice_);
            break;
        }
    }
    // Position 1 lies between the header and the stretch, so the step stays under the description
    // and spare height goes below it.
    root->insertWidget(1, step_);
    step_->show();
    // Recorded so that later refreshes leave this step's widgets in place.
    built_step_ = state_.step;
}

// Brings the widgets into line with state_ and may be called at any time, even twice in a row as
// next does.
void CreateSpace::refresh() {
    // Rebuilding on every call would take the focus from the input being typed in, so it happens
    // only when the step has changed.
    if (built_step_ != state_.step) {
        build_step();
    }
    auto& globals = context_.globals();
    const WizardTexts texts = wizard_texts(state_);
    counter_->set_text(qtext(texts.counter));
    title_->set_text(qtext(texts.title));
    description_->set_text(qtext(texts.description));
    name_input_->setPlaceholderText(qtext(texts.name_placeholder));
    if (name_error_ != nullptr) {
        name_error_->set_text(qtext(texts.name_error));
        // An empty error is hidden, so its label takes no room in the field.
        name_error_->setVisible(!texts.name_error.empty());
    }
    if (preview_subject_ != nullptr) {
        preview_subject_->set_text(qtext(texts.preview_subject));
        preview_text_->set_text(qtext(texts.preview_text));
    }
    if (chips_ != nullptr) {
        chips_->apply(people_field());
        people_notice_->set_text(qtext(texts.people_notice.text));
        people_notice_->set_color(texts.people_notice.error
                                      ? design::palette::palette(globals).error
                                      : kit(globals, "muted.foreground"));
    }
    failed_->set_text(qtext(texts.failed));
    failed_->setVisible(!texts.failed.empty());
    const bool busy = state_.busy();
    // The pointers refer to strings inside texts, which lives until the end of this function.
    const std::array<std::pair<QWidget*, const std::string*>, 2> buttons{
        {{back_, &texts.back}, {next_, &texts.next}}};
    for (const auto& [button, label] : buttons) {
        // A tracked text keeps its text: a new label takes the old one's place and look.
        auto* old = button->findChild<design::TrackedText*>();
        const QString wanted = qtext(*label);
        // An unchanged label is left alone, so typing does not replace it each time.
        if (old != nullptr && old->text() != wanted) {
            auto* fresh = new design::TrackedText(wanted, old->style(), design::design_tracking);
            // replaceWidget hands the old layout item to the caller, so the item is deleted here
            // and its widget on the next line.
            delete static_cast<design::kit::Button*>(button)->row()->replaceWidget(old, fresh);
            delete old;
        }
        button->setEnabled(!busy);
    }
    for (QWidget* card : purpose_cards_) {
        card->setEnabled(!busy);
    }
    // Read-only keeps the name legible during the work; the people input is covered by the
    // disabled flag in people_field.
    name_input_->setReadOnly(busy);
    // Last, because the new labels decide how wide the buttons must be.
    fit_buttons();
}

void CreateSpace::fit_buttons() {
    // A long label ("Create space and send 5 invitations") does not fit beside Back at the
    // window's least width; stacked, Next keeps its whole label.
    const QWidget* content = root_->parentWidget();
    const QMargins margins = root_->contentsMargins();
    // With side margins of 24, content 480 wide leaves 432 and content 400 wide leaves 352.
    // Buttons needing 100 + 12 + 260 = 372 fit side by side in the first and are stacked in the
    // second.
    const int room = content->width() - margins.left() - margins.right();
    const int needed =
        back_->minimumSizeHint().width() + buttons_->spacing() + next_->minimumSizeHint().width();
    // Back was added first, so BottomToTop puts it at the bottom with Next above it.
    const auto direction = needed <= room ? QBoxLayout::LeftToRight : QBoxLayout::BottomToTop;
    if (buttons_->direction() != direction) {
        buttons_->setDirection(direction);
    }
}

void open_create_space_window(framework::AppContext& context, QWidget* opener,
                              bool from_command_window) {
    auto& globals = context.globals();
    const auto* session = globals.find<Session>();
    // The wizard needs an unlocked session; without a vault the request is ignored.
    if (session == nullptr || !session->vault) {
        return;
    }
    // One wizard at a time: an open one is raised with its input intact, and the new opener and
    // from_command_window are not taken over.
    if (const auto* open = globals.find<OpenCreateSpaceWindow>(); open && !open->window.isNull()) {
        shell::bring_window_forward(*open->window, context);
        return;
    }
    // No parent owns the window; closing it deletes it.
    auto* window = new CreateSpace(context, opener, from_command_window);
    register_standard_frame_window(window);
    note_app_window(window);
    window::set_window_title(*window);
    window->setMinimumSize(400, 240);
    QSize size(480, 420);
    QPoint origin(0, 0);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        size = size.boundedTo(area.size());
        // Centres the window in the usable area: with 1920 by 1040 available, 480 by 420 lands 720
        // right and 310 down from that area's corner. Without a screen it stays at 0, 0.
        origin = area.topLeft() +
                 QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
    }
    window->resize(size);
    window->move(origin);
    globals.set(OpenCreateSpaceWindow{window});
    window->show();
    // The window itself takes the focus so that Enter reaches keyPressEvent and continues from the
    // purpose step.
    window->setFocus(Qt::OtherFocusReason);
}

void install_create_space(framework::AppContext& context) {
    const auto* filled = context.globals().find<SettingsPagesHooks>();
    // Starts from a copy of the hooks already set, so the ones filled in elsewhere survive when
    // the whole value is stored again.
    SettingsPagesHooks hooks = filled != nullptr ? *filled : SettingsPagesHooks{};
    hooks.open_create_space_window = [](SettingsWindow& window) {
        // Passing false means that the result goes to the settings window even when every
        // invitation was sent.
        open_create_space_window(window.context(), &window, false);
    };
    context.globals().set(std::move(hooks));
}

}  // namespace vorlamen::settings::create_space
