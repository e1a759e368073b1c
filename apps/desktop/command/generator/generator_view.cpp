/*
 * Builds the generator's widgets as one column and joins them to a Generator controller that the
 * view owns. Clicks and key actions take the same two routes: events for the owner go through
 * emit_event() to the callback, while a new password or recipe goes to the controller. The
 * controller answers through on_change, which calls render(), and render() draws everything again
 * from the controller's state, so the widgets hold no state of their own that counts. The
 * constructor therefore creates the children first, then hooks up the callbacks, and renders last.
 */
#include "command/generator/generator_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <string>
#include <utility>

#include "base/actions/actions.h"
#include "base/i18n/translate.h"
#include "command/window/key_hint.h"
#include "design/icon_pixmap.h"
#include "design/kit/button.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/slider.h"
#include "framework/key_context.h"
#include "framework/key_dispatcher.h"
#include "framework/keymap.h"

namespace vorlamen::command::generator {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// HexArgb writes #AARRGGBB, so a translucent colour keeps its alpha in the style sheet: white at
// alpha 128 becomes #80ffffff.
QString css(const QColor& colour) {
    return colour.name(QColor::HexArgb);
}

QLabel* styled_label(const QString& text, const QColor& colour, int px, int weight,
                     QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-family: Rubik; font-size: %2px; font-weight: %3;")
            .arg(css(colour))
            .arg(px)
            .arg(weight));
    return label;
}

// The id becomes the button's object name and id + "-icon" that of its image. render() looks up
// "generator-pin-icon" by name to swap the pin's picture, so a changed id or suffix has to change
// there as well.
design::kit::Button* round_button(const framework::AppGlobals& globals, const char* id,
                                  const char* icon, const QColor& colour, QWidget* parent) {
    auto* button = new design::kit::Button(parent);
    button->setObjectName(QString::fromLatin1(id));
    button->setFixedSize(36, 36);
    button->set_radius(18);
    // The icon alone fills the round button: none of the labelled buttons' side padding.
    button->row()->setContentsMargins(0, 0, 0, 0);
    const QColor muted = design::kit::kit_color(globals, "muted.background");
    button->set_colors(
        {Qt::transparent, muted, muted, colour, Qt::transparent},
        {Qt::transparent, Qt::transparent, Qt::transparent, colour, Qt::transparent});
    auto* image = new QLabel(button);
    image->setObjectName(QString::fromLatin1(id) + QStringLiteral("-icon"));
    // The colour is drawn into the pixmap here, once. The button's own state colours do not reach
    // it, which is why render() sets a new pixmap when the pin changes.
    image->setPixmap(design::icon_pixmap(icon, QSize(18, 18), colour, 1.0));
    button->row()->addWidget(image, 0, Qt::AlignCenter);
    return button;
}

}  // namespace

