#include "command/details/share_view.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <utility>

#include "command/list_row.h"
#include "command/share_level.h"
#include "design/element_id.h"
#include "design/fonts.h"
#include "design/icon_pixmap.h"
#include "design/kind_icon.h"
#include "design/kit/theme_set.h"
#include "design/layout_roles.h"
#include "design/palette.h"
#include "framework/key_context.h"
#include "settings/elements/small_elements.h"
#include "shell/actions/actions.h"
#include "shell/i18n/translate.h"
#include "vault/base/unicode.h"
#include "window/press_listeners.h"

namespace vorlamen::command::details {
namespace {

using backup::ShareRow;

constexpr int panel_width = 384;
constexpr int list_cap = 352;

QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont font_px(int px, int weight) {
    QFont font(q(design::interface_family));
    font.setPixelSize(px);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QColor kc(const framework::AppGlobals& globals, std::string_view key) {
    return design::kit::kit_color(globals, key);
}

QPixmap icon(const QWidget& widget, std::string_view path, int px, const QColor& colour) {
    return design::icon_pixmap(path, QSize(px, px), colour, widget.devicePixelRatioF());
}

// A press that stops at the widget: sheets and menus keep it from the layers behind them.
class PressStop : public QWidget {
  public:
    explicit PressStop(QWidget* parent, std::function<void()> press = {})
        : QWidget(parent), press_(std::move(press)) {}

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (press_ && event->button() == Qt::LeftButton) {
            press_();
        }
    }

  private:
    std::function<void()> press_;
};

// A round icon button of the header.
class IconButton final : public QWidget {
  public:
    IconButton(const framework::AppGlobals& globals, const QString& id, QWidget* parent)
        : QWidget(parent), globals_(globals) {
        setObjectName(id);
        setFixedSize(36, 36);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }
    void set(const char* path, const QColor& colour, const QString& name) {
        path_ = path;
        colour_ = colour;
        setAccessibleName(name);
        setToolTip(name);
        update();
    }
    std::function<void()> on_click;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kc(globals_, "muted.background"));
            painter.drawRoundedRect(rect(), 12, 12);
        }
        painter.drawPixmap(QPoint(9, 9), icon(*this, path_, 18, colour_));
    }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (event->button() == Qt::LeftButton && on_click) {
            on_click();
        }
    }

  private:
    const framework::AppGlobals& globals_;
    const char* path_ = "";
    QColor colour_;
};

// A sheet's error line: plain wrapped text, 12 px, in `colour`.
QLabel* sheet_error_line(QWidget* parent, const char* id, const QColor& colour) {
    auto* line = new QLabel(parent);
    line->setObjectName(id);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setFont(font_px(12, 400));
    line->setContentsMargins(4, 6, 4, 0);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, colour);
    line->setPalette(palette);
    return line;
}

// A sheet's scrolled list of rows; `rows` is the column the rows go in, above a stretch.
QScrollArea* sheet_row_list(QWidget* parent, const char* id, QVBoxLayout*& rows) {
    auto* list = new QScrollArea(parent);
    list->setObjectName(id);
    list->setFrameShape(QFrame::NoFrame);
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setStyleSheet("background: transparent;");
    auto* holder = new QWidget(list);
    rows = new QVBoxLayout(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addStretch(1);
    list->setWidget(holder);
    return list;
}

QWidget* separator(const framework::AppGlobals& globals, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 8, 4, 8);
    auto* line = new QFrame(box);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, kc(globals, "border"));
    line->setPalette(p);
    layout->addWidget(line);
    return box;
}

// The 24 px tile of a space or group.
class IconTile final : public QWidget {
  public:
    IconTile(const framework::AppGlobals& globals, QWidget* parent)
        : QWidget(parent), globals_(globals) {
        setFixedSize(24, 24);
    }
    void set(const QColor& fill) {
        if (fill != fill_) {
            fill_ = fill;
            update();
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawRoundedRect(rect(), 8, 8);
        painter.drawPixmap(QPoint(5, 5),
                           icon(*this, "icons/users.svg", 14, kc(globals_, "foreground")));
    }

  private:
    const framework::AppGlobals& globals_;
    QColor fill_;
};

void fill_background(QWidget& widget, const std::optional<QColor>& colour, int radius) {
    QPainter painter(&widget);
    if (!colour) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(*colour);
    painter.drawRoundedRect(widget.rect(), radius, radius);
}

// Keeps a floating widget inside its parent.
void keep_inside(QWidget& widget) {
    const QWidget* parent = widget.parentWidget();
    if (parent == nullptr) {
        return;
    }
    QRect r = widget.geometry();
    r.moveLeft(std::clamp(r.left(), 0, std::max(0, parent->width() - r.width())));
    r.moveTop(std::clamp(r.top(), 0, std::max(0, parent->height() - r.height())));
    widget.setGeometry(r);
}

}  // namespace

// --- shared elements ----------------------------------------------------------------------------

ElidedText::ElidedText(const QFont& font, const QColor& colour, int line_height, QWidget* parent)
    : QWidget(parent), font_(font), colour_(colour), line_height_(line_height) {
    setMinimumWidth(0);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(line_height);
}

void ElidedText::set_text(const QString& text) {
    if (text != text_) {
        text_ = text;
        setAccessibleName(text);
        update();
    }
}

QSize ElidedText::sizeHint() const {
    return {QFontMetrics(font_).horizontalAdvance(text_), line_height_};
}

QSize ElidedText::minimumSizeHint() const {
    return {0, line_height_};
}

void ElidedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(colour_);
    const QFontMetrics metrics(font_);
    // Outside text is shown as it is, never as markup; one line, cut with "…".
    QString line = text_;
    line.replace(QChar('\n'), QChar(' '));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(line, Qt::ElideRight, width()));
}

ElidedText* row_title(const framework::AppGlobals& globals, const QString& text, QWidget* parent) {
    auto* title = new ElidedText(font_px(14, 400), kc(globals, "foreground"), 20, parent);
    title->set_text(text);
    return title;
}

RowLines::RowLines(const framework::AppGlobals& globals, QWidget* parent)
    : QWidget(parent),
      title_(row_title(globals, {}, this)),
      subtitle_(new ElidedText(font_px(12, 400), kc(globals, "muted.foreground"), 16, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title_);
    layout->addWidget(subtitle_);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void RowLines::set(const QString& title, const QString& subtitle) {
    title_->set_text(title);
    subtitle_->set_text(subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
}

RowLines* row_lines(const framework::AppGlobals& globals, const QString& title,
                    const QString& subtitle, QWidget* parent) {
    auto* lines = new RowLines(globals, parent);
    lines->set(title, subtitle);
    return lines;
}

PersonLines person_lines(const framework::AppGlobals& globals,
                         const std::optional<std::string>& name, const std::string& email,
                         QWidget* parent) {
    const bool named = name && !vault::is_blank(*name);
    PersonLines lines{
        row_lines(globals, q(named ? *name : email), named ? q(email) : QString(), parent),
        named ? 48 : 40};
    return lines;
}

ShareAvatar::ShareAvatar(const framework::AppGlobals& globals, QWidget* parent)
    : QWidget(parent), globals_(globals) {
    setFixedSize(24, 24);
}

void ShareAvatar::set(const std::string& text, bool highlighted) {
    const QString letter = q(avatar_letter(text));
    if (letter != letter_ || highlighted != highlighted_) {
        letter_ = letter;
        highlighted_ = highlighted;
        update();
    }
}

void ShareAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kc(globals_, highlighted_ ? "border" : "muted.background"));
    painter.drawEllipse(rect());
    painter.setFont(font_px(12, 600));
    painter.setPen(kc(globals_, "foreground"));
    painter.drawText(rect(), Qt::AlignCenter, letter_);
}

