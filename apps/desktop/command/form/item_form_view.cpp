#include "command/form/item_form_view.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QVBoxLayout>

#include "account/place_lookup.h"
#include "command/form/address_suggestions.h"
#include "command/form/country_picker.h"
#include "command/form/email_list.h"
#include "command/form/form_confirmation_view.h"
#include "command/form/form_frame_view.h"
#include "command/form/form_menu_view.h"
#include "command/form/form_rows_view.h"
#include "command/form/model/email_suggestions.h"
#include "command/form/model/places_token.h"
#include "command/form/model/typed_replacement.h"
#include "command/form/password_target.h"
#include "command/form/save_in_button.h"
#include "command/form/site_icon_lookup.h"
#include "command/form/suggestion_lists.h"
#include "command/form/tag_popover.h"
#include "command/form/typed_input.h"
#include "command/generator/generator_panel.h"
#include "command/list_scrollbar.h"
#include "design/element_id.h"
#include "design/icon_pixmap.h"
#include "design/kit/text_input.h"
#include "design/kit/theme_set.h"
#include "design/layout_roles.h"
#include "framework/app_context.h"
#include "framework/key_context.h"
#include "shell/actions/actions.h"
#include "shell/i18n/translate.h"

namespace vorlamen::command::form {

using vault::FieldId;

namespace {

// The bar's track stops this many rem short of the rows' top and bottom edges.
constexpr double form_scrollbar_inset = 0.25;

QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The text of an edit as the form stores it; the UTF-8 copy is wiped.
template <class F>
void with_utf8(const QString& text, F use) {
    QByteArray bytes = text.toUtf8();
    use(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    bytes.fill('\0');
}

// The hooks that make the lists under inputs, in the order of `list_layers_`.
constexpr std::array<decltype(&ItemFormHooks::email_list), 3> list_hooks{
    &ItemFormHooks::email_list, &ItemFormHooks::address_list, &ItemFormHooks::country_list};

// A list of `list_height` opening under `under` (a box in the rows) where it has no room under
// it (nor above it, when it `may_go_above`) scrolls the rows until it fits under it, as far as
// the box stays in the rows' view.
void scroll_list_into_view(QScrollArea& rows, const QWidget& view, const QWidget& under,
                           int list_height, bool may_go_above) {
    const QPoint at = under.mapTo(&view, QPoint(0, 0));
    const int rows_bottom = rows.geometry().bottom();
    const int short_by = at.y() + under.height() + 4 + list_height - rows_bottom;
    if (short_by <= 0 || (may_go_above && at.y() - 4 - list_height >= 0)) {
        return;
    }
    const int room = at.y() - rows.geometry().top();
    QScrollBar* bar = rows.verticalScrollBar();
    bar->setValue(std::min(bar->maximum(), bar->value() + std::min(short_by, room)));
}

// A line edit given its text puts the cursor at the end, so a text longer than its box shows
// its end; one the user is not in shows its start.
void show_start(QLineEdit& line) {
    if (!line.hasFocus()) {
        line.setCursorPosition(0);
    }
}

QString text_of(QWidget* widget) {
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        return line->text();
    }
    if (auto* notes = qobject_cast<QPlainTextEdit*>(widget)) {
        return notes->toPlainText();
    }
    return {};
}

}  // namespace

// The options panel's owner: the panel edits the form's own panel state, and each real change
// of the recipe regenerates the password.
class ItemFormView::PanelOwner final : public generator::RecipeOwner {
  public:
    explicit PanelOwner(ItemFormView& view) : view_(view), target_(view.form_) {}

    void set_recipe(vault::PasswordRecipe recipe) override {
        if (!generator::set_form_recipe(target_, std::move(recipe))) {
            return;
        }
        // Also when no class can supply a character and nothing was generated.
        view_.redraw_generator();
    }

    QPointer<generator::GeneratorPanel> panel;

  private:
    ItemFormView& view_;
    FormPasswordTarget target_;
};

// The phone input's country list: a child layer of the view under the phone's box.
class ItemFormView::PhonePort final : public PhoneCountryForm {
  public:
    explicit PhonePort(ItemFormView& view) : view_(view) {}

    std::optional<CountryPicker>& country_picker() override { return picker_; }
    std::string& phone_region() override { return view_.form_.phone_region; }
    std::optional<vault::SecretString> phone_text() const override {
        const auto found = view_.form_.inputs.find(FieldId::Phone);
        if (found == view_.form_.inputs.end()) {
            return std::nullopt;
        }
        return vault::SecretString(found->second.text.view());
    }
    void set_phone_text(std::string_view text) override {
        view_.set_input_text(InputKey::field(FieldId::Phone), text);
    }
    void focus_phone() override {
        if (QWidget* phone = view_.input_widget(InputKey::field(FieldId::Phone))) {
            phone->setFocus(Qt::OtherFocusReason);
        }
    }
    QLineEdit* show_picker_panel() override {
        panel_ = new CountryPickerPanel(view_.context_, &view_);
        panel_->setObjectName(QStringLiteral("phone-countries-panel"));
        design::mark_overlay(*panel_);
        QObject::connect(panel_, &CountryPickerPanel::row_clicked, &view_,
                         [this](std::size_t index) { choose_phone_country(*this, index); });
        place();
        panel_->show();
        panel_->raise();
        return panel_->search();
    }
    void hide_picker_panel() override {
        if (panel_) {
            panel_->hide();
            panel_->deleteLater();
            panel_ = nullptr;
        }
    }
    void render() override { view_.render(); }

