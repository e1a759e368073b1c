/*
 * Draws the details page from the controller's state and feeds clicks and keys back into it. Most
 * input changes the controller first and then calls `render`, which brings the widgets into line
 * with the state; the view keeps copies of notices and tags only to skip needless rebuilds. The
 * footer, the sheet backdrops and the slot layers float over the scrolling list, and
 * `place_layers` sets their geometry and stacking. Once an item is open, a tick each second renews
 * its one-time code and repaints just that row. Other parts of the page join in through `slot`,
 * render steps and key steps.
 */
#include "command/details/details_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "base/actions/actions.h"
#include "design/element_id.h"
#include "design/fade.h"
#include "design/fonts.h"
#include "design/icon_pixmap.h"
#include "design/keycap.h"
#include "design/kit/theme_set.h"
#include "design/layout_roles.h"
#include "design/menu.h"
#include "design/notice_bar.h"
#include "design/palette.h"
#include "framework/key_context.h"
#include "window/frameless_window.h"

namespace vorlamen::command::details {
namespace {

// Pixels per rem. Sizes below are multiples of it: 0.75 rem is 12 px, 2.25 rem is 36 px and 6 rem,
// the footer's height, is 96 px.
constexpr double rem = 16.0;

// The length is passed along, so the view need not end in a null character.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont font_px(std::string_view family, int px, int weight) {
    QFont font(q(family));
    font.setPixelSize(px);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// A tag's pill; a click searches for the tag.
class TagChip final : public QLabel {
  public:
    TagChip(const QString& text, std::function<void()> click, QWidget* parent)
        : QLabel(text, parent), click_(std::move(click)) {
        setFont(font_px(design::interface_family, 14, 600));
        setContentsMargins(10, 3, 10, 3);
        setCursor(Qt::PointingHandCursor);
        // A tag is the user's own text; anything in it that looks like markup is shown as typed.
        setTextFormat(Qt::PlainText);
        // Repainted on entering and leaving, for the hover shade.
        setAttribute(Qt::WA_Hover);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The shade is the text colour at 8 % opacity, or 16 % under the pointer, so it follows a
        // light or a dark palette without colours of its own.
        QColor back = palette().color(QPalette::WindowText);
        back.setAlphaF(underMouse() ? 0.16f : 0.08f);
        painter.setBrush(back);
        painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        // `QLabel::paintEvent` opens its own painter on this widget, and only one may be active at
        // a time. The pill is drawn first so that the text lies on top.
        painter.end();
        QLabel::paintEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && click_) {
            click_();
        }
    }

  private:
    std::function<void()> click_;
};

// A full-size layer under an open sheet: a left-button press beside the sheet closes it.
class SheetBackdrop final : public QWidget {
  public:
    // Starts hidden; `place_layers` shows it while its sheet is open. `press` is called unchecked,
    // so it must not be empty.
    SheetBackdrop(const char* id, std::function<void()> press, QWidget* parent)
        : QWidget(parent), press_(std::move(press)) {
        setObjectName(id);
        design::mark_overlay(*this);
        hide();
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            press_();
            return;
        }
        // Other buttons are passed on to the page beneath.
        event->ignore();
    }

  private:
    std::function<void()> press_;
};

}  // namespace