ShareAvatar* share_avatar(const framework::AppGlobals& globals, const std::string& text,
                          bool highlighted, QWidget* parent) {
    auto* avatar = new ShareAvatar(globals, parent);
    avatar->set(text, highlighted);
    return avatar;
}

LevelChip::LevelChip(const framework::AppGlobals& globals, QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(font_px(14, 400));
    QPalette p = label_->palette();
    p.setColor(QPalette::WindowText, design::palette::palette(globals).subtle_foreground);
    label_->setPalette(p);
    auto* chevron = new QLabel(this);
    chevron->setPixmap(icon(*this, "icons/chevron-down.svg", 14, kc(globals, "muted.foreground")));
    layout->addWidget(label_);
    layout->addWidget(chevron);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LevelChip::set_text(const QString& text) {
    if (label_->text() != text) {
        label_->setText(text);
    }
}

QString LevelChip::text() const {
    return label_->text();
}

LevelChip* share_level_chip(const framework::AppGlobals& globals, const QString& text,
                            QWidget* parent) {
    auto* chip = new LevelChip(globals, parent);
    chip->set_text(text);
    return chip;
}

MenuSurface::MenuSurface(const framework::AppGlobals& globals, QWidget* parent)
    : QFrame(parent), globals_(globals), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(6, 6, 6, 6);
    column_->setSpacing(0);
    setFixedWidth(184);
    setFocusPolicy(Qt::StrongFocus);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 115));
    shadow->setOffset(0, 12);
    shadow->setBlurRadius(32);
    setGraphicsEffect(shadow);
    framework::set_key_context(this, "CommandMenu");
    hide();
}

void MenuSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kc(globals_, "border"), 1));
    painter.setBrush(kc(globals_, "muted.background"));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

void MenuSurface::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

MenuSurface* menu_surface(const framework::AppGlobals& globals, QWidget* parent) {
    return new MenuSurface(globals, parent);
}

void bind_menu_keys(framework::KeyDispatcher& keys, MenuSurface* menu, MenuKeys answers) {
    auto shared = std::make_shared<MenuKeys>(std::move(answers));
    const auto run = [](const std::function<void()>& answer) {
        if (answer) {
            answer();
        }
        return framework::Handling::Handled;
    };
    keys.on_action<command_window::SelectPrevious>(menu,
                                                   [shared](const command_window::SelectPrevious&) {
                                                       if (shared->step) {
                                                           shared->step(-1);
                                                       }
                                                       return framework::Handling::Handled;
                                                   });
    keys.on_action<command_window::SelectNext>(menu, [shared](const command_window::SelectNext&) {
        if (shared->step) {
            shared->step(+1);
        }
        return framework::Handling::Handled;
    });
    keys.on_action<command_window::Confirm>(
        menu, [shared, run](const command_window::Confirm&) { return run(shared->confirm); });
    keys.on_action<command_window::Dismiss>(
        menu, [shared, run](const command_window::Dismiss&) { return run(shared->close); });
    keys.on_action<item_share::PickLevel>(
        menu, [](const item_share::PickLevel&) { return framework::Handling::Handled; });
}

MenuOptionRow::MenuOptionRow(const framework::AppGlobals& globals, QWidget* parent)
    : QWidget(parent), globals_(globals) {
    setFixedHeight(32);
    setAttribute(Qt::WA_Hover);
}

void MenuOptionRow::set(const QString& label, const QColor& colour, bool marked, bool highlighted,
                        bool inert) {
    if (label == label_ && colour == colour_ && marked == marked_ && highlighted == highlighted_ &&
        inert == inert_) {
        return;
    }
    label_ = label;
    colour_ = colour;
    marked_ = marked;
    highlighted_ = highlighted;
    inert_ = inert;
    setAccessibleName(label);
    setCursor(inert ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void MenuOptionRow::paintEvent(QPaintEvent*) {
    fill_background(*this, highlighted_ ? std::optional(kc(globals_, "border")) : std::nullopt, 8);
    QPainter painter(this);
    painter.setFont(font_px(14, marked_ ? 500 : 400));
    painter.setPen(colour_);
    painter.drawText(rect().adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, label_);
    if (marked_) {
        painter.drawPixmap(QPoint(width() - 10 - 14, 9),
                           icon(*this, "icons/check.svg", 14, kc(globals_, "foreground")));
    }
}

void MenuOptionRow::enterEvent(QEnterEvent*) {
    if (!inert_ && on_hover) {
        on_hover();
    }
}

void MenuOptionRow::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!inert_ && event->button() == Qt::LeftButton && on_click) {
        on_click();
    }
}

MenuOptionRow* menu_option_row(const framework::AppGlobals& globals, const QString& id,
                               const QString& label, const QColor& colour, bool marked,
                               bool highlighted, QWidget* parent) {
    auto* row = new MenuOptionRow(globals, parent);
    row->setObjectName(id);
    row->set(label, colour, marked, highlighted, false);
    return row;
}

RecipientField::RecipientField(const framework::AppGlobals& globals, QLineEdit* input,
                               QWidget* parent)
    : QWidget(parent), input_(input), fill_(design::palette::palette(globals).card) {
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    input->setParent(this);
    input->setFrame(false);
    input->setFont(font_px(14, 400));
    input->setStyleSheet("background: transparent;");
    QPalette p = input->palette();
    p.setColor(QPalette::Text, kc(globals, "foreground"));
    input->setPalette(p);
    layout->addWidget(input);
}

void RecipientField::set_border(const QColor& colour) {
    if (colour != border_) {
        border_ = colour;
        update();
    }
}

void RecipientField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border_, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
}

RecipientField* recipient_field(const framework::AppGlobals& globals, QLineEdit* input,
                                const QColor& border, QWidget* parent) {
    auto* field = new RecipientField(globals, input, parent);
    field->set_border(border);
    return field;
}