    // Brings the open list in line with the search and puts it under the phone's box.
    void refresh() {
        if (!picker_ || !panel_) {
            return;
        }
        panel_->refresh(picker_rows(*picker_), picker_->highlighted, view_.form_.phone_region);
        place();
    }
    [[nodiscard]] QWidget* panel() const { return panel_; }

  private:
    void place() {
        QWidget* phone = view_.input_widget(InputKey::field(FieldId::Phone));
        if (!panel_ || phone == nullptr || phone->parentWidget() == nullptr) {
            return;
        }
        QWidget* box = phone->parentWidget();
        panel_->setFixedWidth(std::max(box->width(), 280));
        panel_->adjustSize();
        scroll_list_into_view(*view_.rows_scroll_, view_, *box, panel_->height(), false);
        panel_->move(box->mapTo(&view_, QPoint(0, box->height() + 4)));
        panel_->raise();
    }

    ItemFormView& view_;
    std::optional<CountryPicker> picker_;
    QPointer<CountryPickerPanel> panel_;
};

// The user name's and the e-mail's list of addresses used elsewhere in the vault.
class ItemFormView::EmailPort final : public EmailFields {
  public:
    explicit EmailPort(ItemFormView& view) : state(view.form_.emails), view_(view) {}

    std::optional<FieldId> focused_email_field() const override {
        const std::optional<FormFocus> focused = view_.focused_entry();
        for (const FieldId id : {FieldId::Username, FieldId::Email}) {
            if (focused == FormFocus::input(InputKey::field(id))) {
                return id;
            }
        }
        return std::nullopt;
    }
    std::optional<std::string_view> text(FieldId field) const override {
        const auto found = view_.form_.inputs.find(field);
        if (found == view_.form_.inputs.end()) {
            return std::nullopt;
        }
        return found->second.text.view();
    }
    void set_text(FieldId field, std::string_view text) override {
        view_.set_input_text(InputKey::field(field), text);
    }
    void field_changed(FieldId field) override { view_.form_.invalid.erase(field); }
    void clear_invalid(FieldId field) override { view_.form_.invalid.erase(field); }
    const KnownEmails& known_emails() const override {
        // Lower-cased once per list the form is given.
        if (!known_ || known_for_ != view_.form_.suggestions.get()) {
            const auto listed = view_.form_.known_emails();
            known_.emplace(std::vector<KnownEmail>(listed.begin(), listed.end()));
            known_for_ = view_.form_.suggestions.get();
        }
        return *known_;
    }
    void render() override { view_.render(); }
    // Another form's addresses are lower-cased again when first asked for.
    void forget_known() {
        known_.reset();
        known_for_ = nullptr;
    }

    // Shows the list under the focused field while it has addresses to offer.
    void refresh() {
        if (!list_) {
            return;
        }
        const std::optional<FieldId> field = focused_email_field();
        const std::vector<std::size_t> matches =
            field ? email_matches(state, *this, *field) : std::vector<std::size_t>{};
        if (matches.empty()) {
            list_->hide();
            return;
        }
        std::vector<EmailSuggestionEntry> entries;
        for (const std::size_t at : matches) {
            const KnownEmail& known = known_emails().entries()[at];
            entries.push_back({qtext(known.address.view()), known.uses});
        }
        list_->refresh(entries, state.open ? std::optional(state.choice) : std::nullopt);
        list_->adjustSize();
        list_->show();
        list_->raise();
    }
    QWidget* make_list(QWidget* parent) {
        list_ = new EmailSuggestionList(view_.context_, parent);
        QObject::connect(list_, &EmailSuggestionList::picked, &view_, [this](std::size_t index) {
            pick_email_suggestion(state, *this, index);
            view_.render();
        });
        list_->hide();
        return list_;
    }

    EmailSuggestionState& state;

  private:
    ItemFormView& view_;
    mutable std::optional<KnownEmails> known_;
    mutable const FormSuggestions* known_for_ = nullptr;
    QPointer<EmailSuggestionList> list_;
};

// Address line 1's list of places: the lookup while the user types, the pick and the fill.
class ItemFormView::AddressPort final : public AddressRows {
  public:
    explicit AddressPort(ItemFormView& view) : state(view.form_.places), view_(view) {}

    std::optional<std::string_view> text(FieldId field) const override {
        const auto found = view_.form_.inputs.find(field);
        if (found == view_.form_.inputs.end()) {
            return std::nullopt;
        }
        return found->second.text.view();
    }
    void set_text(FieldId field, std::string_view text) override {
        view_.set_input_text(InputKey::field(field), text);
    }
    std::string_view places_session() const override { return view_.form_.places_session; }
    void renew_places_session() override { view_.form_.places_session = places_token_or_empty(); }
    void render() override { view_.render(); }
    QObject* owner() override { return &view_; }

    [[nodiscard]] AddressLookupServices services() {
        const Places* places = view_.context_.globals().find<Places>();
        return {view_.context_.scheduler(), places != nullptr ? places->lookup.get() : nullptr};
    }
    // Shows the list under line 1 while it has suggestions and line 1 has the focus.
    void refresh() {
        if (!list_) {
            return;
        }
        const bool focused =
            view_.focused_entry() == FormFocus::input(InputKey::field(FieldId::AddressLine1));
        if (!focused || state.suggestions.empty()) {
            list_->hide();
            return;
        }
        std::vector<AddressSuggestionEntry> entries;
        for (const AddressSuggestion& suggestion : state.suggestions) {
            entries.push_back({qtext(suggestion.main.view()), qtext(suggestion.secondary.view())});
        }
        list_->refresh(std::move(entries), state.choice);
        list_->adjustSize();
        list_->show();
        list_->raise();
    }
    QWidget* make_list(QWidget* parent) {
        list_ = new AddressSuggestionList(view_.context_, parent);
        QObject::connect(list_, &AddressSuggestionList::picked, &view_, [this](std::size_t index) {
            pick_address_suggestion(state, *this, services(), index);
            view_.render();
        });
        list_->hide();
        return list_;
    }

