#include "command/list/list_view.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

#include "account/texts/settings_texts.h"
#include "base/i18n/translate.h"
#include "command/entries/filter.h"
#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/layout_roles.h"
#include "design/palette.h"

namespace vorlamen::command {

namespace {

QFont rubik(int px, int weight) {
    QFont f(QStringLiteral("Rubik"));
    f.setPixelSize(px);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QString translated(std::string_view key) {
    return QString::fromStdString(i18n::translate_text_key(key));
}

// The skeleton rows of the first pull: two bar widths in rem and an opacity.
struct SkeletonRow {
    double first;
    double second;
    double opacity;
};
constexpr std::array<SkeletonRow, first_pull_rows> skeleton_rows{{
    {7.5, 5.5, 1.0},
    {5.25, 8.25, 1.0},
    {9.25, 4.0, 1.0},
    {6.5, 7.0, 0.8},
    {8.5, 4.75, 0.6},
    {6.0, 7.5, 0.4},
}};

const EntryRelevance& relevance_of(const CommandWindow& window) {
    static const EntryRelevance none;
    return window.relevance != nullptr ? *window.relevance : none;
}

}  // namespace

design::NoticeBar home_notice_bar(const framework::AppGlobals& globals, const Notice& notice,
                                  std::size_t n) {
    design::NoticeBar bar;
    bar.id = QStringLiteral("home-notice%1").arg(n);
    bar.icon_color = design::kit::kit_color(globals, "info.background");
    const auto person = [&](const std::string& email, const std::optional<std::string>& name,
                            bool on_its_way) {
        bar.icon = QStringLiteral("icons/clock.svg");
        const std::string_view shown = name ? std::string_view(*name) : std::string_view(email);
        const std::string text =
            on_its_way ? i18n::translate(
                             "backup.onItsWay",
                             {{"name", shown},
                              {"short", settings::first_name(
                                            email, name ? std::optional<std::string_view>(*name)
                                                        : std::nullopt)}})
                       : i18n::translate("backup.asked", {{"name", shown}});
        bar.text = QString::fromStdString(text);
    };
    if (const auto* asked = std::get_if<Notice::BackupAsked>(&notice.value)) {
        person(asked->email, asked->name, false);
    } else if (const auto* agreed = std::get_if<Notice::BackupOnItsWay>(&notice.value)) {
        person(agreed->email, agreed->name, true);
    } else if (const auto* invited = std::get_if<Notice::SpaceInvitation>(&notice.value)) {
        bar.icon = QStringLiteral("icons/info.svg");
        bar.text = QString::fromStdString(
            i18n::translate("spaces.inviteNotice",
                            {{"email", invited->invited_by}, {"space", invited->space_name}}));
    }
    return bar;
}

CommandListView::CommandListView(const framework::AppGlobals& globals, CommandWindow& record,
                                 ListHost& host, QWidget* parent)
    : QAbstractScrollArea(parent),
      globals_(globals),
      record_(record),
      host_(host),
      steady_([] { return framework::Scheduler::Clock::now(); }),
      wall_([] { return std::int64_t{0}; }) {
    setObjectName(QStringLiteral("rows"));
    setFrameShape(QFrame::NoFrame);
    // The bar laid over the list replaces both of its own.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    clear.setColor(QPalette::Window, Qt::transparent);
    setPalette(clear);
    viewport()->setPalette(clear);
    notice_block_ = new QWidget(viewport());
    notice_block_->setObjectName(QStringLiteral("home-notices"));
    notice_block_->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(notice_block_);
    column->setContentsMargins(0, 0, 0, 0);
    notice_block_->hide();
    notice_bar_maker_ = [&globals](const Notice& notice, std::size_t n) {
        return home_notice_bar(globals, notice, n);
    };
}

void CommandListView::set_notice_bar_maker(NoticeBarMaker maker) {
    notice_bar_maker_ = std::move(maker);
    shown_notices_.clear();
    fill_notice_block();
    refresh();
}

void CommandListView::fill_notice_block() {
    std::vector<Notice> home;
    for (const Notice& notice : record_.notices) {
        if (is_home_notice(notice)) {
            home.push_back(notice);
        }
    }
    auto* column = static_cast<QVBoxLayout*>(notice_block_->layout());
    const double r = rem_;
    column->setSpacing(static_cast<int>(std::lround(0.25 * r)));
    column->setContentsMargins(0, 0, 0, static_cast<int>(std::lround(0.5 * r)));
    std::vector<design::NoticeBar> bars;
    std::vector<bool> disabled;
    bars.reserve(home.size());
    for (std::size_t n = 0; n < home.size(); ++n) {
        bars.push_back(notice_bar_maker_(home[n], n));
        disabled.push_back(bars.back().disabled);
    }
    // A bar greys out while its answer runs: that, too, makes the bars again.
    if (home != shown_notices_ || disabled != shown_disabled_ ||
        column->count() != static_cast<int>(home.size())) {
        while (QLayoutItem* item = column->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (design::NoticeBar& bar : bars) {
            auto* view = new design::NoticeBarView(globals_, std::move(bar), notice_block_);
            column->addWidget(view);
            // Shown now, so that the height measured below counts it (the layout would show
            // it only later, and a click outside the block's measured box never reaches it).
            view->show();
        }
        shown_notices_ = std::move(home);
        shown_disabled_ = std::move(disabled);
    }
    const int width = std::max(0, viewport()->width() - static_cast<int>(std::lround(1.5 * r)));
    double height = 0.0;
    if (!shown_notices_.empty() && width > 0) {
        height = column->hasHeightForWidth() ? column->totalHeightForWidth(width)
                                             : column->totalSizeHint().height();
        notice_block_->resize(width, static_cast<int>(height));
    }
    notice_block_->setVisible(height > 0.0);
    record_.list_scroll.notice_height = height;
}

void CommandListView::place_notice_block() {
    const double r = rem_;
    notice_block_->move(static_cast<int>(std::lround(0.75 * r)),
                        static_cast<int>(std::lround(5.0 * r - record_.list_scroll.offset)));
}

void CommandListView::set_clocks(std::function<Instant()> steady,
                                 std::function<std::int64_t()> wall) {
    steady_ = std::move(steady);
    wall_ = std::move(wall);
}

void CommandListView::set_quick_keys(std::vector<QString> new_item,
                                     std::vector<QString> generator) {
    new_item_keys_ = std::move(new_item);
    generator_keys_ = std::move(generator);
}

void CommandListView::set_translucent(bool translucent) {
    translucent_ = translucent;
    viewport()->update();
}

void CommandListView::set_rem(double rem_px) {
    rem_ = usable_rem(rem_px);
    refresh();
}

void CommandListView::set_page_context(std::optional<PageContext> page) {
    page_ = std::move(page);
}

double CommandListView::viewport_height() const {
    const double own = viewport()->height();
    return own > 0 ? own : host_.window_viewport();
}

void CommandListView::refresh() {
    if (viewport()->height() > 0) {
        record_.list_scroll.viewport = viewport()->height();
    }
    fill_notice_block();
    lay_out_list(record_, rem_, page_.has_value(), covered_foot());
    record_.list_scroll.offset =
        record_.list_layout.clamp_offset(record_.list_scroll.offset, viewport_height());
    place_notice_block();
    sync_scrollbar();
    update_band();
    viewport()->update();
}

void CommandListView::sync_scrollbar() {
    syncing_scrollbar_ = true;
    QScrollBar* bar = verticalScrollBar();
    const double view = viewport_height();
    bar->setRange(0, static_cast<int>(std::ceil(record_.list_layout.max_offset(view))));
    bar->setPageStep(static_cast<int>(view));
    bar->setSingleStep(static_cast<int>(std::lround(record_.list_layout.row_height())));
    bar->setValue(static_cast<int>(std::lround(record_.list_scroll.offset)));
    syncing_scrollbar_ = false;
}

void CommandListView::update_band() {
    const VisibleRange band =
        record_.list_layout.band(record_.list_scroll.offset, viewport_height());
    // Pictures still wanted keep their decoded copy, whichever row their entry moved to.
    std::vector<BuiltRow> kept;
    kept.reserve(band.end - band.first);
    for (std::size_t row = band.first; row < band.end; ++row) {
        BuiltRow built{row, {}, {}};
        if (const ListEntry* entry = row_entry(record_, row); entry != nullptr && entry->icon) {
            built.source = entry->icon;
            const auto same =
                std::find_if(built_rows_.begin(), built_rows_.end(),
                             [&](const BuiltRow& old) { return old.source == built.source; });
            built.icon = same != built_rows_.end() ? same->icon : decoded_icon(*entry->icon);
        }
        kept.push_back(std::move(built));
    }
    built_rows_ = std::move(kept);
    built_ = band;
}

const CommandListView::BuiltRow* CommandListView::built(std::size_t row) const {
    if (!built_.contains(row)) {
        return nullptr;
    }
    const std::size_t at = row - built_.first;
    return at < built_rows_.size() ? &built_rows_[at] : nullptr;
}

std::span<const ListEntry> CommandListView::band_code_entries() {
    band_codes_.clear();
    for (std::size_t row = built_.first; row < built_.end; ++row) {
        if (const ListEntry* entry = row_entry(record_, row); entry && entry->time_based_code) {
            band_codes_.push_back(*entry);
        }
    }
    return band_codes_;
}

QRegion CommandListView::code_rows_region() const {
    QRegion region;
    for (std::size_t row = built_.first; row < built_.end; ++row) {
        const ListEntry* entry = row_entry(record_, row);
        if (entry == nullptr || !record_.row_codes.contains(entry->id)) {
            continue;
        }
        // A code keeps its width from one period to the next: only its button changes.
        const std::optional<QRect> button = code_rect(row);
        const QRect box = button ? *button : row_rect(row);
        if (box.intersects(viewport()->rect())) {
            region += box;
        }
    }
    return region;
}

void CommandListView::repaint_code_rows() {
    const QRegion region = code_rows_region();
    if (!region.isEmpty()) {
        viewport()->update(region);
    }
}

QRect CommandListView::row_rect(std::size_t row) const {
    const std::optional<double> top = record_.list_layout.row_top(row);
    if (!top) {
        return {};
    }
    const double r = record_.list_layout.rem();
    const double y = *top - record_.list_scroll.offset;
    return QRectF(0.75 * r, y, viewport()->width() - 1.5 * r, record_.list_layout.row_height())
        .toAlignedRect();
}

std::optional<QRect> CommandListView::code_rect(std::size_t row) const {
    for (const auto& [at, box] : code_buttons_) {
        if (at == row) {
            return box;
        }
    }
    return std::nullopt;
}

std::vector<std::string> CommandListView::shown_blocks() const {
    std::vector<std::string> blocks;
    const ListLayout& layout = record_.list_layout;
    if (layout.nothing_shared_height() > 0) {
        blocks.push_back(record_.scope == ListScope::SharedWithMe ? "nothing-shared-with-me"
                                                                  : "nothing-shared-by-me");
    }
    if (layout.first_pull_header_height() > 0) {
        blocks.push_back("first-pull");
    }
    for (std::size_t k = 0; k < layout.first_pull_row_count(); ++k) {
        blocks.push_back("first-pull-row:" + std::to_string(k));
    }
    if (const char* state = empty_state()) {
        blocks.emplace_back(state);
    }
    return blocks;
}

const char* CommandListView::empty_state() const {
    const ListLayout& layout = record_.list_layout;
    const bool nothing = layout.row_count() == 0 && layout.sections().empty() &&
                         layout.nothing_shared_height() == 0 &&
                         layout.first_pull_row_count() == 0 && layout.notice_height() == 0;
    if (!nothing) {
        return nullptr;
    }
    const bool empty_query = list_query_empty(record_);
    if (empty_query && record_.scope == ListScope::Trash) {
        return "trash-empty";
    }
    if (empty_query && record_.scope == ListScope::Archived) {
        return "archive-empty";
    }
    return "empty";
}

QString CommandListView::empty_text() const {
    if (page_) {
        const std::string site = relevance_of(record_).site_label(*page_);
        const char* key = page_->code                ? "command.noneForSite.code"
                          : page_->rp_id.has_value() ? "command.noneForSite.passkey"
                                                     : "command.noneForSite.password";
        const i18n::NamedValue values[] = {{"site", site}};
        return QString::fromStdString(
            i18n::fill_placeholders(i18n::translate_text_key(key), values));
    }
    if (record_.entries != nullptr && !record_.entries->empty()) {
        return translated("vault.noResults");
    }
    return translated("vault.empty");
}

void CommandListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    refresh();
}

void CommandListView::scrollContentsBy(int, int) {
    if (syncing_scrollbar_) {
        return;
    }
    record_.list_scroll.offset = verticalScrollBar()->value();
    place_notice_block();
    update_band();
    viewport()->update();
}

void CommandListView::paint_header(QPainter& painter, const QRectF& box, const QString& title) {
    const double r = record_.list_layout.rem();
    // The label's 2 rem sit at the bottom of the box, its text at their bottom.
    const QRectF label(box.left() + 0.75 * r, box.bottom() - 2 * r, box.width() - 1.5 * r,
                       2 * r - 0.375 * r);
    painter.setFont(rubik(12, 500));
    painter.setPen(design::kit::kit_color(globals_, "muted.foreground"));
    painter.drawText(
        label, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
        QFontMetricsF(painter.font()).elidedText(title.toUpper(), Qt::ElideRight, label.width()));
}

void CommandListView::paint_empty(QPainter& painter) {
    const double r = record_.list_layout.rem();
    const QRectF area(0, 0, viewport()->width(), viewport()->height());
    const QColor muted_foreground = design::kit::kit_color(globals_, "muted.foreground");
    const std::string_view state = empty_state() != nullptr ? empty_state() : "";
    const bool trash = state == "trash-empty";
    const bool archive = state == "archive-empty";
    if (trash || archive) {
        const QRectF circle(area.center().x() - 1.75 * r, 4.5 * r, 3.5 * r, 3.5 * r);
        painter.setPen(Qt::NoPen);
        painter.setBrush(design::kit::kit_color(globals_, "muted.background"));
        painter.drawEllipse(circle);
        const int icon_px = static_cast<int>(1.5 * r);
        const QPixmap icon =
            design::icon_pixmap(trash ? "icons/trash.svg" : "icons/archive.svg",
                                QSize(icon_px, icon_px), muted_foreground, devicePixelRatioF());
        painter.drawPixmap(
            QPointF(circle.center().x() - icon_px / 2.0, circle.center().y() - icon_px / 2.0),
            icon);
        const QRectF title(area.left() + 4 * r, circle.bottom() + 0.75 * r + 0.25 * r,
                           area.width() - 8 * r, 28);
        painter.setFont(rubik(20, 700));
        painter.setPen(design::kit::kit_color(globals_, "foreground"));
        painter.drawText(title, Qt::AlignHCenter | Qt::AlignVCenter,
                         translated(trash ? "trash.emptyTitle" : "vault.archivedEmptyTitle"));
        const double hint_width = std::min(360.0, area.width() - 8 * r);
        const QRectF hint(area.center().x() - hint_width / 2, title.bottom() + 0.75 * r, hint_width,
                          80);
        painter.setFont(rubik(14, 400));
        painter.setPen(design::palette::palette(globals_).subtle_foreground);
        painter.drawText(hint, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                         translated(trash ? "trash.emptyHint" : "vault.archivedEmptyHint"));
        return;
    }
    const QRectF text(area.left() + 1.5 * r, 5 * r + 0.75 * r, area.width() - 3 * r, 20);
    painter.setFont(rubik(14, 400));
    painter.setPen(muted_foreground);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, empty_text());
}

void CommandListView::paint_first_pull(QPainter& painter, double offset) {
    const ListLayout& layout = record_.list_layout;
    const double r = layout.rem();
    const double width = viewport()->width() - 1.5 * r;
    const QColor muted = design::kit::kit_color(globals_, "muted.background");
    const QColor muted_foreground = design::kit::kit_color(globals_, "muted.foreground");
    if (layout.first_pull_header_height() > 0) {
        const QRectF header(0.75 * r, layout.first_pull_top() - offset, width,
                            layout.first_pull_header_height());
        paint_header(painter, header,
                     QString::fromStdString(
                         scope_label(record_.spaces, record_.scope, record_.scope_space).text()));
        const QString syncing = translated("sync.syncing");
        painter.setFont(rubik(12, 400));
        const double text_width = QFontMetricsF(painter.font()).horizontalAdvance(syncing);
        const QRectF text(header.right() - 0.75 * r - text_width - 1,
                          header.bottom() - 0.375 * r - 16, text_width + 1, 16);
        painter.setPen(muted_foreground);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, syncing);
        const QPixmap spinner = design::icon_pixmap("icons/loader-circle.svg", QSize(12, 12),
                                                    muted_foreground, devicePixelRatioF());
        painter.drawPixmap(QPointF(text.left() - 0.375 * r - 12, text.center().y() - 6), spinner);
    }
    for (std::size_t k = 0; k < layout.first_pull_row_count(); ++k) {
        const SkeletonRow& skeleton = skeleton_rows[k];
        const QRectF row(
            0.75 * r,
            layout.first_pull_rows_top() + static_cast<double>(k) * layout.row_height() - offset,
            width, layout.row_height());
        painter.save();
        painter.setOpacity(skeleton.opacity);
        painter.setPen(Qt::NoPen);
        const QRectF inner = row.adjusted(0.75 * r, 0, -0.75 * r, 0);
        const double cy = inner.center().y();
        painter.setBrush(muted);
        painter.drawRoundedRect(QRectF(inner.left(), cy - 0.875 * r, 1.75 * r, 1.75 * r), 0.5 * r,
                                0.5 * r);
        const double x = inner.left() + 1.75 * r + 0.75 * r;
        painter.drawRoundedRect(QRectF(x, cy - 0.375 * r, skeleton.first * r, 0.75 * r), 0.375 * r,
                                0.375 * r);
        QColor faint = muted;
        faint.setAlphaF(faint.alphaF() * 0.6f);
        painter.setBrush(faint);
        painter.drawRoundedRect(QRectF(x + skeleton.first * r + 0.625 * r, cy - 0.3125 * r,
                                       skeleton.second * r, 0.625 * r),
                                0.3125 * r, 0.3125 * r);
        painter.drawRoundedRect(QRectF(inner.right() - 3 * r, cy - 0.3125 * r, 3 * r, 0.625 * r),
                                0.3125 * r, 0.3125 * r);
        painter.restore();
    }
}