SendButton::SendButton(const framework::AppGlobals& globals, const QString& id, const QString& text,
                       QWidget* parent)
    : QWidget(parent), globals_(globals), spin_(new QVariantAnimation(this)) {
    setObjectName(id);
    setFixedSize(40, 40);
    setToolTip(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(800);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void SendButton::set_state(bool sending, bool busy) {
    if (sending == sending_ && busy == busy_) {
        return;
    }
    sending_ = sending;
    busy_ = busy;
    setEnabled(sending || !busy);
    // The loader turns only while sending.
    if (sending) {
        spin_->start();
    } else {
        spin_->stop();
    }
    update();
}

bool SendButton::loader_running() const {
    return spin_->state() == QAbstractAnimation::Running;
}

void SendButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kc(globals_, "muted.background"));
    painter.drawRoundedRect(rect(), 12, 12);
    if (sending_) {
        painter.translate(20, 20);
        painter.rotate(spin_->currentValue().toDouble());
        painter.drawPixmap(QPoint(-9, -9),
                           icon(*this, "icons/loader-circle.svg", 18, kc(globals_, "foreground")));
        return;
    }
    const QColor colour =
        busy_ ? design::palette::palette(globals_).disabled_foreground : kc(globals_, "foreground");
    painter.drawPixmap(QPoint(11, 11), icon(*this, "icons/send-horizontal.svg", 18, colour));
}

void SendButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && !busy_ && !sending_ && on_click) {
        on_click();
    }
}

SendButton* send_button(const framework::AppGlobals& globals, const QString& id,
                        const QString& text, bool sending, bool busy, QWidget* parent) {
    auto* button = new SendButton(globals, id, text, parent);
    button->set_state(sending, busy);
    return button;
}

design::kit::Button* account_share_button(const framework::AppGlobals& globals, const QString& id,
                                          std::function<void()> click, QWidget* parent) {
    design::kit::Button* button =
        settings::accent_button(globals, id, q(i18n::translate("details.share")));
    button->setParent(parent);
    if (click) {
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [click = std::move(click)] { click(); });
    }
    return button;
}

// --- the header ---------------------------------------------------------------------------------

ShareButton::ShareButton(const framework::AppGlobals& globals, QWidget* parent)
    : QWidget(parent), globals_(globals), loading_(new QWidget(this)) {
    setObjectName("share");
    setFixedHeight(36);
    setCursor(Qt::PointingHandCursor);
    loading_->setObjectName("share-count-loading");
    loading_->setFixedSize(10, 12);
    loading_->setAutoFillBackground(true);
    QPalette p = loading_->palette();
    QColor muted = kc(globals, "muted.foreground");
    muted.setAlphaF(0.3F);
    p.setColor(QPalette::Window, muted);
    loading_->setPalette(p);
    loading_->hide();
    set(false, true, 0);
}

void ShareButton::set(bool active, bool known, std::uint64_t count) {
    active_ = active;
    known_ = known;
    count_ = count;
    const QString name =
        count > 0 && known
            ? q(i18n::translate("details.sharedWith", {{"count", std::to_string(count)}}))
            : q(i18n::translate("details.share"));
    setAccessibleName(name);
    setToolTip(name);
    const int digits =
        known && count > 0
            ? QFontMetrics(font_px(14, 500)).horizontalAdvance(q(std::to_string(count)))
            : 0;
    setFixedWidth(known ? (count > 0 ? 36 + digits + 4 : 36) : 36 + 14);
    loading_->setVisible(!known);
    loading_->move(34, 12);
    update();
}

void ShareButton::paintEvent(QPaintEvent*) {
    fill_background(*this, active_ ? std::optional(kc(globals_, "muted.background")) : std::nullopt,
                    12);
    QPainter painter(this);
    const QColor foreground = kc(globals_, "foreground");
    painter.drawPixmap(QPoint(9, 9), icon(*this, "icons/share-2.svg", 18, foreground));
    if (known_ && count_ > 0) {
        painter.setFont(font_px(14, 500));
        painter.setPen(foreground);
        painter.drawText(QRect(32, 0, width() - 32, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         q(std::to_string(count_)));
    }
}

void ShareButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && on_click) {
        on_click();
    }
}

ShareButton* share_button(const framework::AppGlobals& globals, bool active, bool known,
                          std::uint64_t count, QWidget* parent) {
    auto* button = new ShareButton(globals, parent);
    button->set(active, known, count);
    return button;
}

DetailsHeader::DetailsHeader(const framework::AppGlobals& globals, DetailsView& view,
                             std::shared_ptr<ShareController> share, QWidget* slot)
    : QWidget(slot), globals_(globals), view_(view), share_(std::move(share)) {
    setObjectName("details-header-row");
    auto* title = slot->findChild<QLabel*>("details-title");
    auto* subtitle = slot->findChild<QLabel*>("details-subtitle");
    delete slot->layout();
    auto* slot_layout = new QVBoxLayout(slot);
    slot_layout->setContentsMargins(0, 0, 0, 0);
    slot_layout->addWidget(this);
    setFixedHeight(72);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    auto* back = new IconButton(globals, "back", this);
    back->set("icons/chevron-left.svg", kc(globals, "foreground"),
              q(i18n::translate("details.back")));
    back->on_click = [this] { (void)view_.press(DetailsKey::GoBack); };
    back_ = back;
    row->addWidget(back_);
    kind_ = new QWidget(this);
    kind_->setLayout(new QHBoxLayout);
    kind_->layout()->setContentsMargins(0, 0, 0, 0);
    row->addWidget(kind_);
    auto* column = new QWidget(this);
    auto* column_layout = new QVBoxLayout(column);
    column_layout->setContentsMargins(0, 0, 0, 0);
    column_layout->setSpacing(0);
    column_layout->setAlignment(Qt::AlignVCenter);
    if (title != nullptr && subtitle != nullptr) {
        title->setFont(font_px(24, 700));
        // At least the line's 28 px, and the label's own height where its text is taller, so
        // that no descender is cut.
        title->setMinimumHeight(28);
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        subtitle->setFixedHeight(20);
        title->setMinimumWidth(0);
        subtitle->setMinimumWidth(0);
        subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QPalette p = subtitle->palette();
        p.setColor(QPalette::WindowText, kc(globals, "muted.foreground"));
        subtitle->setPalette(p);
        column_layout->addWidget(title);
        column_layout->addWidget(subtitle);
    }
    row->addWidget(column, 1);
    control_ = new ShareButton(globals, this);
    control_->on_click = [this] { share_->toggle_share_sheet(); };
    row->addWidget(control_);
    auto* favorite = new IconButton(globals, "favorite", this);
    favorite->on_click = [this] {
        if (view_.controller().click_favorite()) {
            view_.render();
        }
    };
    favorite_ = favorite;
    row->addWidget(favorite_);
    auto* pin = new IconButton(globals, "pin", this);
    pin->on_click = [this] { (void)view_.press(DetailsKey::TogglePin); };
    pin_ = pin;
    row->addWidget(pin_);
}