    AddressSuggestionState& state;

  private:
    ItemFormView& view_;
    QPointer<AddressSuggestionList> list_;
};

ItemFormView::ItemFormView(framework::AppContext& context, ItemForm form, QWidget* parent)
    : QWidget(parent), context_(context), form_(std::move(form)) {
    setObjectName(QStringLiteral("item-form"));
    framework::set_key_context(this, "ItemForm");
    // The form takes the focus only when told to: a click on a chip, a button or a list row
    // must not take it from the input it serves (an open list would close before its pick).
    setFocusPolicy(Qt::NoFocus);
    stash_ = new QWidget(this);
    stash_->hide();
    panel_owner_ = std::make_unique<PanelOwner>(*this);
    password_target_ = std::make_unique<FormPasswordTarget>(form_, [this] { redraw_generator(); });
    phone_port_ = std::make_unique<PhonePort>(*this);
    email_port_ = std::make_unique<EmailPort>(*this);
    address_port_ = std::make_unique<AddressPort>(*this);
    for (std::size_t i = 0; i < list_hooks.size(); ++i) {
        list_layers_[i].own = form_.hooks.*(list_hooks[i]) != nullptr;
    }
    own_save_in_ = form_.hooks.save_in_control != nullptr;
    install_view_hooks();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_ = new FormHeader(*this, this);
    layout->addWidget(header_);
    rows_scroll_ = new QScrollArea(this);
    rows_scroll_->setObjectName(QStringLiteral("form-rows"));
    rows_scroll_->setWidgetResizable(true);
    rows_scroll_->setFrameShape(QFrame::NoFrame);
    rows_scroll_->setFocusPolicy(Qt::NoFocus);
    rows_scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows_ = new FormRowsView(*this);
    rows_scroll_->setWidget(rows_);
    layout->addWidget(rows_scroll_, 1);
    // The command window's own bar over the rows, as over its list, in place of the area's.
    rows_scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_scrollbar(*rows_scroll_->verticalScrollBar(), *rows_scroll_, form_scrollbar_inset,
                   form_scrollbar_inset, 0)
        ->setObjectName(QStringLiteral("form-scrollbar"));
    footer_ = new FormFooter(*this, this);
    layout->addWidget(footer_);
    popover_ = new TagPopover(*this, this);

    connect(
        qApp, &QApplication::focusChanged, this,
        [this](QWidget* old_widget, QWidget* new_widget) { focus_moved(old_widget, new_widget); });
    connect(rows_scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { popover_->show_for(rows_->tag_pill()); });
    install_actions();
    render();
}

void ItemFormView::install_view_hooks() {
    if (!form_.hooks.address_list) {
        form_.hooks.address_list = [this](ItemForm&, QWidget* parent) {
            return address_port_->make_list(parent);
        };
    }
    if (!form_.hooks.email_list) {
        form_.hooks.email_list = [this](ItemForm&, QWidget* parent) {
            return email_port_->make_list(parent);
        };
    }
    if (!form_.hooks.bulk_subtitle) {
        form_.hooks.bulk_subtitle = [this](ItemForm& shown, QWidget* parent) -> QWidget* {
            if (!shown.bulk) {
                return nullptr;
            }
            auto* count = new QLabel(parent);
            count->setObjectName(QStringLiteral("bulk-count"));
            count->setTextFormat(Qt::PlainText);
            QFont font(QStringLiteral("Rubik"));
            font.setPixelSize(14);
            count->setFont(font);
            QPalette muted = count->palette();
            muted.setColor(QPalette::WindowText,
                           design::kit::kit_color(context_.globals(), "muted.foreground"));
            count->setPalette(muted);
            count->setText(QString::fromStdString(i18n::translate(
                "bulk.itemCount", {{"count", std::to_string(shown.bulk->items.size())}})));
            return count;
        };
    }
    if (!form_.hooks.bulk_badge) {
        form_.hooks.bulk_badge = [this](ItemForm&, QWidget* parent) -> QWidget* {
            // 2.25 rem with 0.5 rem corners holding the 1.25 rem layers icon.
            auto* badge = new QWidget(parent);
            badge->setObjectName(QStringLiteral("bulk-badge"));
            badge->setFixedSize(36, 36);
            badge->setAttribute(Qt::WA_StyledBackground);
            badge->setStyleSheet(
                QStringLiteral("#bulk-badge { background: %1; border-radius: 8px; }")
                    .arg(design::kit::kit_color(context_.globals(), "muted.background")
                             .name(QColor::HexArgb)));
            auto* icon =
                new design::IconView("icons/layers.svg", 20,
                                     design::kit::kit_color(context_.globals(), "muted.foreground"),
                                     design::IconView::Look::Tinted, badge);
            icon->move(8, 8);
            return badge;
        };
    }
    if (!form_.hooks.lookup_site_icon) {
        form_.hooks.lookup_site_icon = [this](ItemForm&, const std::string& site) {
            site_picture_ = QImage();
            return lookup_form_site_icon(site, QPointer<ItemFormView>(this), context_);
        };
    }
    if (!form_.hooks.confirmation_layer) {
        form_.hooks.confirmation_layer = [this](ItemForm& shown, QWidget* parent) -> QWidget* {
            return new FormConfirmationView(
                context_, parent,
                [this] {
                    form_.keep_editing();
                    render();
                },
                [this] {
                    form_.accept_confirmation();
                    render();
                },
                shown.confirmation ? shown.confirmation->tag : FormConfirmation::Discard);
        };
    }
    if (!form_.hooks.open_menu) {
        form_.hooks.open_menu = [this](ItemForm& shown, std::uint8_t page, bool from_keyboard) {
            if (page > static_cast<std::uint8_t>(FormMenuPage::SaveIn)) {
                return false;
            }
            return shown.open_menu(static_cast<FormMenuPage>(page), from_keyboard, focused_entry());
        };
    }
    if (!form_.hooks.menu_layer) {
        form_.hooks.menu_layer = [this](ItemForm&, QWidget* parent) -> QWidget* {
            return new FormMenuView(*this, parent);
        };
    }
    if (!form_.hooks.save_in_control) {
        form_.hooks.save_in_control = [this](ItemForm&, QWidget* parent) -> QWidget* {
            auto* button = new SaveInButton(*this, parent);
            save_in_button_ = button;
            return button;
        };
    }
    if (!form_.hooks.dismiss_rest) {
        form_.hooks.dismiss_rest = [this](ItemForm&) { return dismiss_lists(); };
    }
    if (!form_.hooks.toggle_country_picker) {
        form_.hooks.toggle_country_picker = [this](ItemForm&) {
            toggle_country_picker(*phone_port_);
        };
    }
}

ItemFormView::~ItemFormView() {
    // Nothing redraws while the widgets go; the panel owner outlives the panel widget.
    rendering_ = true;
    disconnect(qApp, nullptr, this, nullptr);
    discard_country_picker(*phone_port_);
    // The lookup's call stops before what it would write into goes.
    address_port_->state.lookup = framework::ForegroundTask();
    delete rows_scroll_;
    rows_scroll_ = nullptr;
}

void ItemFormView::show_form(ItemForm form) {
    // Nothing redraws, and no focus event reaches either form, while the old one goes.
    rendering_ = true;
    if (isAncestorOf(QApplication::focusWidget())) {
        setFocus(Qt::OtherFocusReason);
    }
    discard_country_picker(*phone_port_);
    address_port_->state.lookup = framework::ForegroundTask();
    delete menu_layer_.data();
    delete confirmation_layer_.data();
    // A list made by a form's own hook goes with that form; the view's own lists serve the next.
    for (std::size_t i = 0; i < list_hooks.size(); ++i) {
        ListLayer& layer = list_layers_[i];
        const bool own = form.hooks.*(list_hooks[i]) != nullptr;
        if (layer.own || own) {
            delete layer.widget.data();
            layer = ListLayer{};
        }
        layer.own = own;
    }
    // A save-in control made by a form's own hook goes with that form too.
    const bool own_save_in = form.hooks.save_in_control != nullptr;
    header_->forget_form(own_save_in || own_save_in_);
    own_save_in_ = own_save_in;
    if (form.kind != form_.kind) {
        rows_->drop_rows();
    }
    form_ = std::move(form);
    email_port_->forget_known();
    site_picture_ = QImage();
    // No undo step of the form that went survives; the texts are written by the redraw.
    writing_ = true;
    for (const auto& [key, widget] : widgets_) {
        if (auto* line = qobject_cast<QLineEdit*>(widget);
            line != nullptr && (line->isUndoAvailable() || line->isRedoAvailable())) {
            // A line edit forgets its steps only when its text is set.
            const QSignalBlocker quiet(line);
            line->setText(QString());
        } else if (auto* notes = qobject_cast<QPlainTextEdit*>(widget)) {
            notes->document()->clearUndoRedoStacks();
        }
    }
    writing_ = false;
    install_view_hooks();
    shown_generation_ = form_.inputs_generation;
    rendering_ = false;
    if (panel_owner_->panel) {
        panel_owner_->panel->render();
    }
    render();
    rows_scroll_->verticalScrollBar()->setValue(0);
}

QWidget* ItemFormView::input_widget(InputKey key) const {
    const auto found = widgets_.find(key);
    return found != widgets_.end() ? found->second : nullptr;
}

std::optional<FormFocus> ItemFormView::focused_entry() const {
    const QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr) {
        return std::nullopt;
    }
    for (const auto& [key, widget] : widgets_) {
        if (widget == focused) {
            return FormFocus::input(key);
        }
    }
    if (focused->objectName() == QStringLiteral("generator-options")) {
        return FormFocus::of(FormFocus::Target::OptionsButton);
    }
    if (const std::vector<QWidget*> controls = panel_controls(); !controls.empty()) {
        for (std::size_t i = 0; i < controls.size(); ++i) {
            if (controls[i] == focused) {
                return FormFocus{FormFocus::Target::PanelControl, {}, static_cast<std::uint8_t>(i)};
            }
        }
    }
    if (focused == this) {
        return FormFocus::of(FormFocus::Target::Form);
    }
    return std::nullopt;
}