GeneratorView::GeneratorView(framework::AppContext& context, bool pinned,
                             std::function<void(GeneratorEvent)> on_event, QWidget* parent,
                             platform::RandomSource& random)
    : QWidget(parent),
      context_(context),
      controller_(std::make_unique<Generator>(pinned, random)),
      on_event_(std::move(on_event)) {
    setObjectName(QStringLiteral("generator"));
    // footer_button() passes the same "Generator" string to key_hint(), so the two must stay equal
    // for the hints to show the bindings of this context.
    framework::set_key_context(this, "Generator");
    setFocusPolicy(Qt::StrongFocus);
    const framework::AppGlobals& globals = context.globals();
    const QColor foreground = design::kit::kit_color(globals, "foreground");
    const QColor muted = design::kit::kit_color(globals, "muted.foreground");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(12);

    auto* header = new QWidget(this);
    header->setFixedHeight(72);
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(0, 0, 0, 0);
    header_row->setSpacing(8);
    auto* back =
        round_button(globals, "generator-back", "icons/chevron-left.svg", foreground, header);
    back->setToolTip(q(i18n::translate("details.back")));
    // Passing `this` as the context object ends the connection with the view, so the lambda cannot
    // run on a deleted one.
    connect(back, &QAbstractButton::clicked, this, [this] { emit_event(GeneratorEvent::Close); });
    header_row->addWidget(back);
    auto* title = styled_label(q(i18n::translate("generator.open")), foreground, 24, 700, header);
    title->setMinimumWidth(0);
    // The stretch gives the title all spare width and so holds the pin at the far edge of the
    // header.
    header_row->addWidget(title, 1);
    // The muted icon set here is only a start: the render() at the end of the constructor draws
    // the pin again from the controller's pinned flag and adds its tooltip.
    pin_ = round_button(globals, "generator-pin", "icons/pin.svg", muted, header);
    connect(pin_, &QAbstractButton::clicked, this,
            [this] { emit_event(GeneratorEvent::TogglePin); });
    header_row->addWidget(pin_);
    column->addWidget(header);

    auto* password_row = new QWidget(this);
    password_row->setMinimumHeight(44);
    auto* password_layout = new QHBoxLayout(password_row);
    password_layout->setContentsMargins(0, 0, 0, 0);
    auto* password_caption =
        styled_label(q(i18n::translate("fields.password")), muted, 14, 400, password_row);
    password_caption->setFixedWidth(116);
    password_layout->addWidget(password_caption);
    password_ = new PasswordText(password_row);
    password_layout->addWidget(password_, 1, Qt::AlignVCenter);
    // Left without text or colour, since render() fills it with either the strength or the copied
    // notice.
    status_ = new QLabel(password_row);
    status_->setObjectName(QStringLiteral("generator-status"));
    password_layout->addWidget(status_);
    column->addWidget(password_row);

    auto* options_row = new QWidget(this);
    auto* options_layout = new QHBoxLayout(options_row);
    options_layout->setContentsMargins(0, 0, 0, 0);
    auto* options_caption =
        styled_label(q(i18n::translate("form.options")), muted, 14, 400, options_row);
    options_caption->setFixedWidth(116);
    options_layout->addWidget(options_caption, 0, Qt::AlignTop);
    // The panel works on the controller's own panel state and gets the controller as the owner of
    // the recipe. The view's members are destroyed before the QWidget base deletes its children,
    // so the controller is already gone when the panel's destructor runs.
    panel_ = new GeneratorPanel(globals, controller_->panel, *controller_, options_row);
    options_layout->addWidget(panel_, 1);
    column->addWidget(options_row, 1);

    auto* footer = new QWidget(this);
    footer->setFixedHeight(96);
    auto* footer_row = new QHBoxLayout(footer);
    footer_row->setContentsMargins(0, 0, 0, 0);
    footer_row->setSpacing(8);
    footer_row->addStretch(1);
    auto* copy = footer_button("generator-copy", q(i18n::translate("generator.copy")),
                               ::vorlamen::generator::CopyPassword{});
    connect(copy, &QAbstractButton::clicked, this, [this] { emit_event(GeneratorEvent::Copy); });
    // Kept as a member, unlike the copy and save buttons, because render() enables, disables and
    // dims it as the recipe changes.
    another_ = footer_button("generator-another", q(i18n::translate("generator.regenerate")),
                             ::vorlamen::generator::Another{});
    // No event goes to the owner for this button. The view redraws when the controller calls
    // on_change.
    connect(another_, &QAbstractButton::clicked, this,
            [this] { controller_->regenerate_password(); });
    auto* save = footer_button("generator-save", q(i18n::translate("generator.saveAsLogin")),
                               ::vorlamen::generator::SaveAsLogin{});
    connect(save, &QAbstractButton::clicked, this,
            [this] { emit_event(GeneratorEvent::SaveAsLogin); });
    // footer_button() makes the buttons children of the view itself; here they move into the
    // footer. The list's order is their order on screen, after the stretch that pushes them to the
    // end of the row.
    for (QWidget* button : {static_cast<QWidget*>(copy), static_cast<QWidget*>(another_),
                            static_cast<QWidget*>(save)}) {
        button->setParent(footer);
        footer_row->addWidget(button);
    }
    column->addWidget(footer);

    // Each slider move of the user's is an edit of the panel.
    controller_->panel.length_slider.set_on_change(
        [this](double value) { on_length_slider(controller_->panel, value, *controller_); });
    // render() uses the password, status, pin, regenerate button and panel pointers without null
    // checks, so nothing may trigger it before all of them are created.
    controller_->on_change = [this] { render(); };
    install_actions();
    render();
}

