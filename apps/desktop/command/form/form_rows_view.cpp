/*
 * Keeps the form's row widgets in step with the frame's list of rows. `show_body` compares the row
 * keys with those of the last call; only when they differ does it delete, create and reorder
 * widgets, after which it refreshes the rows one by one through `update_row`. That refreshes the
 * caption first, then the parts that belong to the row's kind, and finally stores the row in
 * `shown_` for the next comparison. Values come from the shared form state behind the port. Input
 * widgets outlive the rows they sit in, so they are moved out before a row is deleted.
 */
#include "command/form/form_rows_view.h"

#include <QFontMetricsF>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "base/i18n/translate.h"
#include "command/form/body_row_view.h"
#include "command/form/model/list_moves.h"
#include "command/generator/rules/strength.h"
#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "vault/model/card.h"

namespace vorlamen::command::form {

using vault::FieldId;

namespace {

QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Rows without a caption label return at once. The comparison is with `shown_`, which `update_row`
// overwrites only at its end, so this must run before that.
void BodyRowView::set_caption(const BodyRow& row) {
    if (caption_ == nullptr) {
        return;
    }
    // Most refreshes change no caption: a keystroke then costs no text layout here.
    if (caption_shown_ && row.caption == shown_.caption && row.focused == shown_.focused &&
        row.invalid == shown_.invalid) {
        return;
    }
    caption_shown_ = true;
    const QString full = qtext(row.caption);
    // The font is settled before the text, because the elision below is measured with it: the
    // Medium weight is wider and may cut a caption that fits in Normal.
    const QFont font = rubik(14, row.focused || row.invalid ? QFont::Medium : QFont::Normal);
    if (caption_->font() != font) {
        caption_->setFont(font);
    }
    set_text_if(caption_, QFontMetricsF(font).elidedText(full, Qt::ElideRight, caption_width));
    // Same precedence as the box border: error, then focus, then the muted default.
    const QColor colour = row.invalid   ? design::palette::palette(globals()).error
                          : row.focused ? design::kit::kit_color(globals(), "ring")
                                        : design::kit::kit_color(globals(), "muted.foreground");
    set_colour(caption_, colour);
}

void BodyRowView::update_field(const BodyRow& row, const FormBody& body) {
    box_->set_state(row.focused, row.invalid);
    ItemForm& state = form();
    // The cast holds only while the row numbers of field rows equal the FieldId numbers.
    const auto id = static_cast<FieldId>(std::to_underlying(row.row));
    if (generate_ != nullptr) {
        const auto found = state.inputs.find(id);
        // The generate button gives way only while the field has focus and text; an empty or
        // unfocused field keeps it visible.
        const bool typing =
            row.focused && found != state.inputs.end() && !found->second.text.empty();
        generate_->setVisible(!typing);
    }
    if (brand_ != nullptr) {
        set_text_if(brand_,
                    body.card_brand ? qtext(vault::card_brand_name(*body.card_brand)) : QString());
        brand_->setVisible(body.card_brand.has_value());
    }
    // The flag image is loaded again only when the region changes. The added "|" makes an empty
    // region read as "|", which differs from an empty `country_shown_`, so the first refresh with
    // no region still sets the visibility.
    if (country_ != nullptr && country_shown_ != state.phone_region + "|") {
        country_shown_ = state.phone_region + "|";
        const std::optional<CountryButton> button = country_button(state.phone_region);
        // A region without a button hides the control and leaves its old flag and code untouched.
        country_->setVisible(button.has_value());
        if (button) {
            QString code = qtext(button->code).toLower();
            // The pixmap is made for the screen's pixel ratio at a logical size of 20 by 15.
            country_flag_->setPixmap(design::image_pixmap(("flags/" + code + ".png").toStdString(),
                                                          {20, 15}, devicePixelRatioF()));
            country_code_->setText(QStringLiteral("+") + QString::number(button->calling_code));
        }
    }
}

// Brings the hashtag chips in line with the form's tags, then shows or hides the box of the
// hashtag input. Chips are kept by text, so adding one tag leaves the other chips' widgets as they
// are.
void BodyRowView::update_closing() {
    ItemForm& state = form();
    std::vector<std::string> order;
    for (const vault::SecretString& tag : state.tags) {
        order.emplace_back(tag.view());
    }
    if (order != tag_order_) {
        // Chips of texts no longer listed go; new texts get one. An equal text has one chip.
        std::set<std::string> wanted(order.begin(), order.end());
        for (auto it = tag_chips_.begin(); it != tag_chips_.end();) {
            if (!wanted.contains(it->first)) {
                // Deleting a widget also removes its item from the Qt layout holding it.
                delete it->second;
                it = tag_chips_.erase(it);
            } else {
                ++it;
            }
        }
        std::set<std::string> placed;
        int at = 0;
        for (const std::string& text : order) {
            // A repeated text is skipped without advancing `at`: tags a, b, a give chip a at 0 and
            // chip b at 1.
            if (!placed.insert(text).second) {
                continue;
            }
            QWidget*& chip = tag_chips_[text];
            if (chip == nullptr) {
                chip = tag_chip(port_, text, this);
                chip->show();
            }
            // Positions before `at` are already final, so a chip to be moved stands at `at` or
            // later, and taking it out shifts none of those placed.
            flow_->place(at++, chip);
        }
        // Keeps repeated texts too, so the next comparison is with the full tag list.
        tag_order_ = std::move(order);
        updateGeometry();
    }
    if (state.tag_input) {
        // A hashtag input opened again is a new widget: the one closed before was deleted.
        tag_box_->set_input(port_.place_input(state.tag_input->key, tag_box_));
        const int advance =
            measure_text_width(qtext(state.tag_input->text.view()), 14, QFont::DemiBold);
        // The pill grows with its text between 96 px and the row's width less both side spaces. In
        // a 400 px row the limit is 376: text of 50 px gives 96, 200 px gives 232 and 500 px gives
        // 376. In a very narrow row the limit itself stays at 96, so the two bounds never cross.
        const int limit = std::max(96, width() - 2 * side_space);
        tag_box_->setFixedWidth(std::min(limit, std::max(96, advance + 32)));
        tag_box_->set_state(true, false);
        tag_box_->show();
    } else {
        tag_box_->hide();
    }
}

// Called by `show_body` for each row on every pass, changed or not, so the steps here should stay
// cheap when nothing differs. `row` must have the key this widget was made for, as `part_` decides
// which members are used.
void BodyRowView::update_row(const BodyRow& row, const FormBody& body) {
    ItemForm& state = form();
    set_caption(row);
    switch (part_) {
        case BodyPart::Field:
            update_field(row, body);
            break;
        case BodyPart::Message: {
            QString text;
            // A message row without a problem falls back to the date text, as does any problem not
            // named here.
            switch (row.problem.value_or(vault::FieldProblem::InvalidDate)) {
                case vault::FieldProblem::InvalidTotp:
                    text = qtext(i18n::translate("form.invalidTotp"));
                    break;
                case vault::FieldProblem::InvalidExpiry:
                    text = qtext(i18n::translate("form.invalidExpiry"));
                    break;
                default:
                    text = qtext(i18n::translate("form.invalidDate"));
                    break;
            }
            set_text_if(text_, text);
            break;
        }
        case BodyPart::PasswordLine: {
            const auto found = state.inputs.find(FieldId::Password);
            // Both are needed: the text handed to `set_password` below is the password input's
            // own, so without that entry there would be no string to point to.
            const bool generated = state.generated.has_value() && found != state.inputs.end();
            password_->setVisible(generated);
            text_->setVisible(generated);
            strength_->setVisible(generated);
            if (generated) {
                const design::palette::Palette& palette = design::palette::palette(globals());
                password_->set_password(
                    &found->second.text,
                    {design::kit::kit_color(globals(), "foreground"), palette.key, palette.error});
                set_text_if(text_, qtext(i18n::translate(
                                       "form.generated",
                                       {{"length", std::to_string(password_length(state))}})));
                const generator::StrengthLabel label = generator::strength_label(*state.generated);
                set_text_if(strength_, qtext(label.text));
                set_colour(strength_, design::kit::kit_color(globals(), label.colour_key));
            } else {
                // Replaces the pointer handed over by an earlier refresh with null.
                password_->set_password(nullptr, {});
            }
            // Outside the branch, because the options label shows with or without a generated
            // password.
            set_text_if(options_label_,
                        qtext(state.options_open ? i18n::translate("form.closeOptions")
                                                 : i18n::translate("form.options")));
            break;
        }
        case BodyPart::GeneratorPanel:
            break;
        case BodyPart::NameRow:
            // This row has several inputs but `row.focused` is one flag, so each box asks its own
            // input for focus. A box whose input is unset or deleted counts as unfocused.
            for (FieldBox* box : boxes_) {
                box->set_state(box->input() != nullptr && box->input()->hasFocus(), false);
            }
            break;
        case BodyPart::IdentitySwitch:
            // Exactly one of the two is selected, as both follow the same flag.
            chips_[0]->set_selected(!state.company);
            chips_[1]->set_selected(state.company);
            break;
        case BodyPart::WifiSecurity:
            for (std::size_t i = 0; i < chips_.size(); ++i) {
                // Chip i stands for the security value numbered i, so the chips must be in the
                // enum's order. With no value set, none is selected.
                chips_[i]->set_selected(state.wifi_security &&
                                        std::to_underlying(*state.wifi_security) == i);
            }
            break;
        case BodyPart::Website:
        case BodyPart::Note:
            box_->set_state(row.focused, false);
            break;
        case BodyPart::Passkey: {
            // `passkey_question` names the row being asked about, so other passkey rows keep their
            // plain content.
            const bool asked = state.passkey_question == row.sub;
            passkey_plain_->setVisible(!asked);
            passkey_question_->setVisible(asked);
            break;
        }
        case BodyPart::CustomField: {
            for (const CustomFieldRow& custom : state.custom_inputs) {
                // `row.sub` carries the custom field's own row number, which ties this widget to
                // its entry.
                if (custom.row != row.sub) {
                    continue;
                }
                set_button_icon(port_.context(), hide_,
                                custom.concealed ? "icons/eye-off.svg" : "icons/eye.svg", 16);
                // Setting a tooltip sends the button an event even when the text stays.
                const QString tip = qtext(custom.concealed ? i18n::translate("form.showValue")
                                                           : i18n::translate("form.hideValue"));
                if (hide_->toolTip() != tip) {
                    hide_->setToolTip(tip);
                }
            }
            for (FieldBox* box : boxes_) {
                box->set_state(box->input() != nullptr && box->input()->hasFocus(), false);
            }
            break;
        }
        case BodyPart::Closing:
            update_closing();
            break;
        default:
            break;
    }
    // Last on purpose: `set_caption` needs the previous row to see what changed.
    shown_ = row;
}

// --- FormRowsView ------------------------------------------------------------------------------

FormRowsView::FormRowsView(FormViewPort& port, QWidget* parent)
    : QWidget(parent), port_(port), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("form-body"));
    // 0.75 rem at the sides is the rows' own; 4.5 rem below the last; 0.5 rem between rows.
    layout_->setContentsMargins(0, 8, 0, 72);
    layout_->setSpacing(8);
    // The stretch stays the last item, because rows are inserted at indexes below it; it takes up
    // spare height and keeps the rows at the top.
    layout_->addStretch(1);
}