QWidget* ItemFormView::make_input(InputKey key) {
    QWidget* made = nullptr;
    if (key == form_.notes_input.key) {
        auto* notes = new QPlainTextEdit(stash_);
        notes->setObjectName(QStringLiteral("notes"));
        notes->setTabChangesFocus(true);
        notes->setFrameShape(QFrame::NoFrame);
        notes->setStyleSheet(QStringLiteral("background: transparent;"));
        QFont font(QStringLiteral("Rubik"));
        font.setPixelSize(14);
        notes->setFont(font);
        connect(notes, &QPlainTextEdit::textChanged, this, [this, key] {
            if (!writing_) {
                on_input_event(key, InputEvent::Change);
            }
        });
        made = notes;
    } else {
        auto* edit = new design::kit::TextInput(stash_);
        edit->setObjectName(key == InputKey::title() ? QStringLiteral("title")
                                                     : design::element_id("input", key.value));
        edit->setFrame(false);
        edit->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        QFont font(QStringLiteral("Rubik"));
        font.setPixelSize(14);
        edit->setFont(font);
        connect(edit, &QLineEdit::textEdited, this,
                [this, key] { on_input_event(key, InputEvent::Change); });

        made = edit;
    }
    made->setProperty("form-input", true);
    widgets_[key] = made;
    ++inputs_made_;
    return made;
}

