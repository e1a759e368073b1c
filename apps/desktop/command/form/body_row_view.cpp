// A body row's widgets, made once for its part.

#include "command/form/body_row_view.h"

#include <QFontMetricsF>
#include <QVBoxLayout>

#include "base/actions/actions.h"
#include "base/i18n/translate.h"
#include "command/form/model/field_box.h"
#include "command/generator/generator_panel.h"
#include "design/element_id.h"
#include "design/icon_pixmap.h"
#include "design/keycap.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "framework/app_context.h"

namespace vorlamen::command::form {

using vault::FieldId;

namespace {

// Passes the length explicitly, so the view needs no terminating zero.
QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A one-line label that shows as much of its text as fits, cut with "…" at its width.
class ElidedLabel final : public QLabel {
  public:
    // The Ignored policy keeps a long text from widening the row: the layout gives the label its
    // width and the text is cut to fit. Plain text format shows a name such as "<b>x</b>"
    // literally.
    ElidedLabel(QWidget* parent, int px, QFont::Weight weight) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setFont(rubik(px, weight));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // Cuts at once, since a new text at an unchanged width brings no resize event.
    void set_full_text(QString text) {
        full_ = std::move(text);
        elide();
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

  private:
    // Always cuts from full_, not from the text on show, so a label that grows wider gets its
    // hidden letters back. Setting the text only when it differs spares a new layout pass on
    // resizes that change nothing.
    void elide() {
        const QString shown =
            QFontMetricsF(font()).elidedText(full_, Qt::ElideRight, contentsRect().width());
        if (text() != shown) {
            setText(shown);
        }
    }
    QString full_;
};

// Keystroke names of `action` in "ItemForm", joined.
template <class A>
QString hint_of(framework::AppContext& context) {
    // Names "ctrl" and "g" would give "ctrl-g"; an action without a keystroke gives an empty
    // string, which callers can test before they show a keycap.
    QStringList keys;
    for (const std::string& key : context.keymap().keystroke_for(A{}, "ItemForm")) {
        keys << QString::fromStdString(key);
    }
    return keys.join(QLatin1Char('-'));
}

}  // namespace

// Builds the widgets of one part; the members that belong to other parts are left alone. The click
// handlers follow one pattern: call the form, then port_.changed() as the last step, with nothing
// of the row touched afterwards. They capture ids by value and use the row as the connection's
// context, so Qt disconnects them when the row is destroyed.
BodyRowView::BodyRowView(FormViewPort& port, const BodyRow& row, QWidget* parent)
    : QWidget(parent), port_(port), part_(row.part), shown_(row) {
    framework::AppContext& context = port_.context();
    const design::palette::Palette& palette = design::palette::palette(globals());
    const QColor muted = design::kit::kit_color(globals(), "muted.foreground");
    ItemForm& state = form();
    switch (row.part) {
        case BodyPart::Notice: {
            setObjectName(QStringLiteral("changed-elsewhere"));
            // Qt paints the palette's Window colour behind a child widget only with this flag set;
            // without it the card colour set below would not show.
            setAutoFillBackground(true);
            QPalette fill = this->palette();
            fill.setColor(QPalette::Window, palette.card);
            setPalette(fill);
            auto* line = new QHBoxLayout(this);
            line->setContentsMargins(side_space, 10, side_space, 10);
            line->setSpacing(8);
            line->addWidget(new design::IconView("icons/triangle-alert.svg", 16, palette.error,
                                                 design::IconView::Look::Tinted, this),
                            0, Qt::AlignTop);
            text_ = plain_label(this);
            text_->setWordWrap(true);
            text_->setText(qtext(i18n::translate("errors.changedElsewhere")));
            set_colour(text_, muted);
            line->addWidget(text_, 1);
            break;
        }
        case BodyPart::Field:
            // For a Field row, row.row carries the number of a FieldId, which is turned back into
            // the enum here.
            field_control(static_cast<FieldId>(std::to_underlying(row.row)));
            break;
        case BodyPart::Message: {
            setObjectName(design::element_id("field-problem", std::to_underlying(row.row)));
            auto* line = new QHBoxLayout(this);
            // Starts at input_indent instead of side_space, because this row has no caption in
            // front of its text.
            line->setContentsMargins(input_indent, 0, side_space, 0);
            text_ = plain_label(this);
            // The fixed height keeps the rows below from moving when the message's wording
            // changes.
            text_->setFixedHeight(20);
            set_colour(text_, palette.error);
            line->addWidget(text_);
            break;
        }
        case BodyPart::PasswordLine: {
            setObjectName(QStringLiteral("password-extras"));
            auto* column = new QVBoxLayout(this);
            // Two lines stacked at the same indent: the password's text above, then its length,
            // strength and the options button.
            column->setContentsMargins(input_indent, 0, side_space, 0);
            column->setSpacing(4);
            password_ = new generator::PasswordText(this);
            password_->setObjectName(QStringLiteral("generated-password"));
            column->addWidget(password_);
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            column->addLayout(line);
            text_ = plain_label(this);
            text_->setObjectName(QStringLiteral("password-length"));
            set_colour(text_, muted);
            strength_ = plain_label(this, 14, QFont::Medium);
            strength_->setObjectName(QStringLiteral("password-strength"));
            auto* options = text_button(context, QStringLiteral("generator-options"), QString(),
                                        design::kit::kit_color(globals(), "foreground"), this);
            // The button is made with an empty caption, and its inner label is kept so that the
            // wording can be set separately.
            options_label_ = options->findChild<QLabel*>();
            QObject::connect(options, &QAbstractButton::clicked, this, [this] {
                // The focused entry is asked for at the moment of the click, since focus may have
                // moved since the row was built.
                form().toggle_options(port_.focused_entry());
                port_.changed();
            });
            line->addWidget(text_);
            line->addWidget(strength_);
            line->addStretch(1);
            line->addWidget(options);
            break;
        }
        case BodyPart::GeneratorPanel: {
            setObjectName(QStringLiteral("form-generator"));
            auto* column = new QVBoxLayout(this);
            column->setContentsMargins(input_indent, 0, side_space, 0);
            // The port supplies the panel; the row gives it a parent and a place in the layout.
            column->addWidget(port_.generator_panel(this));
            break;
        }
        case BodyPart::NameRow: {
            setObjectName(QStringLiteral("row-name"));
            QHBoxLayout* line = labelled_row();
            // The order of this list is the order on screen. Names the form has no input for are
            // skipped, and the remaining boxes share the width equally: three get a third each,
            // two get half each.
            for (const FieldId id : {FieldId::FirstName, FieldId::MiddleName, FieldId::LastName}) {
                if (!state.inputs.contains(id)) {
                    continue;
                }
                FieldBox* box = field_box(InputKey::field(id), this, std::nullopt);
                boxes_.push_back(box);
                line->addWidget(box, 1);
            }
            break;
        }
        case BodyPart::IdentitySwitch: {
            setObjectName(QStringLiteral("row-entity"));
            // The chips start where the other rows' boxes do; only they sit 8 px apart.
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            labelled_row()->addLayout(line, 1);
            // The chip for false is made first, so chips_[0] stands for false and chips_[1] for
            // company. Code that goes through chips_ by position depends on this order.
            for (const bool company : {false, true}) {
                chips_.push_back(chips::identity_kind_chip(
                    globals(), company,
                    [this](bool value) {
                        form().set_company(value);
                        port_.changed();
                    },
                    this));
                line->addWidget(chips_.back());
            }
            line->addStretch(1);
            break;
        }
        case BodyPart::WifiSecurity: {
            setObjectName(QStringLiteral("row-wifi-security"));
            // The chips start where the other rows' boxes do; only they sit 8 px apart.
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            labelled_row()->addLayout(line, 1);
            // This order fixes both the chips' places on screen and their positions in chips_:
            // Wpa2 is 0, Wpa3 is 1, Wep is 2 and Open is 3.
            for (const auto value : {vault::WifiSecurity::Wpa2, vault::WifiSecurity::Wpa3,
                                     vault::WifiSecurity::Wep, vault::WifiSecurity::Open}) {
                chips_.push_back(chips::wifi_security_chip(
                    globals(), value,
                    [this](vault::WifiSecurity chosen) {
                        form().click_wifi_security(chosen);
                        port_.changed();
                    },
                    this));
                line->addWidget(chips_.back());
            }
            line->addStretch(1);
            break;
        }
        case BodyPart::Website: {
            // The number is the website input's id, not its position, so the handler below still
            // names the same site after others have been added or removed.
            const auto id = static_cast<std::uint32_t>(row.sub);
            setObjectName(design::element_id("row-site", id));
            // The box starts where the other rows' boxes do; only its button sits closer.
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            labelled_row()->addLayout(line, 1);
            box_ = field_box(InputKey::website(id), this, std::nullopt);
            line->addWidget(box_, 1);
            // The front website's button adds a site and the others' buttons remove their own:
            // with ids 3 and 5, row 3 adds and row 5 removes 5. The choice is made once, when the
            // row is built. The empty check must come first, because front() on an empty vector is
            // undefined.
            const bool first = !state.site_inputs.empty() && state.site_inputs.front().id == id;
            line->addWidget(chips::site_icon_button(
                globals(), first, id,
                [this, first, id] {
                    if (first) {
                        form().add_site();
                    } else {
                        form().remove_site(id);
                    }
                    port_.changed();
                },
                this));
            break;
        }
        case BodyPart::Passkey: {
            const std::uint64_t index = row.sub;
            setObjectName(design::element_id("row-passkey", index));
            QHBoxLayout* line = labelled_row();
            // The row holds two alternative contents side by side in one layout: the label with
            // its remove button, and the question with keep and confirm. A hidden widget takes no
            // space in a layout, so whichever is shown gets the full width.
            passkey_plain_ = new QWidget(this);
            auto* plain = new QHBoxLayout(passkey_plain_);
            plain->setContentsMargins(0, 0, 0, 0);
            auto* label = new ElidedLabel(passkey_plain_, 16, QFont::Medium);
            label->setObjectName(design::element_id("passkey-label", index));
            // Looks for the stored index, not the position in the vector: if the rows left have
            // indexes 0 and 2, index 2 is found at position 1. Without a match the label stays
            // empty.
            for (const PasskeyRow& passkey : state.passkeys) {
                if (passkey.index == index) {
                    label->set_full_text(qtext(passkey.label.view()));
                }
            }
            // A later setText through text_ would last only until the next resize, when the label
            // cuts its own full text again; a new label has to go through set_full_text.
            text_ = label;
            plain->addWidget(text_, 1);
            auto* remove =
                text_button(context, design::element_id("remove-passkey", index),
                            qtext(i18n::translate("form.remove")),
                            design::kit::kit_color(globals(), "foreground"), passkey_plain_);
            QObject::connect(remove, &QAbstractButton::clicked, this, [this, index] {
                // The first click only asks; the removal itself is left to the confirm button of
                // the question.
                form().ask_remove_passkey(index);
                port_.changed();
            });
            plain->addWidget(remove);
            line->addWidget(passkey_plain_, 1);

            passkey_question_ = new QWidget(this);
            auto* ask = new QHBoxLayout(passkey_question_);
            ask->setContentsMargins(0, 0, 0, 0);
            auto* question = plain_label(passkey_question_);
            question->setObjectName(design::element_id("passkey-question", index));
            question->setText(qtext(i18n::translate("form.removePasskeyAsk")));
            question->setWordWrap(true);
            ask->addWidget(question, 1);
            auto* keep =
                text_button(context, design::element_id("keep-passkey", index),
                            qtext(i18n::translate("form.keep")),
                            design::kit::kit_color(globals(), "foreground"), passkey_question_);
            QObject::connect(keep, &QAbstractButton::clicked, this, [this] {
                form().keep_passkey();
                port_.changed();
            });
            auto* confirm = text_button(
                context, design::element_id("confirm-remove-passkey", index),
                qtext(i18n::translate("form.remove")), palette.error, passkey_question_);
            QObject::connect(confirm, &QAbstractButton::clicked, this, [this, index] {
                form().remove_passkey(index);
                port_.changed();
            });
            ask->addWidget(keep);
            ask->addWidget(confirm);
            line->addWidget(passkey_question_, 1);
            // Hidden explicitly, because a child that was never hidden appears together with its
            // parent when the row is shown.
            passkey_question_->hide();
            break;
        }
        case BodyPart::SignIn: {
            const std::uint64_t index = row.sub;
            setObjectName(design::element_id("row-sign-in", index));
            QHBoxLayout* line = labelled_row();
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            auto* provider = new ElidedLabel(this, 16, QFont::Medium);
            provider->setObjectName(design::element_id("sign-in-provider", index));
            auto* account = new ElidedLabel(this, 14, QFont::Normal);
            account->setObjectName(design::element_id("sign-in-account", index));
            set_colour(account, muted);
            // As with passkeys, the sign-in is matched by its stored index, and both of its texts
            // are set while the labels' own type is still at hand.
            for (const SignInRow& sign_in : state.sign_ins) {
                if (sign_in.index == index) {
                    provider->set_full_text(qtext(sign_in.provider.view()));
                    account->set_full_text(qtext(sign_in.account.view()));
                }
            }
            text_ = provider;
            second_text_ = account;
            texts->addWidget(text_);
            texts->addWidget(second_text_);
            line->addLayout(texts, 1);
            auto* remove = text_button(context, design::element_id("remove-sign-in", index),
                                       qtext(i18n::translate("form.remove")),
                                       design::kit::kit_color(globals(), "foreground"), this);
            QObject::connect(remove, &QAbstractButton::clicked, this, [this, index] {
                form().remove_sign_in(index);
                port_.changed();
            });
            line->addWidget(remove);
            break;
        }
        case BodyPart::CustomField: {
            const auto id = static_cast<std::uint32_t>(row.sub);
            setObjectName(design::element_id("row-field", id));
            auto* line = new QHBoxLayout(this);
            line->setContentsMargins(side_space, 4, side_space, 4);
            // Margins, spacing and the name box's width match those of labelled_row, with the name
            // box in the caption's place, so the value box starts where the other rows' boxes do.
            line->setSpacing(side_space);
            FieldBox* name = field_box(InputKey::custom_name(id), this, caption_width);
            FieldBox* value = field_box(InputKey::custom_value(id), this, std::nullopt);
            // Name first, then value: code that reads boxes_ by position relies on this order.
            boxes_ = {name, value};
            line->addWidget(name);
            line->addWidget(value, 1);
            // Kept in a member, unlike the remove button, and made with an empty text.
            hide_ = icon_button(context, design::element_id("hide-field", id), "icons/eye.svg", 16,
                                QString(), this);
            QObject::connect(hide_, &QAbstractButton::clicked, this, [this, id] {
                form().toggle_custom_field_hidden(id);
                port_.changed();
            });
            auto* remove =
                icon_button(context, design::element_id("remove-field", id), "icons/x.svg", 16,
                            qtext(i18n::translate("form.removeField")), this);
            QObject::connect(remove, &QAbstractButton::clicked, this, [this, id] {
                form().remove_custom_field(id);
                port_.changed();
            });
            line->addWidget(hide_);
            line->addWidget(remove);
            break;
        }
        case BodyPart::Note: {
            setObjectName(QStringLiteral("row-note"));
            QHBoxLayout* line = labelled_row(Qt::AlignTop);
            auto* box = new FieldBox(globals(), this);
            // In a secure note the note gets the tall box; for other kinds it is one row among
            // many and gets 68.
            box->setFixedHeight(state.kind == vault::ContentKind::SecureNote ? 288 : 68);
            box->row()->setContentsMargins(6, 6, 6, 6);
            // The box is made first because it is the parent the port places the input in. The
            // port may return null, which is why the minimum height is set under a check.
            QWidget* notes = port_.place_input(state.notes_input.key, box);
            if (notes != nullptr) {
                // The notes scroll inside the box, whatever its height.
                notes->setMinimumHeight(1);
            }
            box->set_input(notes);
            box_ = box;
            line->addWidget(box, 1);
            break;
        }
        case BodyPart::Closing:
            build_closing();
            break;
    }
    // Must stay after the switch, since it works on the widgets made there. It is handed an empty
    // FormBody, so this first call has no body to read from.
    update_row(row, FormBody{});
}

// Installs the row's only top-level layout, so call it once per row: Qt refuses a second layout on
// the same widget. Call it after setObjectName too, because the caption's name is derived from the
// row's, as in "row-name-caption". What it returns already holds the caption; callers append their
// controls behind it.
QHBoxLayout* BodyRowView::labelled_row(Qt::Alignment caption_alignment) {
    auto* line = new QHBoxLayout(this);
    // The 4 above and 4 below are the 8 that the caption's minimum height takes off row_height.
    line->setContentsMargins(side_space, 4, side_space, 4);
    line->setSpacing(side_space);
    caption_ = plain_label(this);
    caption_->setObjectName(objectName() + QStringLiteral("-caption"));
    caption_->setFixedWidth(caption_width);
    // The caption's line makes the row 44 px high with the 36 px boxes beside it.
    caption_->setMinimumHeight(caption_alignment == Qt::AlignTop ? 28 : row_height - 8);
    line->addWidget(caption_, 0, caption_alignment);
    return line;
}

// Makes a box and has the port place the input for `key` in it. With a width the box is fixed;
// without one it expands sideways, and the caller adds it with a stretch factor. The box is not
// added to any layout here.
FieldBox* BodyRowView::field_box(InputKey key, QWidget* parent, std::optional<int> width) {
    auto* box = new FieldBox(globals(), parent);
    box->set_input(port_.place_input(key, box));
    if (width) {
        box->setFixedWidth(*width);
    } else {
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    return box;
}

// Builds a single-input row, then puts the extras of a password, card number or phone inside the
// box, next to the input. Other fields get none.
void BodyRowView::field_control(FieldId id) {
    setObjectName(design::element_id("row", std::to_underlying(id)));
    QHBoxLayout* line = labelled_row();
    box_ = field_box(InputKey::field(id), this, field_box_width(id));
    // A box of fixed width is followed by a stretch that takes up the rest of the line and holds
    // it at the left; one without a width fills the line itself.
    if (field_box_width(id)) {
        line->addWidget(box_);
        line->addStretch(1);
    } else {
        line->addWidget(box_, 1);
    }
    framework::AppContext& context = port_.context();
    if (id == FieldId::Password) {
        auto* generate = text_button(context, QStringLiteral("generate"),
                                     qtext(i18n::translate("form.generate")),
                                     design::kit::kit_color(globals(), "ring"), box_);
        // With no focus policy a click leaves the keyboard focus where it was, so the user can
        // generate a password and go on typing in the input.
        generate->setFocusPolicy(Qt::NoFocus);
        const QString keys = hint_of<item_form::Generate>(context);
        // Without a bound key there is nothing to show, so the button stays without a keycap.
        if (!keys.isEmpty()) {
            auto* cap = new design::KeycapView(globals(), {keys, false}, generate);
            cap->setObjectName(QStringLiteral("generate-keys"));
            generate->row()->addWidget(cap);
        }
        QObject::connect(generate, &QAbstractButton::clicked, this, [this] {
            form().generate_password();
            port_.changed();
        });
        box_->row()->addWidget(generate);
        generate_ = generate;
    } else if (id == FieldId::CardNumber) {
        // Left empty here: the label reserves the brand's place behind the card number.
        brand_ = plain_label(box_);
        brand_->setObjectName(QStringLiteral("card-brand-name"));
        box_->row()->addWidget(brand_);
    } else if (id == FieldId::Phone) {
        auto* button = new design::kit::Button(box_);
        button->setObjectName(QStringLiteral("phone-country"));
        button->set_radius(6);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        const QColor hover = design::kit::kit_color(globals(), "muted.background");
        const QColor muted = design::kit::kit_color(globals(), "muted.foreground");
        button->set_colors({Qt::transparent, hover, hover, muted, Qt::transparent},
                           {Qt::transparent, hover, hover, muted, Qt::transparent});
        button->row()->setContentsMargins(4, 0, 4, 0);
        button->row()->setSpacing(4);
        // The fixed size keeps the code and the number beside the flag from shifting when another
        // country's flag is shown.
        country_flag_ = new QLabel(button);
        country_flag_->setObjectName(QStringLiteral("phone-country-flag"));
        country_flag_->setFixedSize(20, 15);
        country_code_ = plain_label(button);
        country_code_->setObjectName(QStringLiteral("phone-country-code"));
        set_colour(country_code_, muted);
        button->row()->addWidget(country_flag_);
        button->row()->addWidget(country_code_);
        button->row()->addWidget(new design::IconView("icons/chevron-down.svg", 14, muted,
                                                      design::IconView::Look::Tinted, button));
        QObject::connect(button, &QAbstractButton::clicked, this, [this] {
            // The hook is optional. Without one the click does nothing and no change is reported.
            if (form().hooks.toggle_country_picker) {
                form().hooks.toggle_country_picker(form());
                port_.changed();
            }
        });
        // field_box has already put the input in the box, so position 0 places the country button
        // in front of the number, whereas the password and card extras are appended behind theirs.
        box_->row()->insertWidget(0, button);
        country_ = button;
    }
}

// Builds the last line of the form: a box for a tag, then the links that add a tag and a custom
// field. The links' handlers capture no id, as they create something new instead of acting on an
// existing row.
void BodyRowView::build_closing() {
    setObjectName(QStringLiteral("closing-line"));
    framework::AppContext& context = port_.context();
    flow_ = new FlowLine(this);
    flow_->setContentsMargins(side_space, 8, side_space, 8);
    flow_->setSpacing(8);

    auto* pill = new FieldBox(globals(), this);
    pill->setObjectName(QStringLiteral("tag-pill"));
    pill->setFixedHeight(34);
    pill->row()->setContentsMargins(14, 0, 14, 0);
    // Hidden from the start but still given place 0 below, so that it comes before the two links
    // once it is shown.
    pill->hide();
    // Both members point to the same widget, so a change made through one is seen through the
    // other.
    tag_box_ = pill;
    tag_pill_ = pill;
    flow_->place(0, pill);

    const QColor muted = design::kit::kit_color(globals(), "muted.foreground");
    auto* add_tag = add_link(context, QStringLiteral("add-tag"),
                             qtext(i18n::translate("form.addTag")), muted, this);
    QObject::connect(add_tag, &QAbstractButton::clicked, this, [this] {
        form().open_tag_input();
        port_.changed();
    });
    auto* add_field = add_link(context, QStringLiteral("add-field"),
                               qtext(i18n::translate("form.addField")), muted, this);
    QObject::connect(add_field, &QAbstractButton::clicked, this, [this] {
        form().add_custom_field();
        port_.changed();
    });
    // The numbers passed to place set the order: pill 0, tag link 1, field link 2. Anything added
    // to this line has to fit into that numbering.
    flow_->place(1, add_tag);
    flow_->place(2, add_field);
}

}  // namespace vorlamen::command::form