// Builds a button from two labels, the caption and its key hint, named id + "-label" and id +
// "-keys". render() finds those of "generator-another" by these names to recolour them.
design::kit::Button* GeneratorView::footer_button(const char* id, const QString& label,
                                                  const framework::Action& action) {
    const framework::AppGlobals& globals = context_.globals();
    auto* button = new design::kit::Button(this);
    button->setObjectName(QString::fromLatin1(id));
    button->setFixedHeight(36);
    button->set_radius(18);
    const QColor muted = design::kit::kit_color(globals, "muted.background");
    const QColor border = design::kit::kit_color(globals, "border");
    const QColor foreground = design::kit::kit_color(globals, "foreground");
    const QColor disabled = design::palette::palette(globals).disabled_foreground;
    button->set_colors({muted, border, border, foreground, Qt::transparent},
                       {muted, muted, muted, disabled, Qt::transparent});
    auto* text = new QLabel(label, button);
    text->setObjectName(QString::fromLatin1(id) + QStringLiteral("-label"));
    text->setStyleSheet(QStringLiteral("font-family: Rubik; font-size: 14px; font-weight: 500;"));
    button->row()->addWidget(text);
    // The hint is read from the keymap once, when the button is made, so a view that already
    // exists keeps the keys it was built with.
    const QStringList keys = key_hint(context_.keymap(), action, "Generator");
    auto* hint = new QLabel(keys.join(QLatin1Char(' ')), button);
    hint->setObjectName(QString::fromLatin1(id) + QStringLiteral("-keys"));
    hint->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600;")
                            .arg(css(design::palette::palette(globals).subtle_foreground)));
    button->row()->addWidget(hint);
    return button;
}

// Registers the keyboard's way to the same results as the buttons, plus moving between fields,
// which has no button. The handlers capture `this` and are registered on this widget.
void GeneratorView::install_actions() {
    framework::KeyDispatcher& keys = context_.keys();
    // The action type appears in no parameter and cannot be deduced, so the calls below spell out
    // operator() to name it. The inner lambda copies `event` because it is stored and runs long
    // after this parameter is gone.
    const auto emit_on = [&]<class A>(GeneratorEvent event) {
        keys.on_action<A>(this, [this, event](const A&) {
            emit_event(event);
            return framework::Handling::Handled;
        });
    };
    emit_on.template operator()<::vorlamen::generator::CopyPassword>(GeneratorEvent::Copy);
    emit_on.template operator()<::vorlamen::generator::SaveAsLogin>(GeneratorEvent::SaveAsLogin);
    emit_on.template operator()<::vorlamen::generator::TogglePin>(GeneratorEvent::TogglePin);
    // Dismiss belongs to the command window's actions; within the generator it raises the same
    // Close as the back button.
    emit_on.template operator()<::vorlamen::command_window::Dismiss>(GeneratorEvent::Close);
    keys.on_action<::vorlamen::generator::Another>(this,
                                                   [this](const ::vorlamen::generator::Another&) {
                                                       controller_->regenerate_password();
                                                       return framework::Handling::Handled;
                                                   });
    keys.on_action<::vorlamen::generator::NextField>(
        this, [this](const ::vorlamen::generator::NextField&) {
            move_focus(+1);
            return framework::Handling::Handled;
        });
    keys.on_action<::vorlamen::generator::PreviousField>(
        this, [this](const ::vorlamen::generator::PreviousField&) {
            move_focus(-1);
            return framework::Handling::Handled;
        });
}

// The callback may be empty, in which case events are dropped; calling an empty std::function
// would throw.
void GeneratorView::emit_event(GeneratorEvent event) {
    if (on_event_) {
        on_event_(event);
    }
}

// Moves the focus through the panel's chain and wraps at both ends. With five widgets, a step
// forward from index 4 gives (4 + 1) % 5 = 0, and a step back from index 0 gives (0 + 4) % 5 = 4.
void GeneratorView::move_focus(int step) {
    const std::vector<QWidget*> chain = panel_->focus_chain();
    if (chain.empty()) {
        return;
    }
    // Starting from the last index makes a forward step land on the first widget when the focus is
    // outside the chain, for instance on the view itself.
    std::size_t at = chain.size() - 1;
    const QWidget* focused = window()->focusWidget();
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (chain[i] == focused) {
            at = i;
        }
    }
    // Stepping back adds size - 1 instead of subtracting 1, because the unsigned index would wrap
    // below zero at the first widget.
    const std::size_t next =
        step > 0 ? (at + 1) % chain.size() : (at + chain.size() - 1) % chain.size();
    // The reason tells the widget that the focus came by keyboard order; a QLineEdit, for one,
    // selects its text on either of these.
    chain[next]->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