void DetailsHeader::render() {
    const Details& d = share_->details();
    const DetailsModel& model = d.model;
    const QColor accent = design::palette::palette(globals_).key;
    const QColor muted = kc(globals_, "muted.foreground");
    const int kind =
        model.kind | (model.card_brand ? (static_cast<int>(*model.card_brand) + 1) << 8 : 0);
    if (kind != kind_code_ || d.icon != kind_picture_) {
        kind_code_ = kind;
        kind_picture_ = d.icon;
        while (QLayoutItem* item = kind_->layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        design::kind_icon::KindIcon tile;
        tile.kind = static_cast<vault::ContentKind>(model.kind);
        tile.brand = model.card_brand;
        if (d.icon) {
            if (QImage picture = decoded_icon(*d.icon); !picture.isNull()) {
                tile.image = std::move(picture);
            }
        }
        auto* view = new design::kind_icon::KindIconView(globals_, tile, kind_);
        view->setObjectName(QStringLiteral("details-kind-icon"));
        kind_->layout()->addWidget(view);
    }
    const bool trashed = model.trashed.has_value();
    if (!trashed && model.account_role == 0) {
        control_->set(d.keep_sheet.has_value(), true, share_->keep_count());
        control_->show();
    } else if (!trashed && model.account_role == 2 && model.access == 2) {
        control_->set(d.share_sheet.has_value(), share_->share_count_known(),
                      share_->share_count());
        control_->show();
    } else {
        control_->hide();
    }
    auto* favorite = static_cast<IconButton*>(favorite_);
    favorite->set(model.favorite ? "icons/star-filled.svg" : "icons/star.svg",
                  model.favorite ? accent : muted,
                  q(model.favorite ? i18n::translate("details.unfavorite")
                                   : i18n::translate("details.favorite")));
    favorite_->setVisible(view_.controller().offers_favorite());
    static_cast<IconButton*>(pin_)->set(
        d.pinned ? "icons/pin-filled.svg" : "icons/pin.svg", d.pinned ? accent : muted,
        q(d.pinned ? i18n::translate("details.unpin") : i18n::translate("details.pin")));
}

void render_details_header(DetailsHeader& header) {
    header.render();
}

// --- the share panel ----------------------------------------------------------------------------

// A grantee or invitation row.
class ItemShareView::Row final : public QWidget {
  public:
    Row(const framework::AppGlobals& globals, ItemShareView& panel)
        : QWidget(panel.list_->widget()),
          globals_(globals),
          panel_(panel),
          tile_(new IconTile(globals, this)),
          avatar_(new ShareAvatar(globals, this)),
          lines_(new RowLines(globals, this)),
          chip_(new LevelChip(globals, this)) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 0, 8, 0);
        layout->setSpacing(10);
        layout->addWidget(tile_);
        layout->addWidget(avatar_);
        layout->addWidget(lines_, 1);
        layout->addWidget(chip_);
        setCursor(Qt::PointingHandCursor);
    }
    void set(std::size_t overall, const DetailsShareSheet& sheet, const ShareAccess* access) {
        const std::size_t grantees = access ? access->grantees.size() : 0;
        // What the row shows; an unchanged row is left alone, so a moved highlight redraws two.
        const bool is_grantee = overall < grantees;
        Shown shown{overall,
                    false,
                    is_grantee ? std::optional(access->grantees[overall]) : std::nullopt,
                    is_grantee ? std::string() : sheet.invitations[overall - grantees].email,
                    access ? access->space_name : std::nullopt,
                    access ? access->space_people : 0};
        const bool menu_here =
            sheet.menu && ((overall < grantees && sheet.menu->section == MenuSection::Grantee &&
                            sheet.menu->row == overall) ||
                           (overall >= grantees && sheet.menu->section == MenuSection::Invitation &&
                            sheet.menu->row == overall - grantees));
        shown.highlighted =
            menu_here || (sheet.focus == ShareFocus::Row && sheet.selected_row == overall);
        if (shown_ && *shown_ == shown) {
            return;
        }
        shown_ = shown;
        overall_ = overall;
        highlighted_ = shown.highlighted;
        const QColor raised = kc(globals_, "muted.background");
        const QColor line = kc(globals_, "border");
        if (overall < grantees) {
            const ShareRow& row = access->grantees[overall];
            QString id;
            switch (row.kind) {
                case ShareRow::Kind::Space:
                    id = "share-space";
                    break;
                case ShareRow::Kind::Group:
                case ShareRow::Kind::Person:
                    id = "share-" + q(backup::share_row_key(row));
                    break;
            }
            setObjectName(id);
            const bool circle = row.kind != ShareRow::Kind::Person;
            tile_->setVisible(circle);
            avatar_->setVisible(!circle);
            tile_->set(highlighted_ ? line : raised);
            if (circle) {
                lines_->set(row.kind == ShareRow::Kind::Space
                                ? q(i18n::translate("details.everyone"))
                                : q(row.label),
                            q(recipient_subtitle(row, *access)));
                setFixedHeight(52);
            } else {
                const bool named = !vault::is_blank(row.label);
                avatar_->set(named ? row.label : row.recipient, highlighted_);
                lines_->set(q(named ? row.label : row.recipient),
                            named ? q(row.recipient) : QString());
                setFixedHeight(named ? 48 : 40);
            }
            chip_->set_text(q(share_level_name(row.level)));
        } else {
            const auto& invitation = sheet.invitations[overall - grantees];
            setObjectName("share-invited-" + q(invitation.email));
            tile_->hide();
            avatar_->show();
            avatar_->set(invitation.email, highlighted_);
            lines_->set(q(invitation.email), {});
            chip_->set_text(q(i18n::translate("backup.inviteSent")));
            setFixedHeight(40);
        }
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        fill_background(
            *this, highlighted_ ? std::optional(kc(globals_, "muted.background")) : std::nullopt,
            12);
    }
    void enterEvent(QEnterEvent*) override { panel_.share_->hover_share_row(overall_); }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (event->button() != Qt::LeftButton) {
            return;
        }
        const Details& d = panel_.share_->details();
        const std::size_t grantees = d.share_list ? d.share_list->grantees.size() : 0;
        if (overall_ < grantees) {
            panel_.share_->open_share_menu(MenuSection::Grantee, overall_);
        } else {
            panel_.share_->open_share_menu(MenuSection::Invitation, overall_ - grantees);
        }
    }

  private:
    struct Shown {
        std::size_t overall = 0;
        bool highlighted = false;
        std::optional<ShareRow> grantee;
        std::string invited;
        std::optional<std::string> space_name;
        std::uint32_t space_people = 0;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    const framework::AppGlobals& globals_;
    ItemShareView& panel_;
    std::optional<Shown> shown_;
    IconTile* tile_;
    ShareAvatar* avatar_;
    RowLines* lines_;
    LevelChip* chip_;
    std::size_t overall_ = 0;
    bool highlighted_ = false;
};