QWidget* ItemFormView::place_input(InputKey key, QWidget* parent) {
    QWidget* widget = input_widget(key);
    if (widget == nullptr) {
        widget = make_input(key);
    }
    if (widget->parentWidget() != parent) {
        widget->setParent(parent);
    }
    widget->show();
    return widget;
}

generator::GeneratedPasswordTarget& ItemFormView::password_target() noexcept {
    return *password_target_;
}

void ItemFormView::redraw_generator() {
    if (panel_owner_->panel) {
        panel_owner_->panel->render();
    }
    render();
}

QWidget* ItemFormView::generator_panel(QWidget* parent) {
    auto* panel =
        new generator::GeneratorPanel(context_.globals(), form_.generator, *panel_owner_, parent);
    panel->setObjectName(QStringLiteral("generator-panel"));
    panel_owner_->panel = panel;
    panel->render();
    return panel;
}

bool ItemFormView::set_input_text(InputKey key, std::string_view text) {
    FormInput* input = form_.input(key);
    if (input == nullptr) {
        return false;
    }
    input->text = vault::SecretString(text);
    auto* line = qobject_cast<QLineEdit*>(input_widget(key));
    if (line == nullptr) {
        return true;
    }
    const QString shown = qtext(text);
    const QSignalBlocker quiet(line);
    line->setText(shown);
    show_start(*line);
    // A line edit keeps at most `maxLength` UTF-16 units: the form holds what it shows.
    if (line->text().size() != shown.size()) {
        with_utf8(line->text(),
                  [&](std::string_view kept) { input->text = vault::SecretString(kept); });
    }
    return true;
}

void ItemFormView::on_input_event(InputKey key, InputEvent event) {
    // Enter is the submit action's; nothing here, not even a redraw.
    if (event == InputEvent::Enter) {
        return;
    }
    QWidget* widget = input_widget(key);
    const bool field = key.role() == InputRole::Field;
    switch (event) {
        case InputEvent::Change:
            if (widget == nullptr) {
                return;
            }
            if (field && key.field_id() != FieldId::Notes) {
                if (auto* line = qobject_cast<QLineEdit*>(widget)) {
                    const std::string card(form_.input_text(FieldId::CardNumber));
                    if (std::optional<std::string> region =
                            reshape_typed_input(*line, key.field_id(), form_.phone_region, card)) {
                        form_.phone_region = std::move(*region);
                    }
                }
            }
            with_utf8(text_of(widget),
                      [&](std::string_view text) { form_.store_typed_text(key, text); });
            if (field) {
                const FieldId id = key.field_id();
                form_.field_changed(id);
                email_field_edited(form_.emails, *email_port_, id);
                // Only the user's own edits of line 1 look places up.
                if (id == FieldId::AddressLine1) {
                    on_address_line_edited(form_.places, *address_port_, address_port_->services(),
                                           form_.input_text(FieldId::AddressLine1));
                }
            } else if (key.role() == InputRole::Tag) {
                form_.tag_text_changed();
            }
            break;
        case InputEvent::Focus:
            if (field) {
                form_.field_focused(key.field_id());
                if (key == InputKey::field(FieldId::Username) ||
                    key == InputKey::field(FieldId::Email)) {
                    email_field_focused(form_.emails);
                }
            }
            break;
        case InputEvent::Blur:
            if (field) {
                form_.field_left(key.field_id());
            } else if (key.role() == InputRole::Tag) {
                form_.commit_tag_input();
            }
            break;
        case InputEvent::Enter:
            break;
    }
    render();
}

void ItemFormView::focus_moved(QWidget* old_widget, QWidget* new_widget) {
    if (rendering_) {
        return;
    }
    const bool mine = (old_widget != nullptr && isAncestorOf(old_widget)) ||
                      (new_widget != nullptr && isAncestorOf(new_widget));
    if (!mine) {
        return;
    }
    // A click elsewhere in the body drops the passkey question.
    if (form_.passkey_question && new_widget != nullptr &&
        !new_widget->objectName().startsWith(QStringLiteral("confirm-remove-passkey")) &&
        !new_widget->objectName().startsWith(QStringLiteral("keep-passkey"))) {
        form_.passkey_question.reset();
    }
    std::optional<InputKey> left;
    std::optional<InputKey> entered;
    for (const auto& [key, widget] : widgets_) {
        if (widget == old_widget) {
            left = key;
        }
        if (widget == new_widget) {
            entered = key;
        }
    }
    // Each event redraws; the last redraw also runs when neither is an input.
    if (left) {
        on_input_event(*left, InputEvent::Blur);
    }
    if (entered) {
        on_input_event(*entered, InputEvent::Focus);
    }
    if (!left && !entered) {
        render();
    }
}

