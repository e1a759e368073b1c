#include "command/form/form_rows_view.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "command/form/chips/chips.h"
#include "command/form/model/field_box.h"
#include "command/form/model/list_moves.h"
#include "command/generator/generator_panel.h"
#include "command/generator/password_text.h"
#include "command/generator/rules/strength.h"
#include "design/element_id.h"
#include "design/icon_pixmap.h"
#include "design/keycap.h"
#include "design/kit/button.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "framework/app_context.h"
#include "shell/actions/actions.h"
#include "shell/i18n/translate.h"
#include "vault/model/card.h"

namespace vorlamen::command::form {

using vault::FieldId;

namespace {

constexpr int caption_width = 128;
constexpr int side_space = 12;
constexpr int row_height = 44;
constexpr int box_height = 36;
// Under the inputs: side space, caption column and gap.
constexpr int input_indent = side_space + caption_width + side_space;

QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont rubik(int px, QFont::Weight weight = QFont::Normal) {
    QFont font(QStringLiteral("Rubik"));
    font.setPixelSize(px);
    font.setWeight(weight);
    return font;
}

QString css(const QColor& colour) {
    return colour.name(QColor::HexArgb);
}

// Item texts come from other people's shares: never read as markup.
QLabel* plain_label(QWidget* parent, int px = 14, QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(rubik(px, weight));
    return label;
}

// A one-line label that shows as much of its text as fits, cut with "…" at its width.
class ElidedLabel final : public QLabel {
  public:
    ElidedLabel(QWidget* parent, int px, QFont::Weight weight) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setFont(rubik(px, weight));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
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
    void elide() {
        const QString shown =
            QFontMetricsF(font()).elidedText(full_, Qt::ElideRight, contentsRect().width());
        if (text() != shown) {
            setText(shown);
        }
    }
    QString full_;
};

void set_colour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    if (palette.color(QPalette::WindowText) == colour) {
        return;
    }
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void set_text_if(QLabel* label, const QString& text) {
    if (label->text() != text) {
        label->setText(text);
    }
}

// Keystroke names of `action` in "ItemForm", joined.
template <class A>
QString hint_of(framework::AppContext& context) {
    QStringList keys;
    for (const std::string& key : context.keymap().keystroke_for(A{}, "ItemForm")) {
        keys << QString::fromStdString(key);
    }
    return keys.join(QLatin1Char('-'));
}

design::kit::Button* text_button(framework::AppContext& context, const QString& id,
                                 const QString& label, const QColor& colour, QWidget* parent) {
    auto* button = new design::kit::Button(parent);
    button->setObjectName(id);
    button->set_radius(8);
    button->setFixedHeight(28);
    const QColor hover = design::kit::kit_color(context.globals(), "muted.background");
    button->set_colors(
        {Qt::transparent, hover, hover, colour, Qt::transparent},
        {Qt::transparent, Qt::transparent, Qt::transparent, colour, Qt::transparent});
    button->set_focus_ring(design::kit::kit_color(context.globals(), "ring"));
    button->setCursor(Qt::PointingHandCursor);
    auto* text = plain_label(button, 14, QFont::Medium);
    text->setObjectName(id + QStringLiteral("-label"));
    text->setText(label);
    // The kit's theme styles labels inside buttons, so a palette alone would not hold.
    text->setStyleSheet(QStringLiteral("color: %1;").arg(css(colour)));
    button->row()->setContentsMargins(8, 0, 8, 0);
    button->row()->addWidget(text);
    return button;
}

design::kit::Button* icon_button(framework::AppContext& context, const QString& id,
                                 std::string_view icon, int icon_px, const QString& tooltip,
                                 QWidget* parent) {
    auto* button = new design::kit::Button(parent);
    button->setObjectName(id);
    button->set_radius(8);
    button->setFixedSize(32, 32);
    const QColor hover = design::kit::kit_color(context.globals(), "muted.background");
    const QColor muted = design::kit::kit_color(context.globals(), "muted.foreground");
    button->set_colors({Qt::transparent, hover, hover, muted, Qt::transparent},
                       {Qt::transparent, Qt::transparent, Qt::transparent, muted, Qt::transparent});
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    auto* view = new design::IconView(icon, icon_px, muted, design::IconView::Look::Tinted, button);
    view->setObjectName(id + QStringLiteral("-icon"));
    button->row()->setContentsMargins(0, 0, 0, 0);
    button->row()->addWidget(view, 0, Qt::AlignCenter);
    return button;
}

// Swaps the icon of an `icon_button`.
void set_button_icon(framework::AppContext& context, design::kit::Button* button,
                     std::string_view icon, int icon_px) {
    auto* view = button->findChild<design::IconView*>();
    if (view != nullptr && view->path() == qtext(icon)) {
        return;
    }
    delete view;
    const QColor muted = design::kit::kit_color(context.globals(), "muted.foreground");
    auto* fresh =
        new design::IconView(icon, icon_px, muted, design::IconView::Look::Tinted, button);
    fresh->setObjectName(button->objectName() + QStringLiteral("-icon"));
    button->row()->addWidget(fresh, 0, Qt::AlignCenter);
}

// "add-tag" and "add-field": the plus and the label in `colour`.
design::kit::Button* add_link(framework::AppContext& context, const QString& id,
                              const QString& label, const QColor& colour, QWidget* parent) {
    auto* button = text_button(context, id, label, colour, parent);
    auto* plus =
        new design::IconView("icons/plus.svg", 16, colour, design::IconView::Look::Tinted, button);
    button->row()->insertWidget(0, plus);
    button->row()->setSpacing(4);
    button->setFixedHeight(34);
    return button;
}

// The closing line: its items left to right, wrapping onto further lines when the row is full.
class FlowLine final : public QLayout {
  public:
    explicit FlowLine(QWidget* parent) : QLayout(parent) {}
    ~FlowLine() override {
        while (QLayoutItem* item = takeAt(0)) {
            delete item;
        }
    }
    // Puts `widget` at `index`, taking it from where it stood.
    void place(int index, QWidget* widget) {
        for (qsizetype i = 0; i < items_.size(); ++i) {
            if (items_[i]->widget() == widget) {
                if (i == index) {
                    return;
                }
                delete items_.takeAt(i);
                break;
            }
        }
        addChildWidget(widget);
        items_.insert(std::min<qsizetype>(index, items_.size()), new QWidgetItem(widget));
        invalidate();
    }
    void addItem(QLayoutItem* item) override { items_.append(item); }
    [[nodiscard]] int count() const override { return static_cast<int>(items_.size()); }
    [[nodiscard]] QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < items_.size() ? items_[index] : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override {
        return arrange(QRect(0, 0, width, 0), false);
    }
    [[nodiscard]] QSize sizeHint() const override { return minimumSize(); }
    [[nodiscard]] QSize minimumSize() const override {
        QSize size;
        for (const QLayoutItem* item : items_) {
            size = size.expandedTo(item->minimumSize());
        }
        const QMargins m = contentsMargins();
        return size + QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

  private:
    int arrange(const QRect& rect, bool apply) const {
        const QMargins m = contentsMargins();
        const QRect area = rect.marginsRemoved(m);
        const int gap = spacing() >= 0 ? spacing() : 8;
        int x = area.x();
        int y = area.y();
        int line = 0;
        for (QLayoutItem* item : items_) {
            if (item->isEmpty()) {
                continue;
            }
            const QSize hint = item->sizeHint();
            if (x > area.x() && x + hint.width() > area.right() + 1) {
                x = area.x();
                y += line + gap;
                line = 0;
            }
            if (apply) {
                item->setGeometry(QRect(QPoint(x, y), hint));
            }
            x += hint.width() + gap;
            line = std::max(line, hint.height());
        }
        return y + line - rect.y() + m.bottom();
    }

    QList<QLayoutItem*> items_;
};

}  // namespace

int measure_text_width(const QString& text, int px, QFont::Weight weight) {
    if (text.isEmpty()) {
        return 0;
    }
    return static_cast<int>(std::ceil(QFontMetricsF(rubik(px, weight)).horizontalAdvance(text)));
}

QWidget* tag_chip(FormViewPort& port, const std::string& text, QWidget* parent) {
    const QColor border = design::kit::kit_color(port.context().globals(), "input.border");
    auto* chip = new QWidget(parent);
    chip->setObjectName(QStringLiteral("tag-chip"));
    chip->setFixedHeight(34);
    chip->setStyleSheet(QStringLiteral("#tag-chip { border: 1.5px solid %1; border-radius: 17px; }")
                            .arg(css(border)));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(14, 0, 8, 0);
    row->setSpacing(4);
    auto* label = plain_label(chip, 14, QFont::DemiBold);
    label->setText(qtext(text));
    row->addWidget(label);
    auto* remove = icon_button(port.context(), QStringLiteral("remove-tag-") + qtext(text),
                               "icons/x.svg", 14, QString(), chip);
    remove->setFixedSize(22, 22);
    QObject::connect(remove, &QAbstractButton::clicked, chip, [&port, text] {
        port.form().remove_tag(text);
        port.changed();
    });
    row->addWidget(remove);
    return chip;
}

// --- FieldBox ----------------------------------------------------------------------------------

FieldBox::FieldBox(const framework::AppGlobals& globals, QWidget* parent)
    : QWidget(parent), globals_(globals), row_(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("field-box"));
    setFixedHeight(box_height);
    row_->setContentsMargins(10, 0, 10, 0);
    row_->setSpacing(8);
    setCursor(Qt::IBeamCursor);
}

void FieldBox::set_input(QWidget* input) {
    if (input_ == input) {
        return;
    }
    if (input_ != nullptr) {
        row_->removeWidget(input_);
    }
    input_ = input;
    row_->addWidget(input, 1);
}

void FieldBox::set_state(bool focused, bool invalid) {
    if (focused_ == focused && invalid_ == invalid) {
        return;
    }
    focused_ = focused;
    invalid_ = invalid;
    update();
}

void FieldBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const design::palette::Palette& palette = design::palette::palette(globals_);
    const QColor edge = invalid_   ? palette.error
                        : focused_ ? design::kit::kit_color(globals_, "ring")
                                   : design::kit::kit_color(globals_, "input.border");
    painter.setPen(QPen(edge, 1.5));
    painter.setBrush(palette.card);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
}