// A suggestion: the tile, the label with its match in weight 600, the subtitle.
class ItemShareView::Suggestion final : public QWidget {
  public:
    Suggestion(const framework::AppGlobals& globals, ItemShareView& panel, std::size_t index)
        : QWidget(panel.suggestions_), globals_(globals), panel_(panel), index_(index) {
        setObjectName(design::element_id("share-suggestion", index));
        setFixedHeight(48);
        setCursor(Qt::PointingHandCursor);
    }
    void set(const QString& before, const QString& match, const QString& after,
             const QString& subtitle, bool highlighted) {
        before_ = before;
        match_ = match;
        after_ = after;
        subtitle_ = subtitle;
        highlighted_ = highlighted;
        setAccessibleName(before + match + after);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        fill_background(*this, highlighted_ ? std::optional(kc(globals_, "border")) : std::nullopt,
                        8);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(design::palette::palette(globals_).card);
        painter.drawRoundedRect(QRect(8, 12, 24, 24), 8, 8);
        painter.drawPixmap(QPoint(13, 17),
                           icon(*this, "icons/users.svg", 14, kc(globals_, "foreground")));
        const int left = 8 + 24 + 10;
        const int room = width() - left - 8;
        painter.setClipRect(left, 0, room, height());
        int x = left;
        painter.setPen(kc(globals_, "foreground"));
        for (const auto& [text, weight] :
             {std::pair{before_, 400}, std::pair{match_, 600}, std::pair{after_, 400}}) {
            const QFont font = font_px(14, weight);
            painter.setFont(font);
            painter.drawText(QRect(x, 6, room, 20), Qt::AlignLeft | Qt::AlignVCenter, text);
            x += QFontMetrics(font).horizontalAdvance(text);
        }
        painter.setFont(font_px(12, 400));
        painter.setPen(kc(globals_, "muted.foreground"));
        painter.drawText(
            QRect(left, 26, room, 16), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(font_px(12, 400)).elidedText(subtitle_, Qt::ElideRight, room));
    }
    void enterEvent(QEnterEvent*) override { panel_.share_->hover_suggestion(index_); }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (event->button() == Qt::LeftButton) {
            panel_.share_->pick_share_suggestion(index_);
        }
    }

  private:
    const framework::AppGlobals& globals_;
    ItemShareView& panel_;
    std::size_t index_;
    QString before_, match_, after_, subtitle_;
    bool highlighted_ = false;
};

ItemShareView::ItemShareView(const framework::AppGlobals& globals,
                             std::shared_ptr<ShareController> share, QWidget* layer)
    : QWidget(layer), globals_(globals), share_(std::move(share)) {
    setObjectName("share-panel");
    card_ = new QFrame(this);
    card_->setObjectName("share-card");
    card_->setFixedWidth(panel_width);
    card_->setStyleSheet(QString("#share-card { background: %1; border: 1px solid %2; "
                                 "border-radius: 16px; }")
                             .arg(design::palette::palette(globals).card.name(QColor::HexArgb),
                                  kc(globals, "border").name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    auto* input_row = new QWidget(card_);
    auto* input_layout = new QHBoxLayout(input_row);
    input_layout->setContentsMargins(0, 0, 0, 0);
    input_layout->setSpacing(8);
    input_ = new QLineEdit;
    input_->setObjectName("share-input");
    input_->setPlaceholderText(q(i18n::translate("details.shareWith")));
    field_ = recipient_field(globals, input_, kc(globals, "input.border"), input_row);
    input_layout->addWidget(field_, 1);
    level_ = new design::kit::Button(input_row);
    level_->setObjectName("share-level");
    level_->setFixedHeight(40);
    level_->set_radius(12);
    level_->row()->setContentsMargins(12, 0, 8, 0);
    level_->row()->setSpacing(6);
    level_text_ = new QLabel(level_);
    level_text_->setFont(font_px(14, 500));
    auto* chevron = new QLabel(level_);
    chevron->setPixmap(icon(*this, "icons/chevron-down.svg", 16, kc(globals, "muted.foreground")));
    level_->row()->addWidget(level_text_);
    level_->row()->addWidget(chevron);
    connect(level_, &QAbstractButton::clicked, this,
            [this] { share_->open_share_menu(MenuSection::NextShare, 0); });
    input_layout->addWidget(level_);
    send_ = send_button(globals, "share-send", q(i18n::translate("common.send")), false, false,
                        input_row);
    send_->on_click = [this] { share_->submit_share_input(); };
    input_layout->addWidget(send_);
    column->addWidget(input_row);
    error_ = sheet_error_line(card_, "share-error", design::palette::palette(globals).error);
    column->addWidget(error_);
    list_separator_ = separator(globals, card_);
    column->addWidget(list_separator_);
    list_ = sheet_row_list(card_, "share-list", rows_layout_);
    column->addWidget(list_);
    loading_ = new QWidget(card_);
    loading_->setObjectName("share-loading");
    auto* loading_layout = new QVBoxLayout(loading_);
    loading_layout->setContentsMargins(0, 0, 0, 0);
    loading_layout->setSpacing(0);
    loading_layout->addWidget(separator(globals, loading_));
    for (QWidget* bar : settings::loading_rows(globals, 6, 3)) {
        loading_layout->addWidget(bar);
    }
    column->addWidget(loading_);
    closing_layer_ = new PressStop(card_, [this] { share_->close_share_menu(); });
    design::mark_overlay(*closing_layer_);
    closing_layer_->hide();

    suggestions_ = menu_surface(globals, this);
    suggestions_->setObjectName("share-suggestions");
    design::mark_overlay(*suggestions_);
    menu_ = menu_surface(globals, this);
    menu_->setObjectName("share-menu");
    design::mark_overlay(*menu_);
    hide();
}

ItemShareView::~ItemShareView() = default;

void ItemShareView::focus_input() {
    input_->setFocus();
}

void ItemShareView::focus_menu() {
    menu_->setFocus();
}

void ItemShareView::scroll_to_row(std::size_t row) {
    if (row < rows_.size()) {
        list_->ensureWidgetVisible(rows_[row], 0, 0);
    }
}

void ItemShareView::bind_keys(framework::KeyDispatcher& keys) {
    // The page's up and down move the selection; Enter and tab in the input are the panel's.
    keys.on_action<command_window::Confirm>(input_, [this](const command_window::Confirm&) {
        share_->on_share_input_enter();
        return framework::Handling::Handled;
    });
    keys.on_action<item_share::PickLevel>(input_, [this](const item_share::PickLevel&) {
        share_->open_share_menu(MenuSection::NextShare, 0);
        return framework::Handling::Handled;
    });
    bind_menu_keys(
        keys, menu_,
        {[this](int step) { share_->step_share_menu(step); },
         [this] { share_->confirm_share_menu(); }, [this] { share_->close_share_menu(); }});
}

void ItemShareView::render_rows() {
    const Details& d = share_->details();
    const DetailsShareSheet& sheet = *d.share_sheet;
    const ShareAccess* access = d.share_list ? &*d.share_list : nullptr;
    const std::size_t count = (access ? access->grantees.size() : 0) + sheet.invitations.size();
    while (rows_.size() > count) {
        delete rows_.back();
        rows_.pop_back();
    }
    while (rows_.size() < count) {
        auto* row = new Row(globals_, *this);
        rows_layout_->insertWidget(static_cast<int>(rows_.size()), row);
        rows_.push_back(row);
    }
    int height = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i]->set(i, sheet, access);
        height += rows_[i]->height();
    }
    list_->setFixedHeight(std::min(height, list_cap));
    list_->setVisible(count > 0);
    list_separator_->setVisible(count > 0);
    const DetailsModel& m = d.model;
    const bool first_load = m.account_role == 2 && m.access == 2 && !m.trashed && m.on_server;
    loading_->setVisible(count == 0 && !access && !d.share_list_state.failed && first_load);
}