void ItemFormView::sync_inputs() {
    // Inputs whose key is gone go with their widget.
    for (auto it = widgets_.begin(); it != widgets_.end();) {
        if (form_.input(it->first) == nullptr && it->first != form_.notes_input.key) {
            delete it->second;
            ++inputs_deleted_;
            it = widgets_.erase(it);
        } else {
            ++it;
        }
    }
    writing_ = true;
    for (const auto& [key, widget] : widgets_) {
        const FormInput* input = form_.input(key);
        if (input == nullptr) {
            continue;
        }
        const QString text = qtext(input->text.view());
        if (auto* line = qobject_cast<design::kit::TextInput*>(widget)) {
            if (line->masked() != input->masked) {
                line->set_masked(input->masked);
            }
            if (key == InputKey::title()) {
                if (shown_placeholder_ != input->placeholder) {
                    shown_placeholder_ = input->placeholder;
                    line->setPlaceholderText(qtext(input->placeholder));
                    ++placeholder_writes_;
                }
            } else if (line->placeholderText() != qtext(input->placeholder)) {
                line->setPlaceholderText(qtext(input->placeholder));
            }
            if (line->text() != text) {
                const QSignalBlocker quiet(line);
                line->setText(text);
                show_start(*line);
            }
        } else if (auto* notes = qobject_cast<QPlainTextEdit*>(widget)) {
            if (notes->toPlainText() != text) {
                notes->setPlainText(text);
            }
        }
    }
    writing_ = false;
    // Tab follows the focus order.
    QWidget* previous = nullptr;
    for (const FormFocus& entry : form_.focus_order()) {
        QWidget* next =
            entry.target == FormFocus::Target::Input ? input_widget(entry.key) : nullptr;
        if (next == nullptr || next->parentWidget() == stash_) {
            continue;
        }
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, next);
        }
        previous = next;
    }
}

void ItemFormView::sync_layers() {
    if (frame_.menu && !menu_layer_ && form_.hooks.menu_layer) {
        menu_layer_ = form_.hooks.menu_layer(form_, this);
    } else if (!frame_.menu && menu_layer_) {
        delete menu_layer_.data();
    }
    // Another question needs its own buttons.
    if (auto* shown = qobject_cast<FormConfirmationView*>(confirmation_layer_.data());
        shown != nullptr && form_.confirmation && shown->tag() != form_.confirmation->tag) {
        delete shown;
    }
    if (frame_.confirmation && !confirmation_layer_ && form_.hooks.confirmation_layer) {
        confirmation_layer_ = form_.hooks.confirmation_layer(form_, this);
    } else if (!frame_.confirmation && confirmation_layer_) {
        delete confirmation_layer_.data();
    }
    // The e-mail list under the user name or e-mail, the address list under address line 1,
    // the country list under the phone: child layers over the rows, made once and placed by
    // `place_list_layers`. Whether one shows is its filler's to say.
    for (std::size_t i = 0; i < list_hooks.size(); ++i) {
        ListLayer& layer = list_layers_[i];
        const auto& hook = form_.hooks.*(list_hooks[i]);
        if (!layer.made && hook) {
            layer.made = true;
            layer.widget = hook(form_, this);
        }
    }
    if (auto* shown = qobject_cast<FormConfirmationView*>(confirmation_layer_.data());
        shown != nullptr && form_.confirmation) {
        shown->setGeometry(rect());
        shown->show_confirmation(form_, *form_.confirmation);
    }
    if (auto* shown = qobject_cast<FormMenuView*>(menu_layer_.data())) {
        shown->refresh();
    }
    if (save_in_button_) {
        save_in_button_->refresh(form_);
    }
    // The menu, then the confirmation, above everything else.
    for (QWidget* layer : {menu_layer_.data(), confirmation_layer_.data()}) {
        if (layer != nullptr) {
            layer->raise();
        }
    }
}

void ItemFormView::place_list_layers() {
    // Each list goes under its input's box, or above it when the rows end first.
    const std::array<std::vector<FieldId>, 3> served{
        {{FieldId::Username, FieldId::Email}, {FieldId::AddressLine1}, {FieldId::Phone}}};
    const std::optional<FormFocus> focused = focused_entry();
    const int rows_bottom = rows_scroll_->geometry().bottom();
    for (std::size_t i = 0; i < served.size(); ++i) {
        QWidget* list = list_layers_[i].widget.data();
        if (list == nullptr) {
            continue;
        }
        QWidget* under = nullptr;
        for (const FieldId id : served[i]) {
            QWidget* input = input_widget(InputKey::field(id));
            if (input == nullptr || input->parentWidget() == stash_) {
                continue;
            }
            if (under == nullptr || focused == FormFocus::input(InputKey::field(id))) {
                under = input->parentWidget();
            }
        }
        if (under == nullptr) {
            continue;
        }
        if (list->isVisibleTo(this)) {
            scroll_list_into_view(*rows_scroll_, *this, *under, list->height(), true);
        }
        const QPoint top = under->mapTo(this, QPoint(0, 0));
        int y = top.y() + under->height() + 4;
        if (y + list->height() > rows_bottom && top.y() - 4 - list->height() >= 0) {
            y = top.y() - 4 - list->height();
        }
        list->setFixedWidth(under->width());
        list->move(top.x(), y);
        list->raise();
    }
    // The menu, then the confirmation, stay above the lists.
    for (QWidget* layer : {menu_layer_.data(), confirmation_layer_.data()}) {
        if (layer != nullptr) {
            layer->raise();
        }
    }
}

void ItemFormView::render() {
    if (rendering_) {
        return;
    }
    rendering_ = true;
    // Rebuilt inputs (another draft or kind) close an open country picker.
    if (form_.inputs_generation != shown_generation_) {
        shown_generation_ = form_.inputs_generation;
        discard_country_picker(*phone_port_);
    }
    frame_ = form_.render(focused_entry());
    header_->show_header(frame_.header);
    rows_->show_body(frame_.body);
    footer_->show_footer(frame_.footer);
    sync_inputs();
    popover_->show_for(rows_->tag_pill());
    sync_layers();
    phone_port_->refresh();
    email_port_->refresh();
    address_port_->refresh();
    place_list_layers();
    rendering_ = false;
    apply_pending_focus();
}