FormRowsView::~FormRowsView() = default;

BodyRowView* FormRowsView::row(const BodyRow::Key& key) const {
    const auto found = rows_.find(key);
    return found != rows_.end() ? found->second : nullptr;
}

// Null also when the pill is merely not on screen: isVisible() is false while any parent is
// hidden.
QWidget* FormRowsView::tag_pill() const {
    for (const auto& [key, view] : rows_) {
        if (key.part == BodyPart::Closing) {
            return view->tag_pill()->isVisible() ? view->tag_pill() : nullptr;
        }
    }
    return nullptr;
}

// Goes through `show_body` with no rows, so the inputs are rescued there before the deletes. The
// next body then builds its rows afresh.
void FormRowsView::drop_rows() {
    show_body(FormBody{});
}

// Two rows with an equal key would share one widget, so keys in a body should be distinct.
void FormRowsView::show_body(const FormBody& body) {
    std::vector<BodyRow::Key> order;
    order.reserve(body.rows.size());
    for (const BodyRow& row : body.rows) {
        order.push_back(row.key());
    }
    if (order != order_) {
        std::set<BodyRow::Key> wanted(order.begin(), order.end());
        for (auto it = rows_.begin(); it != rows_.end();) {
            if (!wanted.contains(it->first)) {
                // Its inputs live on: the view takes them back before the row goes.
                for (QWidget* child : it->second->findChildren<QWidget*>()) {
                    if (child->property("form-input").toBool()) {
                        child->hide();
                        child->setParent(this);
                    }
                }
                delete it->second;
                it = rows_.erase(it);
            } else {
                ++it;
            }
        }
        for (const BodyRow& row : body.rows) {
            BodyRowView*& view = rows_[row.key()];
            if (view == nullptr) {
                view = new BodyRowView(port_, row, this);
                ++rows_made_;
            }
        }
        for (std::size_t i = 0; i < order.size(); ++i) {
            BodyRowView* view = rows_.at(order[i]);
            // Inserting a widget the layout already holds moves it. Indexes below i are settled,
            // so going from A, B, C to C, A, B takes C from 2 to 0 and the rest then already stand
            // right.
            layout_->insertWidget(static_cast<int>(i), view);
            // A child created after its parent was shown stays hidden until it is shown itself.
            view->show();
        }
        order_ = std::move(order);
    }
    // Runs even when the keys are unchanged, as captions, focus and values may differ. `at` cannot
    // fail, because the keys match `order_` and each has a widget.
    for (const BodyRow& row : body.rows) {
        rows_.at(row.key())->update_row(row, body);
    }
}

}  // namespace vorlamen::command::form