void ItemShareView::render_suggestions(const ShareSuggestionList& list) {
    while (suggestion_rows_.size() > list.size()) {
        delete suggestion_rows_.back();
        suggestion_rows_.pop_back();
    }
    while (suggestion_rows_.size() < list.size()) {
        auto* row = new Suggestion(globals_, *this, suggestion_rows_.size());
        suggestions_->column()->addWidget(row);
        suggestion_rows_.push_back(row);
    }
    const Details& d = share_->details();
    const std::size_t highlighted = d.share_sheet->highlighted_suggestion;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const auto& item = list.items[k];
        const std::string& label = item.candidate->label;
        const auto& recipient = item.candidate->recipient;
        std::uint32_t people = recipient.kind == account::sharing::RecipientKind::Space
                                   ? d.share_list->space_people
                                   : 0;
        suggestion_rows_[k]->set(
            q(std::string_view(label).substr(0, item.begin)),
            q(std::string_view(label).substr(item.begin, item.end - item.begin)),
            q(std::string_view(label).substr(item.end)),
            q(recipient_subtitle(recipient.kind, people, d.share_list->space_name.value_or(""),
                                 recipient.name)),
            k == highlighted);
    }
    suggestions_->setVisible(!list.empty());
    if (list.empty()) {
        return;
    }
    // As wide as the field's outer edge, 2 px under it.
    const QPoint at = field_->mapTo(this, QPoint(0, field_->height() + 2));
    suggestions_->setFixedWidth(field_->width());
    suggestions_->adjustSize();
    suggestions_->move(at);
    suggestions_->raise();
}

void ItemShareView::render_menu() {
    const Details& d = share_->details();
    const DetailsShareSheet& sheet = *d.share_sheet;
    closing_layer_->setVisible(sheet.menu.has_value());
    closing_layer_->setGeometry(card_->rect());
    closing_layer_->raise();
    if (!sheet.menu) {
        menu_->hide();
        shown_menu_.reset();
        return;
    }
    const RowMenu& menu = *sheet.menu;
    const auto options = share_menu_options(menu.section);
    if (!shown_menu_ || shown_menu_->section != menu.section) {
        for (QWidget* w : options_) {
            delete w;
        }
        for (QWidget* w : dividers_) {
            delete w;
        }
        options_.clear();
        dividers_.clear();
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (options[i] == ShareMenuOption::Remove ||
                options[i] == ShareMenuOption::CancelInvitation) {
                QWidget* divider = separator(globals_, menu_);
                divider->layout()->setContentsMargins(4, 4, 4, 4);
                menu_->column()->addWidget(divider);
                dividers_.push_back(divider);
            }
            auto* row = new MenuOptionRow(globals_, menu_);
            row->setObjectName(design::element_id("share-level-option", i));
            const MenuSection section = menu.section;
            const ShareMenuOption option = options[i];
            row->on_hover = [this, i] { share_->hover_menu_option(i); };
            row->on_click = [this, section, option] {
                const auto& open = share_->details().share_sheet;
                if (open && open->menu) {
                    share_->run_share_menu_option(section, open->menu->row, option);
                }
            };
            menu_->column()->addWidget(row);
            options_.push_back(row);
        }
    }
    shown_menu_ = menu;
    const vault::ItemPermission highest = share_->open_menu_highest_level();
    std::optional<vault::ItemPermission> current;
    const QWidget* hang = level_;
    int hang_height = 40;
    if (menu.section == MenuSection::NextShare) {
        current = sheet.level;
    } else if (menu.section == MenuSection::Grantee && d.share_list &&
               menu.row < d.share_list->grantees.size()) {
        current = d.share_list->grantees[menu.row].level;
        hang = menu.row < rows_.size() ? rows_[menu.row] : nullptr;
    } else if (menu.section == MenuSection::Invitation) {
        const std::size_t overall = (d.share_list ? d.share_list->grantees.size() : 0) + menu.row;
        hang = overall < rows_.size() ? rows_[overall] : nullptr;
    }
    const design::palette::Palette& palette = design::palette::palette(globals_);
    for (std::size_t i = 0; i < options.size(); ++i) {
        const ShareMenuOption option = options[i];
        const bool allowed = option_allowed(option, highest);
        const auto level = option_level(option);
        QString label;
        QColor colour = kc(globals_, "foreground");
        switch (option) {
            case ShareMenuOption::Remove:
                label = q(i18n::translate("details.shareRemove"));
                colour = palette.error;
                break;
            case ShareMenuOption::Resend:
                label = q(i18n::translate("backup.resend"));
                break;
            case ShareMenuOption::CancelInvitation:
                label = q(i18n::translate("backup.cancelInvite"));
                colour = palette.error;
                break;
            default:
                label = q(share_level_name(*level));
                if (!allowed) {
                    colour = kc(globals_, "muted.foreground");
                }
        }
        const bool marked = level && menu.section != MenuSection::Invitation && current == level;
        options_[i]->set(label, colour, marked, allowed && i == menu.highlighted, !allowed);
    }
    if (hang == nullptr) {
        menu_->hide();  // the lists changed under it
        return;
    }
    hang_height = hang->height();
    menu_->adjustSize();
    const QPoint right = hang->mapTo(this, QPoint(hang->width(), hang_height));
    menu_->move(right.x() - menu_->width(), right.y());
    keep_inside(*menu_);
    menu_->show();
    menu_->raise();
}

void ItemShareView::place(const QWidget* anchor) {
    QWidget* layer = parentWidget();
    setGeometry(layer->rect());
    card_->adjustSize();
    QPoint top_right(layer->width() - 12, 72);
    if (anchor != nullptr && anchor->isVisible()) {
        top_right = layer->mapFromGlobal(
            anchor->mapToGlobal(QPoint(anchor->width(), anchor->height() + 6)));
    }
    card_->move(std::max(0, top_right.x() - card_->width()), top_right.y());
}

void ItemShareView::render(const QWidget* anchor) {
    const Details& d = share_->details();
    QWidget* layer = parentWidget();
    if (!d.share_sheet) {
        if (isVisible()) {
            hide();
            layer->clearMask();
            layer->hide();
        }
        return;
    }
    const DetailsShareSheet& sheet = *d.share_sheet;
    if (input_->text().toStdString() != share_->share_input()) {
        input_->setText(q(share_->share_input()));
    }
    const design::palette::Palette& palette = design::palette::palette(globals_);
    field_->set_border(sheet.invalid                      ? palette.error
                       : input_->hasFocus() || sheet.menu ? kc(globals_, "ring")
                                                          : kc(globals_, "input.border"));
    level_text_->setText(q(share_level_name(sheet.level)));
    const QColor level_fill = kc(
        globals_, sheet.menu && sheet.menu->section == MenuSection::NextShare ? "border"
                                                                              : "muted.background");
    const design::kit::ButtonColors level_colors{level_fill, level_fill, level_fill,
                                                 kc(globals_, "foreground"), level_fill};
    level_->set_colors(level_colors, level_colors);
    send_->set_state(sheet.busy && sheet.from_send, sheet.busy);
    error_->setText(sheet.error ? q(*sheet.error) : QString());
    error_->setVisible(sheet.error.has_value());
    render_rows();
    show();
    place(anchor);
    render_suggestions(share_->current_share_suggestions());
    render_menu();
    // The layer takes presses only where the panel draws.
    QRegion region(card_->geometry());
    if (suggestions_->isVisible()) {
        region += suggestions_->geometry();
    }
    if (menu_->isVisible()) {
        region += menu_->geometry().adjusted(0, 0, 0, 24);
    }
    layer->setMask(region);
    layer->show();
    layer->raise();
}

