/*
 * Paints suggestion rows and keeps two lists of them up to date, each list passing a row's click
 * on as `picked` with the index of its entry. Both lists reuse their row widgets, so a row stands
 * for whatever entry `show_entry` last gave it. The e-mail list has one row per entry in a layout,
 * while the address list places a small pool of rows by hand inside a scroll area. There `refresh`
 * stores the entries first, and `place_rows` then maps the scroll position to the entries in view.
 */
#include "command/form/suggestion_lists.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "base/i18n/translate.h"
#include "design/element_id.h"
#include "design/keycap.h"
#include "design/kit/theme_set.h"
#include "design/layout_roles.h"
#include "design/palette.h"
#include "design/text_style.h"

namespace vorlamen::command::form {

namespace {

// Used at the row's edges, between its texts and beside the key cap. The address footer has the
// same inset, so its text starts level with the rows' text.
constexpr int padding = 8;

design::TextStyle main_style(int weight, const framework::AppGlobals& globals) {
    design::TextStyle style;
    style.size_px = 14;
    style.weight = weight;
    style.line_height = 20;
    style.color = design::kit::kit_color(globals, "foreground");
    return style;
}

design::TextStyle small_style(const framework::AppGlobals& globals) {
    design::TextStyle style;
    style.size_px = 12;
    style.line_height = 16;
    style.color = design::kit::kit_color(globals, "muted.foreground");
    return style;
}

const QString return_key = QStringLiteral("\u21B5");

QString uses_text(std::uint64_t uses) {
    // Only exactly one use takes the singular text; 0 goes to the plural one with its count.
    if (uses == 1) {
        return QString::fromStdString(i18n::translate("form.emailInOneItem"));
    }
    const std::string count = std::to_string(uses);
    return QString::fromStdString(i18n::translate("form.emailInItems", {{"count", count}}));
}

}  // namespace

SuggestionRow::SuggestionRow(framework::AppContext& context, Layout layout, int height,
                             QWidget* parent)
    : QWidget(parent), context_(context), layout_(layout) {
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(height);
}

// Refills a reused row. The object name follows the index, so after scrolling the same widget
// answers to another name, and `clicked` reports the new index.
void SuggestionRow::show_entry(std::size_t index, QString main, QString small, bool highlighted) {
    index_ = index;
    setObjectName(design::element_id(
        layout_ == Layout::Beside ? "email-suggestion" : "address-suggestion", index));
    main_ = std::move(main);
    small_ = std::move(small);
    highlighted_ = highlighted;
    update();
}

void SuggestionRow::mousePressEvent(QMouseEvent* event) {
    // Picks on the press, not the release. Other buttons go to the base class.
    if (event->button() == Qt::LeftButton) {
        emit clicked(index_);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SuggestionRow::paintEvent(QPaintEvent*) {
    const auto& globals = context_.globals();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (highlighted_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(design::kit::kit_color(globals, "muted.background"));
        painter.drawRoundedRect(rect(), 6, 6);
    }
    // The right edge still free for text. It moves left past the key cap and one more padding on
    // the highlighted row, so the texts are elided before they reach the cap.
    int right = width() - padding;
    if (highlighted_) {
        const design::Keycap keycap{return_key, true};
        const QSize size = design::keycap_size(keycap);
        right -= size.width();
        design::paint_keycap(painter, QPointF(right, (height() - size.height()) / 2.0), keycap,
                             globals);
        right -= padding;
    }
    const auto main = main_style(highlighted_ ? 500 : 400, globals);
    const auto small = small_style(globals);
    const QFont main_font = design::design_font(main);
    const QFont small_font = design::design_font(small);
    const QFontMetrics main_metrics(main_font);
    const QFontMetrics small_metrics(small_font);
    const int left = padding;
    if (layout_ == Layout::Beside) {
        // The small text gets at most half of the free width, so a long one can't push the main
        // text out. In a row 400 px wide without highlight, `right` is 392 and the limit 192; a
        // small text of 90 px then leaves 392 - 8 - 90 - 8 = 286 for the main one.
        const QString uses = small_metrics.elidedText(small_, Qt::ElideRight, (right - left) / 2);
        const int uses_width = small_metrics.horizontalAdvance(uses);
        painter.setFont(small_font);
        painter.setPen(small.color);
        painter.drawText(QRect(right - uses_width, 0, uses_width, height()),
                         Qt::AlignVCenter | Qt::AlignRight, uses);
        const int main_width = right - left - uses_width - padding;
        painter.setFont(main_font);
        painter.setPen(main.color);
        painter.drawText(QRect(left, 0, main_width, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         main_metrics.elidedText(main_, Qt::ElideRight, main_width));
        return;
    }
    const int width_left = right - left;
    // Centres the lines as one block. In a row 52 px high, two lines make 36 and start at 8;
    // without a small text the single line of 20 starts at 16.
    const int block = static_cast<int>(main.line_height) +
                      (small_.isEmpty() ? 0 : static_cast<int>(small.line_height));
    const int top = (height() - block) / 2;
    painter.setFont(main_font);
    painter.setPen(main.color);
    painter.drawText(QRect(left, top, width_left, static_cast<int>(main.line_height)),
                     Qt::AlignVCenter | Qt::AlignLeft,
                     main_metrics.elidedText(main_, Qt::ElideRight, width_left));
    if (!small_.isEmpty()) {
        painter.setFont(small_font);
        painter.setPen(small.color);
        painter.drawText(QRect(left, top + static_cast<int>(main.line_height), width_left,
                               static_cast<int>(small.line_height)),
                         Qt::AlignVCenter | Qt::AlignLeft,
                         small_metrics.elidedText(small_, Qt::ElideRight, width_left));
    }
}

namespace {

// A list lies over the rows: it is drawn opaque, on the card colour with the input's border.
void paint_list_card(QWidget& list, const framework::AppGlobals& globals) {
    QPainter painter(&list);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(design::kit::kit_color(globals, "input.border"), 1.0));
    painter.setBrush(design::palette::palette(globals).card);
    // A 1 px pen is centred on its path, so the half-pixel inset puts the border on whole pixels
    // and keeps it inside the widget.
    painter.drawRoundedRect(QRectF(list.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

}  // namespace

void EmailSuggestionList::paintEvent(QPaintEvent*) {
    paint_list_card(*this, context_.globals());
}

void AddressSuggestionList::paintEvent(QPaintEvent*) {
    paint_list_card(*this, context_.globals());
}

EmailSuggestionList::EmailSuggestionList(framework::AppContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("email-suggestions"));
    design::mark_overlay(*this);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
}

void EmailSuggestionList::refresh(const std::vector<EmailSuggestionEntry>& entries,
                                  std::optional<std::size_t> highlighted) {
    // At most five rows: they are kept and refilled.
    while (rows_.size() < entries.size()) {
        auto* row =
            new SuggestionRow(context_, SuggestionRow::Layout::Beside, email_row_height, this);
        // Connected once, when the row is made. Refilling needs no new connection, because the row
        // sends its current index.
        connect(row, &SuggestionRow::clicked, this, &EmailSuggestionList::picked);
        layout()->addWidget(row);
        rows_.push_back(row);
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (i < entries.size()) {
            // An empty `highlighted` equals no index, so no row is then marked.
            rows_[i]->show_entry(i, entries[i].address, uses_text(entries[i].uses),
                                 highlighted == i);
            rows_[i]->show();
        } else {
            // Surplus rows stay in the layout, which gives hidden widgets no room, and wait for a
            // longer list.
            rows_[i]->hide();
        }
    }
    setVisible(!entries.empty());
    adjustSize();
}

std::vector<SuggestionRow*> EmailSuggestionList::rows() const {
    std::vector<SuggestionRow*> shown;
    for (auto* row : rows_) {
        // `isHidden` tells whether the row itself was hidden, so the filled rows are returned even
        // when a parent isn't on screen.
        if (!row->isHidden()) {
            shown.push_back(row);
        }
    }
    return shown;
}

// `body_` starts without a parent; `setWidget` below hands it to the scroll area, which then owns
// it.
AddressSuggestionList::AddressSuggestionList(framework::AppContext& context, QWidget* parent)
    : QWidget(parent), context_(context), band_(new QScrollArea(this)), body_(new QWidget) {
    setObjectName(QStringLiteral("address-suggestions"));
    design::mark_overlay(*this);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    band_->setFocusPolicy(Qt::NoFocus);
    band_->setFrameShape(QFrame::NoFrame);
    band_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    band_->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    // The body's size is set by hand to the height of all entries, which gives the scroll bar its
    // range although few rows exist. A resizable widget would be sized by the scroll area instead.
    band_->setWidgetResizable(false);
    body_->setFocusPolicy(Qt::NoFocus);
    band_->setWidget(body_);
    layout->addWidget(band_);
    auto* footer = new QLabel(this);
    footer->setObjectName(QStringLiteral("addresses-from-google"));
    footer->setTextFormat(Qt::PlainText);
    footer->setText(QString::fromStdString(i18n::translate("form.addressesFromGoogle")));
    const auto small = small_style(context_.globals());
    footer->setFont(design::design_font(small));
    QPalette palette = footer->palette();
    palette.setColor(QPalette::WindowText, small.color);
    footer->setPalette(palette);
    footer->setContentsMargins(padding, 0, padding, 0);
    layout->addWidget(footer);
    // Scrolling moves the body, but entries coming into view have no widget until the pool is
    // placed again.
    connect(band_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place_rows(); });
    // The viewport narrows when the scroll bar appears; the rows follow its width.
    band_->viewport()->installEventFilter(this);
}

bool AddressSuggestionList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == band_->viewport() && event->type() == QEvent::Resize) {
        body_->setFixedWidth(band_->viewport()->width());
        place_rows();
    }
    // The resize is only observed: it goes on to the viewport as usual.
    return QWidget::eventFilter(watched, event);
}

void AddressSuggestionList::refresh(std::vector<AddressSuggestionEntry> entries,
                                    std::size_t highlighted) {
    // The entries and the highlight are set before any size changes, because resizing or scrolling
    // below can call `place_rows` at once through the filter or the scroll bar, and it must not
    // see the old ones.
    entries_ = std::move(entries);
    // Wraps an index past the end: 7 among 5 entries marks row 2. The empty case is split off
    // because a remainder by 0 is undefined.
    highlighted_ = entries_.empty() ? 0 : highlighted % entries_.size();
    const int content = static_cast<int>(entries_.size()) * address_row_height;
    // Three entries need 156 px and fit without scrolling; five need 260 and are held to 198.
    band_->setFixedHeight(std::min(content, address_list_max_height));
    body_->setFixedSize(band_->viewport()->width(), content);
    setVisible(!entries_.empty());
    if (!entries_.empty()) {
        // Aims at the row's middle with a margin of half a row plus one pixel, so the whole row
        // comes into view. Row 2 spans 104 to 156; its middle 130 with a margin of 27 covers 103
        // to 157.
        band_->ensureVisible(
            0, static_cast<int>(highlighted_) * address_row_height + address_row_height / 2, 0,
            address_row_height / 2 + 1);
    }
    // Needed even after the steps above: when neither the scroll value nor the viewport size
    // changed, nothing else has refilled the rows.
    place_rows();
}

void AddressSuggestionList::place_rows() {
    const int top = band_->verticalScrollBar()->value();
    const int view = band_->height();
    // The first row that shows at least partly. With five entries scrolled to 62, `first` is 1 and
    // `last` is min(5, 260 / 52 + 1) = 5, so four rows are filled.
    const std::size_t first = static_cast<std::size_t>(top / address_row_height);
    const std::size_t last =
        std::min(entries_.size(), static_cast<std::size_t>((top + view) / address_row_height + 1));
    // The comparison comes before the subtraction, since unsigned values would wrap to a huge
    // count when the scroll position lies beyond a shortened list.
    const std::size_t needed = last > first ? last - first : 0;
    // The pool grows to the most rows needed at one time and never shrinks; its size follows the
    // band's height, not the number of entries.
    while (pool_.size() < needed) {
        auto* row =
            new SuggestionRow(context_, SuggestionRow::Layout::Below, address_row_height, body_);
        connect(row, &SuggestionRow::clicked, this, &AddressSuggestionList::picked);
        pool_.push_back(row);
    }
    for (std::size_t slot = 0; slot < pool_.size(); ++slot) {
        SuggestionRow* row = pool_[slot];
        const std::size_t index = first + slot;
        // Tested before `entries_` is read, as the index of a spare slot can lie past its end.
        if (slot >= needed) {
            row->hide();
            continue;
        }
        const auto& entry = entries_[index];
        // The position is relative to the body, not the band, so the row scrolls along with it.
        row->setGeometry(0, static_cast<int>(index) * address_row_height, body_->width(),
                         address_row_height);
        row->show_entry(index, entry.main, entry.secondary, index == highlighted_);
        row->show();
    }
}

std::vector<SuggestionRow*> AddressSuggestionList::rows_in_view() const {
    std::vector<SuggestionRow*> shown;
    for (auto* row : pool_) {
        if (!row->isHidden()) {
            shown.push_back(row);
        }
    }
    return shown;
}

}  // namespace vorlamen::command::form