void FieldBox::mousePressEvent(QMouseEvent* event) {
    if (input_ != nullptr && event->button() == Qt::LeftButton) {
        // Taken here: the focus renders the form again, which may delete this box, so the press
        // must not travel on to its parent.
        event->accept();
        input_->setFocus(Qt::MouseFocusReason);
        return;
    }
    QWidget::mousePressEvent(event);
}

// --- BodyRowView -------------------------------------------------------------------------------

class BodyRowView final : public QWidget {
  public:
    BodyRowView(FormViewPort& port, const BodyRow& row, QWidget* parent);
    void update_row(const BodyRow& row, const FormBody& body);
    [[nodiscard]] QWidget* tag_pill() const noexcept { return tag_pill_; }

  private:
    [[nodiscard]] ItemForm& form() { return port_.form(); }
    [[nodiscard]] const framework::AppGlobals& globals() { return port_.context().globals(); }
    // A handler ran: redraw.
    template <class F>
    auto run(F step) {
        return [this, step] {
            step(form());
            port_.changed();
        };
    }
    QHBoxLayout* labelled_row(Qt::Alignment caption_alignment = Qt::AlignVCenter);
    void set_caption(const BodyRow& row);
    FieldBox* field_box(InputKey key, QWidget* parent, std::optional<int> width);