// The strip of the selected row's buttons over the bottom of the list.
class DetailsFooter final : public QWidget {
  public:
    // `globals` is kept by reference and read at each paint, so it must outlive the footer.
    // `click` receives the id of the pressed button.
    DetailsFooter(const framework::AppGlobals& globals, std::function<void(std::string)> click,
                  QWidget* parent)
        : QWidget(parent), globals_(globals), click_(std::move(click)) {
        setObjectName("details-footer");
        // The rows scroll beneath it.
        design::mark_overlay(*this);
    }
    // `update` only schedules a repaint, so until it happens a press is still matched against the
    // buttons as last drawn.
    void set_buttons(std::vector<FooterButton> buttons) {
        buttons_ = std::move(buttons);
        update();
    }
    void set_opaque(bool opaque) {
        opaque_ = opaque;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Over a translucent window the rows scroll under a fade; an opaque one ends the list
        // above the footer, which then has no background of its own.
        if (!opaque_) {
            design::paint_fade_to_background(painter, window::window_outline_in(*this), globals_);
        }
        // Rebuilt with every paint, so a press hits what is on screen. Cleared before the return
        // for an empty footer, which would otherwise keep the old targets.
        boxes_.clear();
        const QFont label = font_px(design::interface_family, 14, 500);
        const QFont hint = font_px(design::interface_family, 12, 600);
        const QFontMetrics label_m(label);
        const QFontMetrics hint_m(hint);
        // The pill is 36 px high and ends 12 px above the bottom edge: in a footer 96 px high,
        // `top` is 96 - 36 - 12 = 48.
        const int h = static_cast<int>(2.25 * rem);
        const int top = height() - h - static_cast<int>(0.75 * rem);
        int x = static_cast<int>(0.75 * rem);
        const QColor fill = design::kit::kit_color(globals_, "muted.background");
        const QColor text = design::kit::kit_color(globals_, "foreground");
        const QColor muted = design::kit::kit_color(globals_, "muted.foreground");
        // The buttons share one pill that clips them, 1 px apart.
        const design::Keycap cap;
        const QSize cap_size = design::keycap_size(cap);
        std::vector<int> widths;
        int group = 0;
        // Measures all buttons first, because the clipping pill needs the total width before
        // anything is drawn. A 40 px label with a 20 px hint takes 24 + 40 + 8 + 20 = 92; next to
        // a 64 px button the group is 92 + 1 + 64 = 157.
        for (const FooterButton& button : buttons_) {
            // The space cap wins over a key text. Without either, the width is 0 and the 8 px gap
            // before the hint is dropped too.
            const int hint_w = button.space_cap      ? cap_size.width()
                               : button.keys.empty() ? 0
                                                     : hint_m.horizontalAdvance(q(button.keys));
            widths.push_back(24 + label_m.horizontalAdvance(q(button.label)) +
                             (hint_w == 0 ? 0 : 8 + hint_w));
            group += widths.back() + (widths.size() > 1 ? 1 : 0);
        }
        if (buttons_.empty()) {
            return;
        }
        QPainterPath pill;
        pill.addRoundedRect(QRectF(x, top, group, h), h / 2.0, h / 2.0);
        painter.save();
        painter.setClipPath(pill);
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            const FooterButton& button = buttons_[i];
            const QString l = q(button.label);
            const QString k = button.space_cap ? QString() : q(button.keys);
            const QRect box(x, top, widths[i], h);
            painter.fillRect(box, fill);
            painter.setFont(label);
            painter.setPen(text);
            painter.drawText(box.adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, l);
            if (button.space_cap) {
                // The space bar's hint is a key cap with the space icon rather than a text.
                const QPointF at(box.right() - 12 - cap_size.width() + 1,
                                 box.center().y() - cap_size.height() / 2.0 + 0.5);
                // `QRect::right()` is one less than left plus width, hence the + 1 in `at`. A box
                // at 12 and 100 wide has its right at 111, so a 20 px cap starts at 111 - 12 - 20
                // + 1 = 80 and ends 12 px before the true edge at 112.
                design::paint_keycap(painter, at, cap, globals_);
                const QPixmap icon = design::icon_pixmap("icons/space.svg", QSize(14, 14), muted,
                                                         devicePixelRatioF());
                if (!icon.isNull()) {
                    painter.drawPixmap(QPointF(at.x() + (cap_size.width() - 14) / 2.0,
                                               at.y() + (cap_size.height() - 14) / 2.0),
                                       icon);
                }
            } else if (!k.isEmpty()) {
                painter.setFont(hint);
                painter.setPen(muted);
                painter.drawText(box.adjusted(0, 0, -12, 0), Qt::AlignRight | Qt::AlignVCenter, k);
            }
            // The whole rectangle takes presses, including the corners the pill cuts off. The 1 px
            // gap between two boxes belongs to neither.
            boxes_.emplace_back(box, button.id);
            x += widths[i] + 1;
        }
        painter.restore();
    }
    void mousePressEvent(QMouseEvent* event) override {
        for (const auto& [box, id] : boxes_) {
            if (box.contains(event->position().toPoint())) {
                // Returns right after the click, so the loop does not go on over boxes that a
                // repaint during the click may have rebuilt.
                click_(id);
                return;
            }
        }
        event->ignore();
    }

  private:
    const framework::AppGlobals& globals_;
    std::function<void(std::string)> click_;
    std::vector<FooterButton> buttons_;
    std::vector<std::pair<QRect, std::string>> boxes_;
    // Has to agree with the page's own flag; `DetailsView::set_opaque_backdrop` sets both.
    bool opaque_ = true;
};