// --- the keep sheet -----------------------------------------------------------------------------

KeeperRow::KeeperRow(const framework::AppGlobals& globals, QWidget* parent)
    : QWidget(parent),
      globals_(globals),
      avatar_(new ShareAvatar(globals, this)),
      lines_(new RowLines(globals, this)),
      chip_(new LevelChip(globals, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 8, 0);
    layout->setSpacing(10);
    layout->addWidget(avatar_);
    layout->addWidget(lines_, 1);
    layout->addWidget(chip_);
    setCursor(Qt::PointingHandCursor);
}

void KeeperRow::set(std::size_t index, const std::string& email,
                    const std::optional<std::string>& name, bool invitation, bool target) {
    index_ = index;
    target_ = target;
    setObjectName("keep-" + q(email));
    const bool named = name && !vault::is_blank(*name);
    avatar_->set(named ? *name : email, target);
    lines_->set(q(named ? *name : email), named ? q(email) : QString());
    chip_->set_text(q(invitation ? i18n::translate("backup.inviteSent")
                                 : i18n::translate("details.shareLevels.view")));
    setFixedHeight(named ? 48 : 40);
    update();
}

void KeeperRow::paintEvent(QPaintEvent*) {
    fill_background(*this, target_ ? std::optional(kc(globals_, "muted.background")) : std::nullopt,
                    12);
}

void KeeperRow::enterEvent(QEnterEvent*) {
    if (on_hover) {
        on_hover(index_);
    }
}

void KeeperRow::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && on_click) {
        on_click(index_);
    }
}

void keeper_row(KeeperRow& row, const Details& details, std::size_t index, const std::string& email,
                const std::optional<std::string>& name, bool invitation) {
    const bool target = details.keep_sheet && details.keep_sheet->target == index;
    row.set(index, email, name, invitation, target);
}

KeepSheetView::KeepSheetView(const framework::AppGlobals& globals,
                             std::shared_ptr<ShareController> share, DetailsHooks& hooks,
                             ShareServices services, QWidget* layer)
    : QWidget(layer),
      globals_(globals),
      share_(std::move(share)),
      hooks_(hooks),
      services_(std::move(services)) {
    setObjectName("keep-panel");
    card_ = new QFrame(this);
    card_->setObjectName("keep-card");
    card_->setFixedWidth(panel_width);
    card_->setStyleSheet(QString("#keep-card { background: %1; border: 1px solid %2; "
                                 "border-radius: 16px; }")
                             .arg(design::palette::palette(globals).card.name(QColor::HexArgb),
                                  kc(globals, "border").name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    auto* input_row = new QWidget(card_);
    auto* input_layout = new QHBoxLayout(input_row);
    input_layout->setContentsMargins(0, 0, 0, 0);
    input_layout->setSpacing(8);
    input_ = new QLineEdit;
    input_->setObjectName("keep-input");
    field_ = recipient_field(globals, input_, kc(globals, "input.border"), input_row);
    input_layout->addWidget(field_, 1);
    invite_ = send_button(globals, "keep-invite", q(i18n::translate("backup.invite")), false, false,
                          input_row);
    invite_->on_click = [this] {
        if (hooks_.send_keep_invitation) {
            hooks_.send_keep_invitation();
        }
    };
    input_layout->addWidget(invite_);
    column->addWidget(input_row);
    error_ =
        sheet_error_line(card_, "keep-error", design::palette::palette(globals).attention_border);
    column->addWidget(error_);
    list_separator_ = separator(globals, card_);
    column->addWidget(list_separator_);
    list_ = sheet_row_list(card_, "keep-list", rows_layout_);
    column->addWidget(list_);
    column->addWidget(separator(globals, card_));
    hint_ = new QLabel(card_);
    hint_->setTextFormat(Qt::PlainText);
    hint_->setWordWrap(true);
    hint_->setFont(font_px(14, 400));
    hint_->setContentsMargins(4, 0, 4, 4);
    QPalette hp = hint_->palette();
    hp.setColor(QPalette::WindowText, kc(globals, "muted.foreground"));
    hint_->setPalette(hp);
    column->addWidget(hint_);
    closing_layer_ = new PressStop(this, [this] { share_->close_row_menu(); });
    design::mark_overlay(*closing_layer_);
    closing_layer_->hide();
    menu_ = menu_surface(globals, this);
    menu_->setObjectName("keep-menu");
    design::mark_overlay(*menu_);
    for (std::size_t i = 0; i < 2; ++i) {
        if (i == 1) {
            QWidget* divider = separator(globals, menu_);
            divider->layout()->setContentsMargins(4, 0, 4, 0);
            menu_->column()->addWidget(divider);
        }
        options_[i] = new MenuOptionRow(globals, menu_);
        options_[i]->setObjectName(design::element_id("keep-option", i));
        options_[i]->on_hover = [this, i] { share_->hover_keep_option(i); };
        options_[i]->on_click = [this, i] {
            const auto& sheet = share_->details().keep_sheet;
            if (sheet && sheet->target && hooks_.run_keep_entry_action) {
                hooks_.run_keep_entry_action(*sheet->target, i);
            }
        };
        menu_->column()->addWidget(options_[i]);
    }
    hide();
}

void KeepSheetView::focus_input() {
    input_->setFocus();
}

void KeepSheetView::focus_menu() {
    menu_->setFocus();
}

void KeepSheetView::bind_keys(framework::KeyDispatcher& keys) {
    // Two entries: either step moves the highlight to the other one.
    bind_menu_keys(keys, menu_,
                   {[this](int) {
                        const auto& sheet = share_->details().keep_sheet;
                        if (sheet) {
                            share_->hover_keep_option(sheet->menu_choice == 0 ? 1 : 0);
                        }
                    },
                    [this] {
                        const auto& sheet = share_->details().keep_sheet;
                        if (sheet && sheet->target && hooks_.run_keep_entry_action) {
                            hooks_.run_keep_entry_action(*sheet->target, sheet->menu_choice);
                        }
                    },
                    [this] { share_->close_row_menu(); }});
}

void KeepSheetView::render_menu(std::size_t entries) {
    const DetailsKeepSheet& sheet = *share_->details().keep_sheet;
    const bool open = sheet.row_menu_open && sheet.target && *sheet.target < entries &&
                      *sheet.target < rows_.size();
    closing_layer_->setVisible(sheet.row_menu_open);
    closing_layer_->setGeometry(rect());
    closing_layer_->raise();
    if (!open) {
        menu_->hide();
        return;
    }
    const std::size_t keepers =
        services_.keepers ? services_.keepers(share_->details().item_id).keepers.size() : 0;
    const bool invitation = *sheet.target >= keepers;
    const design::palette::Palette& palette = design::palette::palette(globals_);
    const QColor foreground = kc(globals_, "foreground");
    if (invitation) {
        options_[0]->set(
            q(option_label ? option_label(*sheet.target, 0) : i18n::translate("backup.resend")),
            foreground, false, sheet.menu_choice == 0, false);
        options_[1]->set(q(i18n::translate("backup.cancelInvite")), palette.error, false,
                         sheet.menu_choice == 1, false);
    } else {
        // Keepers can view only: the entry is checked and does nothing.
        options_[0]->set(q(i18n::translate("details.shareLevels.view")), foreground, true,
                         sheet.menu_choice == 0, false);
        options_[1]->set(q(i18n::translate("details.shareRemove")), palette.error, false,
                         sheet.menu_choice == 1, false);
    }
    const QWidget* row = rows_[*sheet.target];
    menu_->adjustSize();
    const QPoint right = row->mapTo(this, QPoint(row->width(), row->height()));
    menu_->move(right.x() - menu_->width(), right.y());
    keep_inside(*menu_);
    menu_->show();
    menu_->raise();
}

void KeepSheetView::render(const QWidget* anchor) {
    const Details& d = share_->details();
    QWidget* layer = parentWidget();
    if (!d.keep_sheet) {
        if (isVisible()) {
            hide();
            layer->clearMask();
            layer->hide();
        }
        return;
    }
    const DetailsKeepSheet& sheet = *d.keep_sheet;
    const design::palette::Palette& palette = design::palette::palette(globals_);
    field_->set_border(sheet.error                                 ? palette.attention_border
                       : input_->hasFocus() || sheet.row_menu_open ? kc(globals_, "ring")
                                                                   : kc(globals_, "input.border"));
    invite_->set_state(sheet.sending, sheet.busy);
    error_->setText(sheet.error ? q(*sheet.error) : QString());
    error_->setVisible(sheet.error.has_value());
    hint_->setText(q(d.model.keep_hint != 0 ? i18n::translate("backup.shareHint")
                                            : i18n::translate("backup.shareKeyHint")));
    const backup::ItemKeepers entries =
        services_.keepers ? services_.keepers(d.item_id) : backup::ItemKeepers{};
    const std::size_t count = entries.keepers.size() + entries.invitations.size();
    while (rows_.size() > count) {
        delete rows_.back();
        rows_.pop_back();
    }
    while (rows_.size() < count) {
        auto* row = new KeeperRow(globals_, list_->widget());
        row->on_hover = [this](std::size_t i) { share_->hover_keep_row(i); };
        row->on_click = [this](std::size_t i) { share_->open_keep_entry_menu(i); };
        rows_layout_->insertWidget(static_cast<int>(rows_.size()), row);
        rows_.push_back(row);
    }
    int height = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i < entries.keepers.size()) {
            const auto& keeper = entries.keepers[i];
            keeper_row(*rows_[i], d, i, keeper.email, keeper.name, false);
        } else {
            const auto& invitation = entries.invitations[i - entries.keepers.size()];
            std::optional<std::string> name;
            if (invitation.person) {
                name = invitation.person->name;
            }
            keeper_row(*rows_[i], d, i, invitation.email, name, true);
        }
        height += rows_[i]->height();
    }
    list_->setFixedHeight(std::min(height, list_cap));
    list_->setVisible(count > 0);
    list_separator_->setVisible(count > 0);
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(list_->graphicsEffect());
    if (sheet.busy && dim == nullptr) {
        dim = new QGraphicsOpacityEffect(list_);
        dim->setOpacity(0.6);
        list_->setGraphicsEffect(dim);
    } else if (!sheet.busy && dim != nullptr) {
        list_->setGraphicsEffect(nullptr);
    }
    show();
    setGeometry(layer->rect());
    card_->adjustSize();
    QPoint top_right(layer->width() - 12, 72);
    if (anchor != nullptr && anchor->isVisible()) {
        top_right = layer->mapFromGlobal(
            anchor->mapToGlobal(QPoint(anchor->width(), anchor->height() + 6)));
    }
    card_->move(std::max(0, top_right.x() - card_->width()), top_right.y());
    render_menu(count);
    QRegion region(card_->geometry());
    if (sheet.row_menu_open) {
        region = QRegion(rect());  // the menu's closing layer covers the view
    }
    layer->setMask(region);
    layer->show();
    layer->raise();
}