// A click on the pin only emits TogglePin. The flag, icon and tooltip change when the owner
// answers with this call, which redraws directly instead of waiting for on_change.
void GeneratorView::set_pinned(bool pinned) {
    controller_->pinned = pinned;
    render();
}

void GeneratorView::focus_slider() {
    panel_->slider()->setFocus();
}

// Reads back the property that render() stores beside the style sheet, which saves parsing the
// colour out of the sheet's text. The constructor renders once, so the property is set from the
// start.
QColor GeneratorView::status_colour() const {
    return status_->property("status_colour").value<QColor>();
}

void GeneratorView::render() {
    const framework::AppGlobals& globals = context_.globals();
    const design::palette::Palette& palette = design::palette::palette(globals);
    // Hands over the address of the controller's password, not a copy, so the text stays in that
    // one buffer. The call is repeated on each render because the characters behind the same
    // address may have changed, and the colours with them.
    password_->set_password(
        &controller_->password(),
        PasswordColours{design::kit::kit_color(globals, "foreground"), palette.key, palette.error});
    QColor colour;
    // The copied notice takes the place of the strength, and the strength comes back with the
    // first render after the controller clears `copied`.
    if (controller_->copied) {
        colour = palette.key_mark;
        status_->setText(q(i18n::translate("item.copied")));
        status_->setStyleSheet(
            QStringLiteral("color: %1; font-size: 14px; font-weight: 500;").arg(css(colour)));
    } else {
        const StrengthLabel label = strength_label(level_number(controller_->level));
        colour = design::kit::kit_color(globals, label.colour_key);
        status_->setText(q(label.text));
        status_->setStyleSheet(
            QStringLiteral("color: %1; font-size: 14px; font-weight: 400;").arg(css(colour)));
    }
    status_->setProperty("status_colour", colour);
    pin_->setToolTip(q(i18n::translate(controller_->pinned ? i18n::TextKey("details.unpin")
                                                           : i18n::TextKey("details.pin"))));
    if (auto* icon = pin_->findChild<QLabel*>(QStringLiteral("generator-pin-icon"))) {
        icon->setPixmap(
            controller_->pinned
                ? design::icon_pixmap("icons/pin-filled.svg", QSize(18, 18), palette.key_mark, 1.0)
                : design::icon_pixmap("icons/pin.svg", QSize(18, 18),
                                      design::kit::kit_color(globals, "muted.foreground"), 1.0));
    }
    // Pinned, the hover background stays.
    const QColor hover = design::kit::kit_color(globals, "muted.background");
    // With the resting colour equal to the hover colour, a pinned button looks the same whether or
    // not the pointer is over it.
    const QColor rest = controller_->pinned ? hover : QColor(Qt::transparent);
    pin_->set_colors({rest, hover, hover, palette.key_mark, Qt::transparent},
                     {rest, rest, rest, palette.key_mark, Qt::transparent});
    // Follows the recipe, not the password: once the exclusions leave no class with a usable
    // character, there is nothing to draw a new password from.
    const bool can = can_generate(controller_->panel.recipe);
    another_->setEnabled(can);
    // The label and its keys dim with the button.
    const QColor label_colour =
        can ? design::kit::kit_color(globals, "foreground") : palette.disabled_foreground;
    const QColor keys_colour = can ? palette.subtle_foreground : palette.disabled_foreground;
    if (auto* label = another_->findChild<QLabel*>(QStringLiteral("generator-another-label"))) {
        // setStyleSheet() replaces the whole sheet, so the font from footer_button() is repeated
        // here, and a change to it belongs in both places. The same holds for the keys' sheet
        // below.
        label->setStyleSheet(
            QStringLiteral("color: %1; font-family: Rubik; font-size: 14px; font-weight: 500;")
                .arg(css(label_colour)));
    }
    if (auto* keys = another_->findChild<QLabel*>(QStringLiteral("generator-another-keys"))) {
        keys->setStyleSheet(
            QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(css(keys_colour)));
    }
    panel_->render();
}

// The page holds the view in a QPointer, which turns null if the view's Qt parent deletes it
// first; the check covers a focus request that comes after that.
void GeneratorPage::focus() {
    if (view_ != nullptr) {
        view_->focus_slider();
    }
}

}  // namespace vorlamen::command::generator