// Builds the widgets once, without an item; `open_item` fills them. The header and the list share
// the vertical layout, while the footer, backdrops and layers are plain children outside it. The
// hooks may be empty here, since they are looked up in the controller when needed and can be
// installed later.
DetailsView::DetailsView(const framework::AppGlobals& globals, framework::Scheduler& scheduler,
                         DetailsSource source, DetailsHooks hooks, DetailsController::Emit send,
                         FooterKeys keys, QWidget* parent)
    : QWidget(parent),
      globals_(globals),
      scheduler_(scheduler),
      controller_(std::move(source), std::move(hooks), std::move(send)),
      keepers_port_(controller_, [this] { return refresh_item(); }),
      keys_(std::move(keys)) {
    setObjectName("details");
    // Lets the page itself hold the keyboard focus, by tab or click, when no input inside it does.
    setFocusPolicy(Qt::StrongFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QWidget(this);
    header_ = header;
    header->setObjectName("details-header");
    auto* header_layout = new QVBoxLayout(header);
    header_layout->setContentsMargins(12, 12, 12, 8);
    title_ = new QLabel(header);
    title_->setObjectName("details-title");
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(font_px(design::interface_family, 18, 600));
    subtitle_ = new QLabel(header);
    subtitle_->setObjectName("details-subtitle");
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setFont(font_px(design::interface_family, 14, 400));
    header_layout->addWidget(title_);
    header_layout->addWidget(subtitle_);
    outer->addWidget(header);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("fields");
    scroll_->setFrameShape(QFrame::NoFrame);
    // The column takes the viewport's width, which goes with the horizontal bar being switched
    // off.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column_ = new QWidget(scroll_);
    auto* column_layout = new QVBoxLayout(column_);
    column_layout_ = column_layout;
    // The bottom margin equals the footer's height, so the last row can scroll clear of it.
    // `set_opaque_backdrop` sets it again.
    column_layout->setContentsMargins(12, 0, 12, static_cast<int>(6 * rem));
    column_layout->setSpacing(2);
    notices_ = new QWidget(column_);
    notices_->setObjectName("notices");
    auto* notices_layout = new QVBoxLayout(notices_);
    notices_layout->setContentsMargins(0, 0, 0, 8);
    notices_layout->setSpacing(4);
    column_layout->addWidget(notices_);
    auto* rows_holder = new QWidget(column_);
    rows_layout_ = new QVBoxLayout(rows_holder);
    rows_layout_->setContentsMargins(0, 0, 0, 0);
    rows_layout_->setSpacing(2);
    column_layout->addWidget(rows_holder);
    tags_ = new QWidget(column_);
    tags_->setObjectName("tags");
    auto* tags_layout = new QHBoxLayout(tags_);
    tags_layout->setContentsMargins(12, 8, 12, 0);
    tags_layout->setSpacing(6);
    column_layout->addWidget(tags_);
    dates_ = new QLabel(column_);
    dates_->setObjectName("dates");
    dates_->setTextFormat(Qt::PlainText);
    dates_->setFont(font_px(design::interface_family, 12, 400));
    dates_->setContentsMargins(12, 4, 12, 0);
    column_layout->addWidget(dates_);
    // Takes up the spare height, so a short item stays at the top instead of spreading out.
    column_layout->addStretch(1);
    scroll_->setWidget(column_);
    outer->addWidget(scroll_, 1);

    footer_widget_ = new DetailsFooter(
        globals_,
        [this](const std::string& id) {
            controller_.click_footer(id, false);
            render();
        },
        this);
    share_backdrop_ = new SheetBackdrop(
        "share-sheet",
        [this] {
            if (controller_.state().share_sheet) {
                // The share sheet is nothing but state, so clearing it closes it. The focus goes
                // back to the page because the sheet's input is about to be hidden.
                controller_.state().share_sheet.reset();
                setFocus();
                render();
            }
        },
        this);
    keep_backdrop_ = new SheetBackdrop(
        "keep-sheet",
        [this] {
            // The keep sheet is closed by its own hook rather than by clearing the state here;
            // until that hook is installed a press does nothing.
            if (const auto& close = controller_.hooks().close_keep_sheet) {
                close();
                render();
            }
        },
        this);
    // The layers start empty and hidden. Whoever fills one through `slot` also has to show it, as
    // `place_layers` only sizes and raises them.
    const auto layer = [this](const char* id) {
        auto* widget = new QWidget(this);
        widget->setObjectName(id);
        design::mark_overlay(*widget);
        widget->hide();
        return widget;
    };
    sheets_layer_ = layer("details-sheets");
    menu_layer_ = layer("details-menu");
    keep_dialog_layer_ = layer("details-keep-dialog");
}

// The widget stays owned by the page, so callers may add children to it but must not delete it.
QWidget* DetailsView::slot(DetailsSlot slot) const noexcept {
    switch (slot) {
        case DetailsSlot::Header:
            return header_;
        case DetailsSlot::Sheets:
            return sheets_layer_;
        case DetailsSlot::Menu:
            return menu_layer_;
        case DetailsSlot::KeepDialog:
            return keep_dialog_layer_;
    }
    return nullptr;
}

void DetailsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_layers();
}

