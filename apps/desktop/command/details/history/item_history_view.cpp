/*
 * Shows an item's history as a list of rows beside a card for the selected row, with buttons in a
 * footer, and passes clicks and keys on to the ItemHistory it owns. The constructor fills in the
 * render and scroll services, builds the lasting widgets once and draws for the first time. After
 * that a change in the history calls back into render, which discards the rows and the card and
 * builds them again from the history's state. The selection and the revealed password live in the
 * history alone, so the widgets can be thrown away at any redraw.
 */
#include "command/details/history/item_history_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "base/actions/actions.h"
#include "base/i18n/translate.h"
#include "command/details/fields/field_values.h"
#include "design/element_id.h"
#include "design/elided_label.h"
#include "design/fade.h"
#include "design/icon_pixmap.h"
#include "design/kind_icon.h"
#include "design/kit/theme_set.h"
#include "design/layout_roles.h"
#include "design/palette.h"
#include "framework/key_context.h"
#include "vault/base/unicode.h"
#include "vault/model/card.h"
#include "window/frameless_window.h"

namespace vorlamen::command::details {
namespace {

// The card's column of field names, in px: at least this wide, and at most a third of the card
// at the command window's width.
constexpr int name_column_least = 96;
constexpr int name_column_most = 160;

// The length is passed along because a string view need not end in a zero byte.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Sizes are in pixels, like the fixed heights of the rows and buttons, so text and boxes keep
// their proportion. The weight is on Qt's scale, where 400 is normal, 500 medium and 700 bold.
QFont rubik(int px, int weight) {
    QFont font(QStringLiteral("Rubik"));
    font.setPixelSize(px);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// Titles and field values come from the user. Plain text format shows them as typed, whereas the
// label's default would draw a value that looks like markup as rich text. Without a parent, the
// label gets one when its layout is attached to a widget.
QLabel* plain_label(const QString& text, int px, int weight, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(rubik(px, weight));
    return label;
}

QFont mono_font() {
    QFont font(QStringLiteral("JetBrains Mono"));
    font.setPixelSize(16);
    font.setWeight(QFont::Medium);
    return font;
}

// Changes one role in a copy of the label's own palette, the role a label draws its text with, and
// leaves the other colours as they were.
void set_color(QLabel& label, const QColor& color) {
    QPalette p = label.palette();
    p.setColor(QPalette::WindowText, color);
    label.setPalette(p);
}

// A footer button: a 36 px pill on the muted background, its label (14/500) followed by its
// key hint (12/600, or the space bar's icon), squared on the right when the primary follows it.
class HistoryButton final : public QPushButton {
  public:
    // Keeps a reference to the globals for painting, so they must outlive the button.
    HistoryButton(const framework::AppGlobals& globals, const QString& id, QString hint,
                  QWidget* parent)
        : QPushButton(parent), globals_(globals), hint_(std::move(hint)) {
        setObjectName(id);
        setCursor(Qt::PointingHandCursor);
        // A click must not take the keyboard focus from the history view, whose key context the
        // arrow, Enter and reveal actions are bound under.
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Asks for a repaint when the mouse enters or leaves; without it the hover shade in
        // paintEvent could linger or come late.
        setAttribute(Qt::WA_Hover);
    }
    void set_square_right(bool square) {
        if (square_right_ != square) {
            square_right_ = square;
            update();
        }
    }
    // Left margin, label, gap, hint and right margin in turn: a label 60 px wide with the 14 px
    // icon gives 12 + 60 + 8 + 14 + 12 = 106 px. paintEvent places its parts by the same
    // distances, so the two must change together.
    [[nodiscard]] QSize sizeHint() const override {
        const int label = QFontMetrics(rubik(14, 500)).horizontalAdvance(text());
        return {12 + label + 8 + hint_width() + 12, height_px};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    // Draws the whole button without the style's help, so the hover and pressed looks have to be
    // made here too.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = design::kit::kit_color(globals_, "muted.background");
        // Pressed is tested first because a pressed button is usually under the mouse as well. The
        // factor is a percentage: 115 divides the brightness by 1.15, and 108 by 1.08.
        if (isDown()) {
            fill = fill.darker(115);
        } else if (underMouse()) {
            fill = fill.darker(108);
        }
        const QRectF box(rect());
        const double r = box.height() / 2;
        QPainterPath pill;
        pill.addRoundedRect(box, r, r);
        if (square_right_) {
            // Covers the two rounded corners on the right. At 106 by 36 px the radius is 18, so
            // the rectangle runs from x = 88 to 106 over the full height.
            pill.addRect(box.adjusted(box.width() - r, 0, 0, 0));
            // The rectangle overlaps the pill, and under the path's default odd-even rule the
            // overlap would stay unpainted.
            pill.setFillRule(Qt::WindingFill);
        }
        painter.fillPath(pill, fill);
        painter.setFont(rubik(14, 500));
        painter.setPen(design::kit::kit_color(globals_, "foreground"));
        const int hint = hint_width();
        // The right inset leaves out the margin, the gap and the hint. At 106 px with the icon,
        // the label gets x = 12 to 72, its full 60 px.
        painter.drawText(rect().adjusted(12, 0, -(12 + 8 + hint), 0),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
        const QColor subtle = design::palette::palette(globals_).subtle_foreground;
        if (hint_.isEmpty()) {
            // Rendered for the screen's pixel ratio so it stays sharp on dense displays. A null
            // pixmap leaves its place blank, and the button keeps its width.
            const QPixmap icon =
                design::icon_pixmap("icons/space.svg", QSize(14, 14), subtle, devicePixelRatioF());
            if (!icon.isNull()) {
                painter.drawPixmap(QPointF(width() - 12 - 14, (height() - 14) / 2.0), icon);
            }
        } else {
            painter.setFont(rubik(12, 600));
            painter.setPen(subtle);
            painter.drawText(rect().adjusted(0, 0, -12, 0), Qt::AlignRight | Qt::AlignVCenter,
                             hint_);
        }
    }

  private:
    static constexpr int height_px = 36;
    [[nodiscard]] int hint_width() const {
        return hint_.isEmpty() ? 14 : QFontMetrics(rubik(12, 600)).horizontalAdvance(hint_);
    }

    const framework::AppGlobals& globals_;
    QString hint_;  // empty: the space bar's icon
    bool square_right_ = false;
};

// A row of the list: a click selects it.
class RowFrame final : public QFrame {
  public:
    RowFrame(std::function<void()> on_click, QWidget* parent)
        : QFrame(parent), on_click_(std::move(on_click)) {}

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Accepted for every mouse button, so that the press does not travel on to the widgets
        // behind the row; only the left one selects.
        event->accept();
        // The callback can end in a redraw that takes this frame out of the list, so nothing of
        // the frame is used after it.
        if (event->button() == Qt::LeftButton && on_click_) {
            on_click_();
        }
    }

  private:
    std::function<void()> on_click_;
};

// A row's click redraws the list, so the old widgets go once the event that reached them ends.
void clear_layout(QVBoxLayout& layout) {
    // Taking an item out passes its ownership to the caller, hence the delete below. The widget is
    // separate from its item: it is hidden and detached at once, so that old and new rows do not
    // show together. Stretches have no widget and are simply deleted.
    while (QLayoutItem* item = layout.takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace

// The order in here matters: the services are completed before they move into the history, what
// the header needs is read before the item moves, and the first render waits until all the widgets
// exist.
ItemHistoryView::ItemHistoryView(const framework::AppGlobals& globals, vault::Item current,
                                 bool can_restore, bool fetching, HistoryServices services,
                                 std::optional<QImage> site_picture, QWidget* parent)
    : QWidget(parent), globals_(globals) {
    setObjectName(QStringLiteral("item-history"));
    setFocusPolicy(Qt::StrongFocus);
    framework::set_key_context(this, "ItemHistory");
    // These two slots belong to the view and replace whatever the caller put there. They capture
    // this, which holds because the view owns the history that calls them.
    services.render = [this] { render(); };
    services.scroll_to_row = [this](std::size_t row) {
        // Captions are not among the row widgets, so a row's number in the history is also its
        // position here. A row past the end is ignored.
        if (row < row_widgets_.size()) {
            rows_area_->ensureWidgetVisible(row_widgets_[row], 0, 0);
        }
    };
    // The title, the kind and the card's brand are taken out now, because the item moves into the
    // history a few steps further on.
    const std::string title(vault::trim(current.title.view()));
    design::kind_icon::KindIcon kind_icon;
    kind_icon.kind = current.content.kind();
    if (const vault::CreditCard* card = current.content.credit_card()) {
        kind_icon.brand = vault::detect_card_brand(card->number.view());
    }
    // A null picture counts as none and leaves the icon to the kind and brand set above.
    if (site_picture && !site_picture->isNull()) {
        kind_icon.image = std::move(site_picture);
    }
    history_ = std::make_unique<ItemHistory>(std::move(current), can_restore, fetching,
                                             std::move(services));
    const design::palette::Palette& palette = design::palette::palette(globals_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(this);
    header_ = header;
    header->setFixedHeight(72);
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(16, 0, 24, 0);
    header_row->setSpacing(8);
    auto* back = new QPushButton(QStringLiteral("\u2039"), header);
    back->setObjectName(QStringLiteral("history-back"));
    back->setToolTip(q(i18n::translate("details.back")));
    back->setFlat(true);
    back->setFixedSize(36, 36);
    // The click only sends the history's close event; the view does not close itself.
    connect(back, &QPushButton::clicked, this, [this] { history_->go_back(); });
    header_row->addWidget(back);
    auto* kind = new design::kind_icon::KindIconView(globals_, std::move(kind_icon), header);
    kind->setObjectName(QStringLiteral("history-kind-icon"));
    header_row->addWidget(kind);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(plain_label(q(i18n::translate("details.history")), 24, 700));
    subtitle_ = plain_label(q(title), 14, 400);
    set_color(*subtitle_, palette.subtle_foreground);
    titles->addWidget(subtitle_);
    header_row->addLayout(titles, 1);
    column->addWidget(header);

    body_ = new QWidget(this);
    auto* panes = new QHBoxLayout(body_);
    panes->setContentsMargins(8, 0, 8, 0);
    panes->setSpacing(8);
    rows_area_ = new QScrollArea(body_);
    rows_area_->setObjectName(QStringLiteral("history-rows"));
    rows_area_->setFixedWidth(272);
    // Lets the inner widget follow the width of the viewport, which is what makes captions wrap
    // and rows fill the column while the horizontal scroll bar stays off.
    rows_area_->setWidgetResizable(true);
    rows_area_->setFrameShape(QFrame::NoFrame);
    rows_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows_widget = new QWidget;
    rows_ = new QVBoxLayout(rows_widget);
    // The bottom margin equals the footer's 96 px. The footer lies over the end of the list, so
    // without this space the last row could not be scrolled clear of it.
    rows_->setContentsMargins(0, 0, 0, 96);
    rows_->setSpacing(0);
    rows_area_->setWidget(rows_widget);
    panes->addWidget(rows_area_);
    card_area_ = new QScrollArea(body_);
    card_area_->setObjectName(QStringLiteral("history-card"));
    card_area_->setWidgetResizable(true);
    card_area_->setFrameShape(QFrame::NoFrame);
    card_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* card_widget = new QWidget;
    card_ = new QVBoxLayout(card_widget);
    // The same 96 px at the bottom, so the card's last hint can also be scrolled out from under
    // the footer.
    card_->setContentsMargins(4, 8, 4, 96);
    card_->setSpacing(0);
    card_area_->setWidget(card_widget);
    panes->addWidget(card_area_, 1);
    column->addWidget(body_, 1);

    // Shares the column with the two panes at the same stretch. Render shows exactly one of the
    // two, and that one takes all the room below the header.
    empty_ = new QWidget(this);
    empty_->setObjectName(QStringLiteral("history-empty"));
    // Centred by stretches, not by the layout's alignment, which would size the wrapped hint
    // by its hint alone and cut its last lines.
    auto* empty_column = new QVBoxLayout(empty_);
    empty_column->setSpacing(12);
    empty_column->addStretch(1);
    auto* empty_title = plain_label(q(i18n::translate("history.emptyTitle")), 20, 700);
    empty_title->setAlignment(Qt::AlignHCenter);
    empty_column->addWidget(empty_title);
    auto* empty_hint = plain_label(q(i18n::translate("history.emptyHint")), 14, 400);
    empty_hint->setWordWrap(true);
    empty_hint->setFixedWidth(360);
    empty_hint->setAlignment(Qt::AlignHCenter);
    set_color(*empty_hint, palette.subtle_foreground);
    // In a row of its own, so the column asks its height at its own width, not the column's.
    auto* hint_row = new QHBoxLayout;
    hint_row->addStretch(1);
    hint_row->addWidget(empty_hint);
    hint_row->addStretch(1);
    empty_column->addLayout(hint_row);
    empty_column->addStretch(1);
    column->addWidget(empty_, 1);

    // Deliberately not added to the column: as a free child it can lie over the panes, and
    // resizeEvent gives it its place.
    auto* footer = new design::FadeArea(globals_, this);
    footer_ = footer;
    footer->setObjectName(QStringLiteral("history-footer"));
    footer->set_shape(window::window_outline_in);
    footer->setFixedHeight(96);
    auto* buttons = new QHBoxLayout(footer);
    // The top margin leaves 64 of the 96 px, and the 36 px buttons stand in the middle of those,
    // from y = 46 to 82.
    buttons->setContentsMargins(12, 32, 12, 0);
    buttons->addStretch(1);
    // One pixel between the buttons leaves a thin seam, so the pair looks like a single split
    // control once the left one is squared.
    buttons->setSpacing(1);
    reveal_ = new HistoryButton(globals, QStringLiteral("history-reveal"), QString(), footer);
    connect(reveal_, &QPushButton::clicked, this, [this] { history_->toggle_reveal(); });
    buttons->addWidget(reveal_);
    primary_ =
        new HistoryButton(globals, QStringLiteral("history-primary"), QStringLiteral("↵"), footer);
    connect(primary_, &QPushButton::clicked, this, [this] { history_->confirm(); });
    buttons->addWidget(primary_);
    set_opaque_backdrop(true);
    // The history does not ask for a redraw while it is being constructed, so the first one is
    // made here.
    render();
}

// The flag is turned round: the footer fades when the backdrop is not opaque.
void ItemHistoryView::set_opaque_backdrop(bool opaque) {
    footer_->set_faded(!opaque);
}

void ItemHistoryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Spans the bottom edge at its fixed height: in a view 500 px high it starts at y = 500 - 96 =
    // 404. It is raised so that it is drawn above the panes it overlaps.
    footer_->setGeometry(0, height() - footer_->height(), width(), footer_->height());
    footer_->raise();
}

void ItemHistoryView::bind_keys(framework::KeyDispatcher& keys) {
    // Turns a call without arguments into an action handler. It reports the key as handled
    // whatever the call did, so Enter on the current row is used up although nothing happens.
    const auto handled = [](auto run) {
        return [run](const auto&) {
            run();
            return framework::Handling::Handled;
        };
    };
    keys.on_action<command_window::SelectPrevious>(
        this, handled([this] { history_->move_selection(-1); }));
    keys.on_action<command_window::SelectNext>(this,
                                               handled([this] { history_->move_selection(1); }));
    // Dismiss and GoBack end in the same close event, so either key leaves the history.
    keys.on_action<command_window::Dismiss>(this, handled([this] { history_->go_back(); }));
    keys.on_action<item_history::GoBack>(this, handled([this] { history_->go_back(); }));
    keys.on_action<item_history::Confirm>(this, handled([this] { history_->confirm(); }));
    keys.on_action<item_history::ToggleReveal>(this,
                                               handled([this] { history_->toggle_reveal(); }));
}

// Two indices meet here. The first is the place in the whole list and serves the selection and the
// object name; the one inside the row counts within its own kind and finds the version or the
// date. A previous password may be fourth in the list, index 3, and still have index 0 of its
// kind. The widget has no parent until render adds it to the list.
QWidget* ItemHistoryView::row_widget(std::size_t index, const HistoryRow& row) {
    HistoryRowText text;
    switch (row.kind) {
        case HistoryRow::Kind::Current:
            text = current_row_text(history_->item().updated_at);
            break;
        case HistoryRow::Kind::Version: {
            const sync::ItemVersion& version = history_->versions()[row.index];
            text = version_row_text(version.version, version.created_at, version.conflict);
            break;
        }
        case HistoryRow::Kind::PreviousPassword:
            text = previous_password_row_text(history_->previous_password_dates()[row.index]);
            break;
    }
    // The click keeps the number of the row, not a pointer to it, and the history checks that
    // number against its rows at the time of the click.
    auto* frame = new RowFrame([this, index] { history_->select_row(index); }, nullptr);
    frame->setObjectName(design::element_id("history-row", index));
    frame->setFixedHeight(56);
    if (index == history_->selected()) {
        // The colour is written with its alpha, which the shorter colour name would drop, turning
        // a translucent background solid.
        frame->setStyleSheet(
            QStringLiteral("QFrame { background: %1; border-radius: 12px; }")
                .arg(design::kit::kit_color(globals_, "muted.background").name(QColor::HexArgb)));
    }
    auto* lines = new QVBoxLayout(frame);
    lines->setContentsMargins(12, 8, 12, 8);
    lines->setSpacing(2);
    auto* title = plain_label(q(text.title), 16, 500);
    // Replaces the font set just above, so masked titles look like the passwords on the card.
    if (text.masked) {
        title->setFont(mono_font());
    }
    lines->addWidget(title);
    auto* detail = plain_label(q(text.detail), 12, 400);
    set_color(*detail, text.warning ? design::kit::kit_color(globals_, "warning.background")
                                    : design::kit::kit_color(globals_, "muted.foreground"));
    lines->addWidget(detail);
    return frame;
}

// Works in two passes: the rows are made first and their name labels collected, then all the names
// get one common width. A row added without field_row would miss that second pass.
void ItemHistoryView::render_card(const HistoryRow& row) {
    clear_layout(*card_);
    const design::palette::Palette& palette = design::palette::palette(globals_);
    std::vector<QLabel*> names;
    const auto field_row = [&](const QString& label, const QString& value, bool mono,
                               bool multi_line, bool changed) {
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("history-field"));
        auto* cells = new QHBoxLayout(line);
        cells->setSpacing(12);
        // Its width is set once the card's rows are all made: the column of the widest name.
        auto* name = new design::ElidedLabel(label, nullptr, false);
        name->setFont(rubik(14, 400));
        set_color(*name, palette.subtle_foreground);
        cells->addWidget(name);
        names.push_back(name);
        // Long values give way to the label and the mark instead of widening the card: a
        // multi-line value wraps, any other is cut with an ellipsis.
        QLabel* shown = nullptr;
        if (multi_line) {
            shown = plain_label(value, 16, 500);
            shown->setWordWrap(true);
            // Ignoring the width hint lets a long value be narrower than its text would like, and
            // height-for-width then makes the row tall enough for the wrapped lines.
            QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            policy.setHeightForWidth(true);
            shown->setSizePolicy(policy);
            cells->setContentsMargins(12, 10, 12, 10);
            // Keeps the name beside the first line of a tall value instead of halfway down.
            cells->setAlignment(name, Qt::AlignTop);
        } else {
            shown = new design::ElidedLabel(value);
            shown->setFont(rubik(16, 500));
            // A value of this sort takes one line, so the row height is fixed and rows line up
            // whatever their font.
            line->setFixedHeight(44);
            cells->setContentsMargins(12, 0, 12, 0);
        }
        shown->setObjectName(QStringLiteral("history-value"));
        // Comes after both branches because each of them has already set the proportional font.
        if (mono) {
            shown->setFont(mono_font());
        }
        // The stretch gives the value all the width that the name and the mark leave over. Top
        // alignment affects only the height, so a wrapped value still gets the full width.
        cells->addWidget(shown, 1, multi_line ? Qt::AlignTop : Qt::Alignment());
        if (changed) {
            auto* mark = plain_label(q(i18n::translate("history.changed")), 14, 400);
            mark->setObjectName(QStringLiteral("history-changed"));
            set_color(*mark, design::kit::kit_color(globals_, "ring"));
            cells->addWidget(mark);
        }
        card_->addWidget(line);
    };
    const auto hint = [&](std::string text) {
        auto* line = plain_label(q(text), 12, 400);
        line->setWordWrap(true);
        line->setContentsMargins(12, 12, 12, 8);
        set_color(*line, palette.subtle_foreground);
        card_->addWidget(line);
    };
    switch (row.kind) {
        case HistoryRow::Kind::Current:
            // The current item is the one the versions are compared with, so none of its rows is
            // marked as changed.
            for (const FieldRow& shown : item_summary_rows(history_->item(), "")) {
                field_row(q(shown.label.view()), q(shown.text.view()), shown.monospace,
                          shown.multiline, false);
            }
            break;
        case HistoryRow::Kind::Version: {
            const sync::ItemVersion& version = history_->versions()[row.index];
            if (version.conflict) {
                hint(i18n::translate("item.historyConflictHint"));
            }
            // The comparison is with the item as it was read when the history opened, which is
            // also what the current row shows.
            for (const ChangedRow& shown :
                 version_changed_rows(version.item, history_->item(), "")) {
                // A one-time code's row is set in monospace here even when the row itself does not
                // ask for it.
                field_row(q(shown.row.label.view()), q(shown.row.text.view()),
                          shown.row.monospace || shown.row.field == DetailField::Totp,
                          shown.row.multiline, shown.changed);
            }
            hint(i18n::translate("history.changedHint"));
            break;
        }
        case HistoryRow::Kind::PreviousPassword: {
            // The text is used only when the revealed index is this row's own. With nothing
            // revealed the comparison is false and the mask is shown.
            const vault::SecretString* revealed =
                history_->revealed_index() == row.index ? history_->revealed_text() : nullptr;
            field_row(q(i18n::translate("fields.password")),
                      revealed != nullptr ? q(revealed->view()) : q(history_mask), true, false,
                      false);
            hint(i18n::translate(
                "item.replacedOn",
                {{"date", local_date(history_->previous_password_dates()[row.index])}}));
            hint(i18n::translate("history.passwordHint"));
            break;
        }
    }
    // One column for the names, as wide as the widest: a name is shown whole up to a third of
    // the card at the window's width, and a longer one (a field the user named) is cut with "…".
    int column = name_column_least;
    for (const QLabel* name : names) {
        column = std::max(column, name->sizeHint().width());
    }
    // For example, widest names of 50, 130 and 200 px give columns of 96, 130 and 160 px.
    column = std::min(column, name_column_most);
    for (QLabel* name : names) {
        name->setFixedWidth(column);
        if (name->sizeHint().width() > column) {
            design::mark_elided(*name);
        }
    }
    // Takes up the spare height, so that a short card keeps its rows at the top instead of
    // spreading them out.
    card_->addStretch(1);
}

// Brings every changing part in line with the history: which pane shows, the rows, the card and
// the footer buttons. It depends only on the history's state and can be called at any time after
// construction.
void ItemHistoryView::render() {
    const std::vector<HistoryRow> all = history_->rows();
    // Empty means that the versions did arrive and the current item is still the only row. While
    // loading, or without a connection, that single row stays in view with a notice under it.
    const bool empty = history_->versions_state() == VersionsState::Loaded && all.size() == 1;
    body_->setVisible(!empty);
    empty_->setVisible(empty);
    clear_layout(*rows_);
    // Emptied together with the layout, since the old widgets are about to be deleted and
    // scrolling must not reach them.
    row_widgets_.clear();
    const design::palette::Palette& palette = design::palette::palette(globals_);
    const auto caption = [&](std::string text, bool notice) {
        auto* line = plain_label(q(text), 12, notice ? 400 : 500);
        line->setWordWrap(true);
        line->setContentsMargins(12, notice ? 8 : 14, 12, notice ? 8 : 6);
        set_color(*line, palette.subtle_foreground);
        rows_->addWidget(line);
    };
    caption(i18n::translate("history.versions"), false);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The index counts within the kind, so zero marks the first previous password and its
        // caption appears once, however many rows stand above it. Without previous passwords there
        // is no caption.
        if (all[i].kind == HistoryRow::Kind::PreviousPassword && all[i].index == 0) {
            caption(i18n::translate("history.previousPasswords"), false);
        }
        QWidget* row = row_widget(i, all[i]);
        rows_->addWidget(row);
        row_widgets_.push_back(row);
        // The notice goes right below the current item, where the versions would otherwise begin.
        // Once they are loaded neither branch applies.
        if (i == 0 && history_->versions_state() == VersionsState::Loading) {
            caption(i18n::translate("history.loading"), true);
        } else if (i == 0 && history_->versions_state() == VersionsState::Unavailable) {
            caption(i18n::translate("history.offline"), true);
        }
    }
    rows_->addStretch(1);
    // A selection past the end falls back to the last row. This needs at least one row, because
    // the size less one would wrap round at zero.
    const HistoryRow& selected = all[std::min(history_->selected(), all.size() - 1)];
    render_card(selected);
    const bool previous = selected.kind == HistoryRow::Kind::PreviousPassword;
    reveal_->setVisible(previous);
    reveal_->setText(q(history_->revealed_text() != nullptr ? i18n::translate("details.hide")
                                                            : i18n::translate("details.reveal")));
    // A version can be looked at without the right to restore it; its button is then hidden.
    const bool restorable = selected.kind == HistoryRow::Kind::Version && history_->can_restore();
    // On the current row neither condition holds, so the footer shows no button at all.
    primary_->setVisible(previous || restorable);
    primary_->setText(q(previous ? i18n::translate("history.copyPassword")
                                 : i18n::translate("item.restoreVersion")));
    // The two read as one control when both show.
    static_cast<HistoryButton*>(reveal_)->set_square_right(previous && primary_->isVisibleTo(this));
    // Each button's width follows from its text, which may just have changed, so the footer's
    // layout is told to ask for the sizes again.
    reveal_->updateGeometry();
    primary_->updateGeometry();
}

}  // namespace vorlamen::command::details