// --- wiring -------------------------------------------------------------------------------------

PageSharing install_sharing(DetailsView& view, const framework::AppGlobals& globals,
                            ShareServices services, framework::AppContext* context) {
    PageSharing sharing;
    ShareServices keep_services = services;
    sharing.controller =
        std::make_shared<ShareController>(view.controller(), std::move(services), &view);
    sharing.controller->install_hooks(view.controller().hooks());
    QWidget* slot = view.slot(DetailsSlot::Header);
    sharing.header = new DetailsHeader(globals, view, sharing.controller, slot);
    if (context != nullptr) {
        window::start_window_drag(*sharing.header, *context);
    }
    QWidget* layer = view.slot(DetailsSlot::Sheets);
    sharing.panel = new ItemShareView(globals, sharing.controller, layer);
    sharing.keep = new KeepSheetView(globals, sharing.controller, view.controller().hooks(),
                                     std::move(keep_services), layer);
    QPointer<DetailsView> page(&view);
    ItemShareView* panel = sharing.panel;
    KeepSheetView* keep = sharing.keep;
    DetailsHeader* header = sharing.header;
    ShareViewHooks hooks;
    hooks.render = [page] {
        if (page) {
            page->render();
        }
    };
    hooks.focus_share_input = [panel] { panel->focus_input(); };
    hooks.focus_keep_input = [keep] { keep->focus_input(); };
    hooks.focus_menu = [page, panel, keep] {
        if (page && page->controller().state().keep_sheet) {
            keep->focus_menu();
        } else {
            panel->focus_menu();
        }
    };
    hooks.focus_view = [page] {
        if (page) {
            page->setFocus();
        }
    };
    hooks.scroll_to_row = [panel](std::size_t row) { panel->scroll_to_row(row); };
    hooks.set_share_input = [panel](const std::string& text) {
        if (panel->input()->text().toStdString() != text) {
            panel->input()->setText(q(text));
        }
    };
    sharing.controller->set_view_hooks(std::move(hooks));
    std::weak_ptr<ShareController> weak = sharing.controller;
    QObject::connect(panel->input(), &QLineEdit::textChanged, panel, [weak](const QString& text) {
        if (auto c = weak.lock()) {
            c->on_share_input_changed(text.toStdString());
        }
    });
    // The page's render ends with the header and the sheets; the controller lives with them.
    view.add_key_step([panel, keep](framework::KeyDispatcher& keys) {
        panel->bind_keys(keys);
        keep->bind_keys(keys);
    });
    view.add_render_step([header, panel, keep, held = sharing.controller] {
        header->render();
        panel->render(header->control());
        keep->render(header->control());
    });
    return sharing;
}

}  // namespace vorlamen::command::details