// Runs after each resize and each render, because these widgets are in no layout and the open
// sheets depend on the state. Each `raise` puts a widget above its siblings, so the order of the
// calls is the stacking order: footer, share backdrop, keep backdrop, then the slot layers.
void DetailsView::place_layers() {
    // Spans the bottom 96 px: in a page 600 px high the footer starts at 504.
    footer_widget_->setGeometry(0, height() - static_cast<int>(6 * rem), width(),
                                static_cast<int>(6 * rem));
    footer_widget_->raise();
    const Details& details = controller_.state();
    // With both sheets open the keep backdrop is raised last, so it gets the press and the keep
    // sheet closes first.
    for (auto [layer, open] : {std::pair{share_backdrop_, details.share_sheet.has_value()},
                               std::pair{keep_backdrop_, details.keep_sheet.has_value()}}) {
        layer->setGeometry(rect());
        layer->setVisible(open);
        if (open) {
            layer->raise();
        }
    }
    // The filled layers lie above the backdrops, each above the one before.
    for (QWidget* layer : {sheets_layer_, menu_layer_, keep_dialog_layer_}) {
        layer->setGeometry(rect());
        layer->raise();
    }
}

// The child widgets are deleted by the `QWidget` destructor, after the controller member is gone.
// A row's destructor must therefore not use the controller.
DetailsView::~DetailsView() {
    controller_.forget_secrets();
}

// On a failure no ticker is started and nothing is drawn, and the caller drops the page.
bool DetailsView::open_item(const vault::ItemId& id) {
    if (!controller_.open(id)) {
        return false;
    }
    // Runs for every item, with or without a code, because a later refresh may bring a code row;
    // `tick` returns early when there is none.
    ticker_ = scheduler_.every(std::chrono::seconds(1), this, [this] { tick(); });
    render();
    return true;
}

// False leaves the widgets as they were drawn; it is up to the caller to close the page, as
// `refresh_details_page` does.
bool DetailsView::refresh_item() {
    if (!controller_.refresh()) {
        return false;
    }
    render();
    return true;
}

void DetailsView::forget_secrets() {
    controller_.forget_secrets();
    // The widgets still show the earlier state until they are drawn again.
    render();
}

// Avoids a full `render`, which would otherwise run every second for a change in one row.
void DetailsView::tick() {
    const Details& details = controller_.state();
    if (!details.has_code_row()) {
        return;
    }
    controller_.renew_code();
    for (FieldRowWidget* row : rows_) {
        // Rows are matched to the model only in `render`, so a row can briefly point past the end
        // of a model that has become shorter.
        if (row->index() < details.model.rows.size() &&
            details.model.rows[row->index()].field == DetailField::Totp) {
            row->update();
            // Counts requested repaints; Qt may merge several requests into one paint.
            ++code_repaints_;
        }
    }
}

// `render` runs after nearly every key and click, so the bars are rebuilt only when the notices
// differ from those last shown.
void DetailsView::rebuild_notices() {
    const Details& details = controller_.state();
    if (details.model.notices == shown_notices_) {
        return;
    }
    shown_notices_ = details.model.notices;
    auto* layout = static_cast<QVBoxLayout*>(notices_->layout());
    // `takeAt` hands over the layout item but not its widget, so both are deleted. Index 0 is
    // right each time because the rest move up.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const design::palette::Palette& palette = design::palette::palette(globals_);
    for (std::size_t n = 0; n < shown_notices_.size(); ++n) {
        const Notice& notice = shown_notices_[n];
        design::NoticeBar bar;
        bar.id = design::element_id("notice", n);
        bar.text = q(notice.text);
        bar.icon = q(notice.icon);
        // A tone other than danger, neutral or warning gets the palette's key colour.
        bar.icon_color = notice.tone == NoticeTone::Danger ? palette.error
                         : notice.tone == NoticeTone::Neutral
                             ? design::kit::kit_color(globals_, "muted.foreground")
                         : notice.tone == NoticeTone::Warning
                             ? design::kit::kit_color(globals_, "warning.background")
                             : palette.key;
        if (notice.link) {
            // Copied for the closure, since `notice` refers into `shown_notices_`, which a later
            // render replaces.
            const NoticeAction action = notice.link->action;
            bar.actions.push_back(
                {design::element_id("notice-link", n), q(notice.link->label),
                 std::make_shared<std::function<void(QMouseEvent*)>>([this, action](QMouseEvent*) {
                     controller_.run_notice_action(action);
                     render();
                 })});
        }
        layout->addWidget(new design::NoticeBarView(globals_, std::move(bar), notices_));
    }
    // Hidden when empty, so that its bottom margin and the column's spacing leave no gap above the
    // rows.
    notices_->setVisible(!shown_notices_.empty());
}