    void field_control(FieldId id);
    void update_field(const BodyRow& row, const FormBody& body);
    void build_closing();
    void update_closing();

    FormViewPort& port_;
    BodyPart part_;
    BodyRow shown_;
    bool caption_shown_ = false;
    QLabel* caption_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* second_text_ = nullptr;
    FieldBox* box_ = nullptr;
    std::vector<FieldBox*> boxes_;
    std::vector<chips::ChoiceChip*> chips_;
    QWidget* generate_ = nullptr;
    QLabel* brand_ = nullptr;
    QWidget* country_ = nullptr;
    QLabel* country_flag_ = nullptr;
    QLabel* country_code_ = nullptr;
    std::string country_shown_;
    generator::PasswordText* password_ = nullptr;
    QLabel* strength_ = nullptr;
    QLabel* options_label_ = nullptr;
    QWidget* passkey_plain_ = nullptr;
    QWidget* passkey_question_ = nullptr;
    design::kit::Button* hide_ = nullptr;
    FlowLine* flow_ = nullptr;
    std::map<std::string, QWidget*> tag_chips_;
    std::vector<std::string> tag_order_;
    QWidget* tag_pill_ = nullptr;
    FieldBox* tag_box_ = nullptr;
};

BodyRowView::BodyRowView(FormViewPort& port, const BodyRow& row, QWidget* parent)
    : QWidget(parent), port_(port), part_(row.part), shown_(row) {
    framework::AppContext& context = port_.context();
    const design::palette::Palette& palette = design::palette::palette(globals());
    const QColor muted = design::kit::kit_color(globals(), "muted.foreground");
    ItemForm& state = form();
    switch (row.part) {
        case BodyPart::Notice: {
            setObjectName(QStringLiteral("changed-elsewhere"));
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
            field_control(static_cast<FieldId>(std::to_underlying(row.row)));
            break;
        case BodyPart::Message: {
            setObjectName(design::element_id("field-problem", std::to_underlying(row.row)));
            auto* line = new QHBoxLayout(this);
            line->setContentsMargins(input_indent, 0, side_space, 0);
            text_ = plain_label(this);
            text_->setFixedHeight(20);
            set_colour(text_, palette.error);
            line->addWidget(text_);
            break;
        }
        case BodyPart::PasswordLine: {
            setObjectName(QStringLiteral("password-extras"));
            auto* column = new QVBoxLayout(this);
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
            options_label_ = options->findChild<QLabel*>();
            QObject::connect(options, &QAbstractButton::clicked, this, [this] {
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
            column->addWidget(port_.generator_panel(this));
            break;
        }
        case BodyPart::NameRow: {
            setObjectName(QStringLiteral("row-name"));
            QHBoxLayout* line = labelled_row();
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
            const auto id = static_cast<std::uint32_t>(row.sub);
            setObjectName(design::element_id("row-site", id));
            // The box starts where the other rows' boxes do; only its button sits closer.
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            labelled_row()->addLayout(line, 1);
            box_ = field_box(InputKey::website(id), this, std::nullopt);
            line->addWidget(box_, 1);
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
            passkey_plain_ = new QWidget(this);
            auto* plain = new QHBoxLayout(passkey_plain_);
            plain->setContentsMargins(0, 0, 0, 0);
            auto* label = new ElidedLabel(passkey_plain_, 16, QFont::Medium);
            label->setObjectName(design::element_id("passkey-label", index));
            for (const PasskeyRow& passkey : state.passkeys) {
                if (passkey.index == index) {
                    label->set_full_text(qtext(passkey.label.view()));
                }
            }
            text_ = label;
            plain->addWidget(text_, 1);
            auto* remove =
                text_button(context, design::element_id("remove-passkey", index),
                            qtext(i18n::translate("form.remove")),
                            design::kit::kit_color(globals(), "foreground"), passkey_plain_);
            QObject::connect(remove, &QAbstractButton::clicked, this, [this, index] {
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
            line->setSpacing(side_space);
            FieldBox* name = field_box(InputKey::custom_name(id), this, caption_width);
            FieldBox* value = field_box(InputKey::custom_value(id), this, std::nullopt);
            boxes_ = {name, value};
            line->addWidget(name);
            line->addWidget(value, 1);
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
            box->setFixedHeight(state.kind == vault::ContentKind::SecureNote ? 288 : 68);
            box->row()->setContentsMargins(6, 6, 6, 6);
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
    update_row(row, FormBody{});
}

QHBoxLayout* BodyRowView::labelled_row(Qt::Alignment caption_alignment) {
    auto* line = new QHBoxLayout(this);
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
    const QFont font = rubik(14, row.focused || row.invalid ? QFont::Medium : QFont::Normal);
    if (caption_->font() != font) {
        caption_->setFont(font);
    }
    set_text_if(caption_, QFontMetricsF(font).elidedText(full, Qt::ElideRight, caption_width));
    const QColor colour = row.invalid   ? design::palette::palette(globals()).error
                          : row.focused ? design::kit::kit_color(globals(), "ring")
                                        : design::kit::kit_color(globals(), "muted.foreground");
    set_colour(caption_, colour);
}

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

void BodyRowView::field_control(FieldId id) {
    setObjectName(design::element_id("row", std::to_underlying(id)));
    QHBoxLayout* line = labelled_row();
    box_ = field_box(InputKey::field(id), this, field_box_width(id));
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
        generate->setFocusPolicy(Qt::NoFocus);
        const QString keys = hint_of<item_form::Generate>(context);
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
            if (form().hooks.toggle_country_picker) {
                form().hooks.toggle_country_picker(form());
                port_.changed();
            }
        });
        box_->row()->insertWidget(0, button);
        country_ = button;
    }
}

void BodyRowView::update_field(const BodyRow& row, const FormBody& body) {
    box_->set_state(row.focused, row.invalid);
    ItemForm& state = form();
    const auto id = static_cast<FieldId>(std::to_underlying(row.row));
    if (generate_ != nullptr) {
        const auto found = state.inputs.find(id);
        const bool typing =
            row.focused && found != state.inputs.end() && !found->second.text.empty();
        generate_->setVisible(!typing);
    }
    if (brand_ != nullptr) {
        set_text_if(brand_,
                    body.card_brand ? qtext(vault::card_brand_name(*body.card_brand)) : QString());
        brand_->setVisible(body.card_brand.has_value());
    }
    if (country_ != nullptr && country_shown_ != state.phone_region + "|") {
        country_shown_ = state.phone_region + "|";
        const std::optional<CountryButton> button = country_button(state.phone_region);
        country_->setVisible(button.has_value());
        if (button) {
            QString code = qtext(button->code).toLower();
            country_flag_->setPixmap(design::image_pixmap(("flags/" + code + ".png").toStdString(),
                                                          {20, 15}, devicePixelRatioF()));
            country_code_->setText(QStringLiteral("+") + QString::number(button->calling_code));
        }
    }
}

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
    pill->hide();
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
    flow_->place(1, add_tag);
    flow_->place(2, add_field);
}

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
                delete it->second;
                it = tag_chips_.erase(it);
            } else {
                ++it;
            }
        }
        std::set<std::string> placed;
        int at = 0;
        for (const std::string& text : order) {
            if (!placed.insert(text).second) {
                continue;
            }
            QWidget*& chip = tag_chips_[text];
            if (chip == nullptr) {
                chip = tag_chip(port_, text, this);
                chip->show();
            }
            flow_->place(at++, chip);
        }
        tag_order_ = std::move(order);
        updateGeometry();
    }
    if (state.tag_input) {
        // A hashtag input opened again is a new widget: the one closed before was deleted.
        tag_box_->set_input(port_.place_input(state.tag_input->key, tag_box_));
        const int advance =
            measure_text_width(qtext(state.tag_input->text.view()), 14, QFont::DemiBold);
        const int limit = std::max(96, width() - 2 * side_space);
        tag_box_->setFixedWidth(std::min(limit, std::max(96, advance + 32)));
        tag_box_->set_state(true, false);
        tag_box_->show();
    } else {
        tag_box_->hide();
    }
}

