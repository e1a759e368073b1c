#pragma once

// What the item form view's sources share: the options panel's owner and the lists under the
// phone, the user name or e-mail, and address line 1, each a child layer of the view.

#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "account/place_lookup.h"
#include "command/form/address_suggestions.h"
#include "command/form/country_picker.h"
#include "command/form/email_list.h"
#include "command/form/item_form_view.h"
#include "command/form/model/email_suggestions.h"
#include "command/form/model/places_token.h"
#include "command/form/password_target.h"
#include "command/form/suggestion_lists.h"
#include "command/generator/generator_panel.h"
#include "command/generator/rules/form_handover.h"
#include "design/layout_roles.h"
#include "framework/app_context.h"

namespace vorlamen::command::form {

inline QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A list of `list_height` opening under `under` (a box in the rows) where it has no room under
// it (nor above it, when it `may_go_above`) scrolls the rows until it fits under it, as far as
// the box stays in the rows' view.
inline void scroll_list_into_view(QScrollArea& rows, const QWidget& view, const QWidget& under,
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
        const auto found = view_.form_.inputs.find(vault::FieldId::Phone);
        if (found == view_.form_.inputs.end()) {
            return std::nullopt;
        }
        return vault::SecretString(found->second.text.view());
    }
    void set_phone_text(std::string_view text) override {
        view_.set_input_text(InputKey::field(vault::FieldId::Phone), text);
    }
    void focus_phone() override {
        if (QWidget* phone = view_.input_widget(InputKey::field(vault::FieldId::Phone))) {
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
        QWidget* phone = view_.input_widget(InputKey::field(vault::FieldId::Phone));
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

    std::optional<vault::FieldId> focused_email_field() const override {
        const std::optional<FormFocus> focused = view_.focused_entry();
        for (const vault::FieldId id : {vault::FieldId::Username, vault::FieldId::Email}) {
            if (focused == FormFocus::input(InputKey::field(id))) {
                return id;
            }
        }
        return std::nullopt;
    }
    std::optional<std::string_view> text(vault::FieldId field) const override {
        const auto found = view_.form_.inputs.find(field);
        if (found == view_.form_.inputs.end()) {
            return std::nullopt;
        }
        return found->second.text.view();
    }
    void set_text(vault::FieldId field, std::string_view text) override {
        view_.set_input_text(InputKey::field(field), text);
    }
    void field_changed(vault::FieldId field) override { view_.form_.invalid.erase(field); }
    void clear_invalid(vault::FieldId field) override { view_.form_.invalid.erase(field); }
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
        const std::optional<vault::FieldId> field = focused_email_field();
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

    std::optional<std::string_view> text(vault::FieldId field) const override {
        const auto found = view_.form_.inputs.find(field);
        if (found == view_.form_.inputs.end()) {
            return std::nullopt;
        }
        return found->second.text.view();
    }
    void set_text(vault::FieldId field, std::string_view text) override {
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
        const bool focused = view_.focused_entry() ==
                             FormFocus::input(InputKey::field(vault::FieldId::AddressLine1));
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

}  // namespace vorlamen::command::form