void ItemFormView::apply_pending_focus() {
    if (!form_.pending_focus || !isVisible()) {
        return;
    }
    const FormFocus target = *form_.pending_focus;
    form_.pending_focus.reset();
    QWidget* widget = nullptr;
    switch (target.target) {
        case FormFocus::Target::Input:
            widget = input_widget(target.key);
            if (target.key.role() == InputRole::Tag) {
                rows_scroll_->verticalScrollBar()->setValue(
                    rows_scroll_->verticalScrollBar()->maximum());
            }
            break;
        case FormFocus::Target::OptionsButton:
            widget = findChild<QWidget*>(QStringLiteral("generator-options"));
            break;
        case FormFocus::Target::ConfirmPasskey:
            if (form_.passkey_question) {
                widget = findChild<QWidget*>(
                    design::element_id("confirm-remove-passkey", *form_.passkey_question));
            }
            break;
        case FormFocus::Target::Form:
            widget = this;
            break;
        case FormFocus::Target::Confirmation:
            if (auto* shown = qobject_cast<FormConfirmationView*>(confirmation_layer_.data())) {
                widget = shown->focus_handle();
            }
            break;
        case FormFocus::Target::Menu:
            if (auto* shown = qobject_cast<FormMenuView*>(menu_layer_.data())) {
                widget = shown->focus_handle();
            }
            break;
        case FormFocus::Target::PanelControl:
            if (const std::vector<QWidget*> controls = panel_controls();
                target.control < controls.size()) {
                widget = controls[target.control];
            }
            break;
    }
    if (widget != nullptr) {
        // Moving into a line edit goes to the end of its text, where typing goes on.
        if (auto* line = qobject_cast<QLineEdit*>(widget); line != nullptr && !line->hasFocus()) {
            line->end(false);
        }
        widget->setFocus(Qt::OtherFocusReason);
        if (target.target == FormFocus::Target::Input) {
            rows_scroll_->ensureWidgetVisible(widget);
        }
    }
}

void ItemFormView::install_actions() {
    framework::KeyDispatcher& keys = context_.keys();
    using framework::Handling;
    keys.on_action<command_window::Dismiss>(this, [this](const command_window::Dismiss&) {
        const bool taken = form_.dismiss(focused_entry());
        render();
        return taken ? Handling::Handled : Handling::Declined;
    });
    const auto step = [this](int by) {
        const bool taken = form_.move_field_focus(focused_entry(), by, panel_controls().size());
        render();
        return taken ? Handling::Handled : Handling::Declined;
    };
    keys.on_action<item_form::NextField>(this,
                                         [step](const item_form::NextField&) { return step(1); });
    keys.on_action<item_form::PreviousField>(
        this, [step](const item_form::PreviousField&) { return step(-1); });
    keys.on_action<item_form::Submit>(this, [this](const item_form::Submit&) {
        const bool taken = submit();
        render();
        return taken ? Handling::Handled : Handling::Declined;
    });
    keys.on_action<item_form::Save>(this, [this](const item_form::Save&) {
        if (!form_.hooks.save) {
            return Handling::Declined;
        }
        const bool taken = form_.hooks.save(form_);
        render();
        return taken ? Handling::Handled : Handling::Declined;
    });
    keys.on_action<item_form::Generate>(this, [this](const item_form::Generate&) {
        form_.generate_password();
        render();
        return Handling::Handled;
    });
    keys.on_action<item_form::TogglePin>(this, [this](const item_form::TogglePin&) {
        if (form_.send) {
            ItemFormEvent event;
            event.tag = ItemFormEvent::TogglePin;
            form_.send(event);
        }
        return Handling::Handled;
    });
    keys.on_action<item_form::OpenActions>(this, [this](const item_form::OpenActions&) {
        // A new single item has no actions page.
        if (!form_.editing && !form_.bulk) {
            return Handling::Handled;
        }
        if (!form_.hooks.open_menu) {
            return Handling::Declined;
        }
        const bool taken = form_.hooks.open_menu(form_, 0, true);
        render();
        return taken ? Handling::Handled : Handling::Declined;
    });
    // Up and down move the highlight of the list under the focused input; they never reach the
    // command window's list.
    keys.on_action<command_window::SelectPrevious>(this,
                                                   [this](const command_window::SelectPrevious&) {
                                                       move_list_highlight(-1);
                                                       return Handling::Handled;
                                                   });
    keys.on_action<command_window::SelectNext>(this, [this](const command_window::SelectNext&) {
        move_list_highlight(1);
        return Handling::Handled;
    });
}

void ItemFormView::move_list_highlight(int step) {
    const int key = step > 0 ? Qt::Key_Down : Qt::Key_Up;
    if (auto* panel = qobject_cast<CountryPickerPanel*>(country_panel());
        panel != nullptr && panel->search()->hasFocus()) {
        (void)country_picker_key_down(*phone_port_, key, Qt::NoModifier);
        return;
    }
    const std::optional<FormFocus> focused = focused_entry();
    if (focused == FormFocus::input(InputKey::tag())) {
        if (form_.tag_input_keys(step)) {
            render();
        }
        return;
    }
    if (focused == FormFocus::input(InputKey::field(FieldId::AddressLine1))) {
        (void)address_key_down(form_.places, *address_port_, key, Qt::NoModifier);
        return;
    }
    if (const std::optional<FieldId> field = email_port_->focused_email_field()) {
        (void)move_email_highlight(form_.emails, *email_port_, *field, step);
    }
}