void BodyRowView::update_row(const BodyRow& row, const FormBody& body) {
    ItemForm& state = form();
    set_caption(row);
    switch (part_) {
        case BodyPart::Field:
            update_field(row, body);
            break;
        case BodyPart::Message: {
            QString text;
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
                password_->set_password(nullptr, {});
            }
            set_text_if(options_label_,
                        qtext(state.options_open ? i18n::translate("form.closeOptions")
                                                 : i18n::translate("form.options")));
            break;
        }
        case BodyPart::GeneratorPanel:
            break;
        case BodyPart::NameRow:
            for (FieldBox* box : boxes_) {
                box->set_state(box->input() != nullptr && box->input()->hasFocus(), false);
            }
            break;
        case BodyPart::IdentitySwitch:
            chips_[0]->set_selected(!state.company);
            chips_[1]->set_selected(state.company);
            break;
        case BodyPart::WifiSecurity:
            for (std::size_t i = 0; i < chips_.size(); ++i) {
                chips_[i]->set_selected(state.wifi_security &&
                                        std::to_underlying(*state.wifi_security) == i);
            }
            break;
        case BodyPart::Website:
        case BodyPart::Note:
            box_->set_state(row.focused, false);
            break;
        case BodyPart::Passkey: {
            const bool asked = state.passkey_question == row.sub;
            passkey_plain_->setVisible(!asked);
            passkey_question_->setVisible(asked);
            break;
        }
        case BodyPart::CustomField: {
            for (const CustomFieldRow& custom : state.custom_inputs) {
                if (custom.row != row.sub) {
                    continue;
                }
                set_button_icon(port_.context(), hide_,
                                custom.concealed ? "icons/eye-off.svg" : "icons/eye.svg", 16);
                hide_->setToolTip(qtext(custom.concealed ? i18n::translate("form.showValue")
                                                         : i18n::translate("form.hideValue")));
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
    shown_ = row;
}

// --- FormRowsView ------------------------------------------------------------------------------

FormRowsView::FormRowsView(FormViewPort& port, QWidget* parent)
    : QWidget(parent), port_(port), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("form-body"));
    // 0.75 rem at the sides is the rows' own; 4.5 rem below the last; 0.5 rem between rows.
    layout_->setContentsMargins(0, 8, 0, 72);
    layout_->setSpacing(8);
    layout_->addStretch(1);
}

FormRowsView::~FormRowsView() = default;

BodyRowView* FormRowsView::row(const BodyRow::Key& key) const {
    const auto found = rows_.find(key);
    return found != rows_.end() ? found->second : nullptr;
}

QWidget* FormRowsView::tag_pill() const {
    for (const auto& [key, view] : rows_) {
        if (key.part == BodyPart::Closing) {
            return view->tag_pill()->isVisible() ? view->tag_pill() : nullptr;
        }
    }
    return nullptr;
}

void FormRowsView::drop_rows() {
    show_body(FormBody{});
}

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
            layout_->insertWidget(static_cast<int>(i), view);
            view->show();
        }
        order_ = std::move(order);
    }
    for (const BodyRow& row : body.rows) {
        rows_.at(row.key())->update_row(row, body);
    }
}

}  // namespace vorlamen::command::form