int CommandListView::covered_foot() const {
    const QWidget* area = parentWidget();
    if (area == nullptr) {
        return 0;
    }
    const QRect shown(viewport()->mapTo(area, QPoint(0, 0)), viewport()->size());
    int top = shown.bottom() + 1;
    for (const QObject* object : area->children()) {
        const auto* sibling = qobject_cast<const QWidget*>(object);
        // Only what lies over the lower half: the header over the top is meant to be
        // scrolled under.
        if (sibling != nullptr && sibling != this && !sibling->isHidden() &&
            design::is_covering(*sibling) && sibling->geometry().intersects(shown) &&
            sibling->y() > shown.center().y()) {
            top = std::min(top, sibling->y());
        }
    }
    return shown.bottom() + 1 - top;
}

void CommandListView::paintEvent(QPaintEvent* event) {
    const ListLayout& layout = record_.list_layout;
    const double r = layout.rem();
    const double view = viewport_height();
    const double offset = layout.clamp_offset(record_.list_scroll.offset, view);
    const double width = viewport()->width() - 1.5 * r;
    const bool fade = translucent_;
    // With the fade the list is drawn alone first, so that fading leaves the window beneath.
    QImage layer;
    QPainter direct;
    QPainter* painter = &direct;
    QPainter faded;
    if (fade) {
        const qreal dpr = devicePixelRatioF();
        layer = QImage(viewport()->size() * dpr, QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(dpr);
        layer.fill(Qt::transparent);
        faded.begin(&layer);
        painter = &faded;
    } else {
        direct.begin(viewport());
    }
    if (const int foot = covered_foot(); foot > 0) {
        painter->setClipRect(QRect(0, 0, viewport()->width(), viewport()->height() - foot));
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painted_ = {};
    rings_ = 0;
    code_buttons_.clear();
    if (empty_state() != nullptr) {
        paint_empty(*painter);
    }
    if (layout.nothing_shared_height() > 0) {
        const QRectF label(0.75 * r, layout.nothing_shared_top() - offset, width, 2 * r);
        paint_header(*painter, label,
                     QString::fromStdString(
                         scope_label(record_.spaces, record_.scope, record_.scope_space).text()));
        painter->setFont(rubik(14, 400));
        painter->setPen(design::kit::kit_color(globals_, "muted.foreground"));
        painter->drawText(
            QRectF(0.75 * r + 0.75 * r, label.bottom(), width - 1.5 * r, 20),
            Qt::AlignLeft | Qt::AlignVCenter,
            translated(record_.scope == ListScope::SharedWithMe ? "command.nothingSharedWithMe"
                                                                : "command.nothingSharedByMe"));
    }
    const RebuildResult* shown = record_.rebuild();
    const std::span<const ListRow> rows = window_rows(record_);
    if (shown != nullptr) {
        for (std::size_t i = 0; i < layout.sections().size() && i < shown->sections.size(); ++i) {
            const SectionPlace& place = layout.sections()[i];
            if (place.header_top + place.header_height > offset &&
                place.header_top < offset + view) {
                paint_header(
                    *painter,
                    QRectF(0.75 * r, place.header_top - offset, width, place.header_height),
                    QString::fromStdString(shown->sections[i].title.text()));
            }
        }
    }
    const VisibleRange visible = layout.visible(offset, view);
    const RowColors colors = row_colors(globals_, translucent_);
    const std::size_t selected = clamped_selection(record_);
    RowInput input;
    input.globals = &globals_;
    input.colors = &colors;
    input.rem = r;
    input.now = steady_();
    input.now_ms = wall_();
    input.new_item_keys = new_item_keys_;
    input.generator_keys = generator_keys_;
    input.dirty = QRectF(event->rect());
    input.ring_tracks = &ring_tracks_;
    for (std::size_t row = visible.first; row < visible.end && row < rows.size(); ++row) {
        const ListEntry* entry = row_entry(record_, row);
        input.highlighted =
            row == selected || (entry != nullptr && !record_.multi_selection.empty() &&
                                record_.multi_selection.contains(entry->id));
        input.hovered = hovered_ == row;
        const BuiltRow* cached = built(row);
        input.icon = cached != nullptr ? &cached->icon : nullptr;
        const QRect box = row_rect(row);
        const RowParts parts = paint_list_row(*painter, box, record_, rows[row], input);
        if (parts.code_button) {
            code_buttons_.emplace_back(row, parts.code_button->toAlignedRect());
        }
        rings_ += parts.countdown ? 1 : 0;
    }
    painted_ = visible;
    if (layout.first_pull_row_count() > 0) {
        paint_first_pull(*painter, offset);
    }
    if (fade) {
        const double bottom =
            (layout.bottom_padding() > list_bottom_rem * r ? fade_bottom_notices_rem
                                                           : fade_bottom_rem) *
            r;
        const double height = viewport()->height();
        QLinearGradient gradient(0, 0, 0, height);
        const double top_stop = std::clamp(fade_top_rem * r / std::max(height, 1.0), 0.0, 0.5);
        const double bottom_stop = std::clamp(1.0 - bottom / std::max(height, 1.0), 0.5, 1.0);
        gradient.setColorAt(0, QColor(0, 0, 0, 0));
        gradient.setColorAt(top_stop, QColor(0, 0, 0, 255));
        gradient.setColorAt(bottom_stop, QColor(0, 0, 0, 255));
        gradient.setColorAt(1, QColor(0, 0, 0, 0));
        painter->setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter->fillRect(QRectF(0, 0, viewport()->width(), height), gradient);
        faded.end();
        direct.begin(viewport());
        direct.drawImage(QPointF(0, 0), layer);
    }
}

void CommandListView::click(QMouseEvent* event, int clicks) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint at = event->position().toPoint();
    for (const auto& [row, box] : code_buttons_) {
        if (box.contains(at)) {
            if (const ListEntry* entry = row_entry(record_, row)) {
                if (clicks == 1) {
                    host_.callouts().copy_entry_code(record_, entry->id);
                }
            }
            return;
        }
    }
    const std::optional<std::size_t> row =
        record_.list_layout.row_at(at.y() + record_.list_scroll.offset);
    if (!row || at.x() < row_rect(*row).left() || at.x() >= row_rect(*row).right()) {
        return;
    }
    RowClick click;
    click.shift = event->modifiers().testFlag(Qt::ShiftModifier);
    click.secondary = event->modifiers().testFlag(Qt::ControlModifier);
    click.mouse_clicks = clicks;
    select_row(record_, host_, *row, click);
}

void CommandListView::mousePressEvent(QMouseEvent* event) {
    click(event, 1);
}

void CommandListView::mouseDoubleClickEvent(QMouseEvent* event) {
    click(event, 2);
}

void CommandListView::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<std::size_t> row =
        record_.list_layout.row_at(event->position().y() + record_.list_scroll.offset);
    if (row != hovered_) {
        if (hovered_) {
            viewport()->update(row_rect(*hovered_));
        }
        hovered_ = row;
        if (hovered_) {
            viewport()->update(row_rect(*hovered_));
        }
    }
}

void CommandListView::leaveEvent(QEvent* event) {
    if (hovered_) {
        viewport()->update(row_rect(*hovered_));
        hovered_.reset();
    }
    QAbstractScrollArea::leaveEvent(event);
}

}  // namespace vorlamen::command