void DetailsView::rebuild_tags() {
    const Details& details = controller_.state();
    std::vector<std::string> tags;
    for (const vault::SecretString& tag : details.model.tags) {
        tags.emplace_back(tag.view());
    }
    if (tags == shown_tags_) {
        return;
    }
    shown_tags_ = std::move(tags);
    auto* layout = static_cast<QHBoxLayout*>(tags_->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (std::size_t n = 0; n < shown_tags_.size(); ++n) {
        // Only the label is simplified: "work  home" with two spaces shows with one. The click
        // hands the controller the tag's index, so the search does not depend on the shortened
        // text.
        auto* chip = new TagChip(
            q(shown_tags_[n]).simplified(), [this, n] { controller_.click_tag(n); }, tags_);
        chip->setObjectName(design::element_id("tag", n));
        layout->addWidget(chip);
    }
    // Keeps the chips to the left. The stretch is a layout item without a widget, so the clearing
    // loop above deletes a null pointer for it, which does nothing.
    layout->addStretch(1);
    tags_->setVisible(!shown_tags_.empty());
}

// Call this after any change to the state; it can be repeated freely and may be entered again
// while rows are being deleted. The rows are settled before the footer and the layers, and the
// added steps come last, so they find the page already up to date.
void DetailsView::render() {
    const Details& details = controller_.state();
    const DetailsModel& model = details.model;
    // Folds line breaks and runs of spaces into single spaces, so the title stays on one line.
    title_->setText(q(model.title.view()).simplified());
    subtitle_->setText(q(model.subtitle));
    rebuild_notices();
    // Rows update in place; widgets come and go only when the count changes.
    while (rows_.size() > model.rows.size()) {
        // Out of the list first: its deletion moves the focus, which can render again.
        FieldRowWidget* gone = rows_.back();
        rows_.pop_back();
        // The loop condition reads both sizes again, so if a nested render has already removed the
        // remaining rows, the loop just ends.
        delete gone;
    }
    while (rows_.size() < model.rows.size()) {
        auto* row = new FieldRowWidget(
            globals_, controller_, rows_.size(), [this] { render(); }, column_);
        rows_layout_->addWidget(row);
        // A child created under a parent that is already on screen starts hidden.
        row->show();
        rows_.push_back(row);
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Repeated for rows that were kept, since the same widget may now stand for another field
        // of the model.
        rows_[i]->set_index(i);
        rows_[i]->set_translucent(!opaque_);
    }
    rebuild_tags();
    dates_->setText(q(model.dates));
    // A sheet or the keep dialog moves the bindings to "ItemShare" from the next key on.
    framework::set_key_context(this, details.key_context());
    // The hooks go into the choice of buttons, so one installed later can change the footer only
    // from the next render on.
    footer_ = footer_buttons(details, controller_.hooks(), keys_);
    footer_widget_->set_buttons(footer_);
    place_layers();
    // A step must not call `render`, which would recurse without end, nor add another step, which
    // could move the vector under this loop.
    for (const auto& step : render_steps_) {
        step();
    }
    update();
}

// The step is not run here but first at the next render, and then at each one after it, in the
// order added. What it captures must last as long as the page.
void DetailsView::add_render_step(std::function<void()> step) {
    render_steps_.push_back(std::move(step));
}

void DetailsView::scroll_to_selected() {
    const std::size_t selected = controller_.state().selected_row;
    // Also covers a page without rows, where 0 >= 0 returns.
    if (selected >= rows_.size()) {
        return;
    }
    QScrollBar* bar = scroll_->verticalScrollBar();
    FieldRowWidget* row = rows_[selected];
    const QPoint at = row->mapTo(column_, QPoint(0, 0));
    // `scroll_offset_for_row` counts the offset as zero or negative, the bar as zero or positive.
    // A bar at 120 goes in as -120, and an answer of -160 sets the bar to 160.
    const double offset = -bar->value();
    const double result =
        scroll_offset_for_row(selected, at.y(), row->height(), 0, scroll_->viewport()->height(),
                              offset, rem, bar->maximum());
    bar->setValue(static_cast<int>(-result));
}

// Only a handled key redraws the page; other answers leave it as it is and go back to the caller.
// The list scrolls only for the keys that move the selection, so copying or revealing does not
// make it jump.
KeyAnswer DetailsView::press(DetailsKey key) {
    const KeyAnswer answer = controller_.on_key(key);
    if (answer == KeyAnswer::Handled) {
        if (key == DetailsKey::Up || key == DetailsKey::Down) {
            scroll_to_selected();
        }
        render();
    }
    return answer;
}

// Three things depend on this choice and have to change together: the column's bottom margin, the
// footer's fade and, through `render`, the rows' translucency.
void DetailsView::set_opaque_backdrop(bool opaque) {
    opaque_ = opaque;
    // Opaque, the list ends 6 rem up so that its last row stays above the footer.
    column_layout_->setContentsMargins(12, 0, 12, opaque ? static_cast<int>(6 * rem) : 0);
    footer_widget_->set_opaque(opaque);
    render();
}

void DetailsView::bind_keys(framework::KeyDispatcher& keys, const framework::Keymap& keymap) {
    // The footer shows what the keymap binds, as the menus do.
    const auto bound = [&keymap](const framework::Action& action) {
        QStringList names;
        // Looked up for the "ItemDetails" context, the one in which the page's footer is used.
        for (const std::string& name : keymap.keystroke_for(action, "ItemDetails")) {
            names.push_back(QString::fromStdString(name));
        }
        return design::menu::keystroke_text(names).toStdString();
    };
    // The texts are taken once, so a keymap changed afterwards shows in the footer only after
    // binding again.
    keys_ = FooterKeys{bound(item_details::CopyField{}), bound(item_details::OpenActions{})};
    const auto on = [this, &keys]<class A>(DetailsKey key) {
        keys.on_action<A>(this, [this, key](const A&) {
            // Anything but Handled is reported as Declined, so the dispatcher does not take the
            // key as used up by this page.
            return press(key) == KeyAnswer::Handled ? framework::Handling::Handled
                                                    : framework::Handling::Declined;
        });
    };
    // The action type appears in no parameter and cannot be deduced, so the lambda's call operator
    // has to be named with it.
    on.template operator()<command_window::SelectPrevious>(DetailsKey::Up);
    on.template operator()<command_window::SelectNext>(DetailsKey::Down);
    on.template operator()<command_window::Dismiss>(DetailsKey::Dismiss);
    on.template operator()<command_window::Delete>(DetailsKey::Delete);
    on.template operator()<command_window::ToggleArchive>(DetailsKey::ToggleArchive);
    on.template operator()<item_details::CopySelected>(DetailsKey::CopySelected);
    on.template operator()<item_details::CopyField>(DetailsKey::CopyField);
    on.template operator()<item_details::ToggleReveal>(DetailsKey::ToggleReveal);
    on.template operator()<item_details::GoBack>(DetailsKey::GoBack);
    on.template operator()<item_details::OpenActions>(DetailsKey::OpenActions);
    on.template operator()<item_details::Edit>(DetailsKey::Edit);
    on.template operator()<item_details::Fill>(DetailsKey::Fill);
    on.template operator()<item_details::ToggleFavorite>(DetailsKey::ToggleFavorite);
    on.template operator()<item_details::TogglePin>(DetailsKey::TogglePin);
    on.template operator()<item_share::Share>(DetailsKey::Share);
    // Set before the waiting steps run. A step that adds another one then binds it at once,
    // instead of growing the list this loop is walking.
    keys_bound_ = &keys;
    for (const auto& step : key_steps_) {
        step(keys);
    }
    key_steps_.clear();
    // Draws the footer again with the key texts found above.
    render();
}

// Works in either order: before `bind_keys` the step waits in the list, afterwards it is bound at
// once. The dispatcher is kept as a plain pointer, so it must still exist at any later call.
void DetailsView::add_key_step(std::function<void(framework::KeyDispatcher&)> bind) {
    if (keys_bound_ != nullptr) {
        bind(*keys_bound_);
    } else {
        key_steps_.push_back(std::move(bind));
    }
}

}  // namespace vorlamen::command::details