bool ItemFormView::submit() {
    // Only a text input or the form itself submits: a focused button keeps its own Enter.
    const QWidget* focused = QApplication::focusWidget();
    bool in_input = focused == this;
    for (const QWidget* at = focused; at != nullptr && at != this && !in_input;
         at = at->parentWidget()) {
        in_input = framework::key_context_of(at) == framework::input_context;
    }
    if (!in_input) {
        return false;
    }
    const std::optional<FormFocus> entry = focused_entry();
    if (form_.tag_input) {
        // The highlighted suggestion, else the typed text when it is new, else the first.
        const TagChoices choices = form_.tag_choices();
        const std::size_t listed = choices.suggestions.size();
        form_.pick_tag_choice(form_.tag_choice < listed ? form_.tag_choice
                              : choices.create          ? listed
                                                        : 0);
        // Closed whether or not a hashtag was added.
        form_.close_tag_input();
        form_.pending_focus = FormFocus::of(FormFocus::Target::Form);
        return true;
    }
    if (std::optional<CountryPicker>& picker = phone_port_->country_picker()) {
        const std::size_t rows = picker_rows(*picker).size();
        if (rows > 0) {
            const auto count = static_cast<std::ptrdiff_t>(rows);
            const std::ptrdiff_t at = ((picker->highlighted % count) + count) % count;
            choose_phone_country(*phone_port_, static_cast<std::size_t>(at));
        }
        return true;
    }
    AddressSuggestionState& places = address_port_->state;
    if (entry == FormFocus::input(InputKey::field(FieldId::AddressLine1)) &&
        !places.suggestions.empty()) {
        pick_address_suggestion(places, *address_port_, address_port_->services(), places.choice);
        return true;
    }
    EmailSuggestionState& emails = email_port_->state;
    if (emails.open) {
        if (const std::optional<FieldId> field = email_port_->focused_email_field()) {
            if (emails.choice < email_matches(emails, *email_port_, *field).size()) {
                pick_email_suggestion(emails, *email_port_, emails.choice);
                return true;
            }
        }
    }
    return form_.hooks.save ? form_.hooks.save(form_) : false;
}

std::vector<QWidget*> ItemFormView::panel_controls() const {
    const generator::GeneratorPanel* panel = panel_owner_->panel.data();
    if (panel == nullptr || !panel->isVisible()) {
        return {};
    }
    std::vector<QWidget*> controls = panel->focus_chain();
    if (controls.size() > generator_panel_controls) {
        controls.resize(generator_panel_controls);
    }
    return controls;
}

bool ItemFormView::dismiss_lists() {
    if (phone_port_->country_picker()) {
        close_country_picker(*phone_port_);
        return true;
    }
    if (!address_port_->state.suggestions.empty()) {
        clear_address_suggestions(address_port_->state, *address_port_);
        return true;
    }
    return dismiss_email_suggestions(email_port_->state, *email_port_);
}

QWidget* ItemFormView::country_panel() const {
    return phone_port_->panel();
}

void ItemFormView::focus() {
    // A question or the popup over the form keeps the keyboard; so does the open country
    // search, since losing it closes the picker.
    if (const QWidget* panel = country_panel();
        panel != nullptr && panel->isAncestorOf(QApplication::focusWidget())) {
        return;
    }
    if (form_.confirmation) {
        form_.pending_focus = FormFocus::of(FormFocus::Target::Confirmation);
    } else if (form_.menu.shown()) {
        form_.pending_focus = FormFocus::of(FormFocus::Target::Menu);
    } else {
        form_.refocus(focused_entry());
    }
    apply_pending_focus();
}

void ItemFormView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    apply_pending_focus();
}

void ItemFormView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    popover_->show_for(rows_->tag_pill());
}

void ItemFormView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

void ItemFormView::retranslate() {
    if (rendering_) {
        return;
    }
    // The rows, the header's and footer's texts and the menu or question over the form are
    // made in the language of their build; the inputs are the view's and stay, with their text.
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (!isAncestorOf(focused)) {
        focused = nullptr;
    }
    const std::optional<FormFocus> entry = focused_entry();
    auto* line = qobject_cast<QLineEdit*>(focused.data());
    const int cursor = line != nullptr ? line->cursorPosition() : 0;
    const int selection_start = line != nullptr ? line->selectionStart() : -1;
    const auto selection_length =
        line != nullptr ? static_cast<int>(line->selectedText().size()) : 0;
    // No focus event reaches the form while its rows are made again: the focus waits on the
    // form itself rather than wandering out of it.
    rendering_ = true;
    if (focused) {
        setFocus(Qt::OtherFocusReason);
    }
    rows_->drop_rows();
    form_.translate_placeholders();
    header_->retranslate();
    footer_->retranslate();
    delete menu_layer_.data();
    delete confirmation_layer_.data();
    rendering_ = false;
    render();
    if (focused && focused->isVisibleTo(this)) {
        rendering_ = true;
        focused->setFocus(Qt::OtherFocusReason);
        rendering_ = false;
        if (line != nullptr && selection_start < 0) {
            line->setCursorPosition(cursor);
        } else if (line != nullptr) {
            // The selection keeps the end the cursor was at.
            const bool cursor_first = cursor == selection_start;
            line->setSelection(cursor_first ? selection_start + selection_length : selection_start,
                               cursor_first ? -selection_length : selection_length);
        }
        render();
    } else if (entry) {
        // A control made again (the generator's) takes it back by its place.
        form_.pending_focus = entry;
        render();
    }
}

}  // namespace vorlamen::command::form
