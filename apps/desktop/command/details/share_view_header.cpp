/*
 * Draws the details page's header row and its share control, and routes their presses.
 * DetailsHeader takes over the slot it is given: it moves the slot's title and subtitle labels
 * into its own row and adds the buttons around them. Presses go to the view or the share
 * controller, and their results come back through render(), which reads the shared Details and
 * pushes icons, colours, counts and visibility into the child widgets. The constructor leaves the
 * kind icon and the favourite and pin buttons blank, so render() has to run before the row is
 * complete.
 */
#include "command/details/share_view.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <utility>

#include "base/i18n/translate.h"
#include "command/details/share_view_parts.h"
#include "command/list/list_row.h"
#include "design/kind_icon.h"
#include "design/palette.h"

namespace vorlamen::command::details {

using namespace share_parts;

namespace {

// A round icon button of the header.
class IconButton final : public QWidget {
  public:
    IconButton(const framework::AppGlobals& globals, const QString& id, QWidget* parent)
        : QWidget(parent), globals_(globals) {
        setObjectName(id);
        setFixedSize(36, 36);
        // Makes Qt repaint on pointer enter and leave; paintEvent reads underMouse(), so without
        // this the hover background could appear or linger late.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }
    // The path is kept as a bare pointer and read again on each paint, so pass a string literal or
    // other storage that outlives the button.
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
        // An 18 px icon inset by 9 px sits centred in the 36 px square.
        painter.drawPixmap(QPoint(9, 9), icon(*this, path_, 18, colour_));
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Accepted for every mouse button, so that a press here does not travel on to the row
        // behind, where a bare press has its own meaning.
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

}  // namespace

ShareButton::ShareButton(const framework::AppGlobals& globals, QWidget* parent)
    : QWidget(parent), globals_(globals), loading_(new QWidget(this)) {
    setObjectName("share");
    setFixedHeight(36);
    setCursor(Qt::PointingHandCursor);
    loading_->setObjectName("share-count-loading");
    loading_->setFixedSize(10, 12);
    // A plain child widget paints no background of its own; with this flag Qt fills it with the
    // palette's Window colour set below.
    loading_->setAutoFillBackground(true);
    QPalette p = loading_->palette();
    QColor muted = kc(globals, "muted.foreground");
    muted.setAlphaF(0.3F);
    p.setColor(QPalette::Window, muted);
    loading_->setPalette(p);
    loading_->hide();
    set(false, true, 0);
}

// The width depends on the count, so a change here can make the header's layout give the title
// more or less room.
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
    // Measured in the font paintEvent draws with; change both together or the number may be
    // clipped.
    const int digits =
        known && count > 0
            ? QFontMetrics(font_px(14, 500)).horizontalAdvance(q(std::to_string(count)))
            : 0;
    // With no count the button is a 36 px square. A count whose digits measure 16 px gives 36 + 16
    // + 4 = 56 px, and an unknown count gives 50 px, where the 10 px loading block at x = 34 ends
    // 6 px before the edge.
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
        // The icon ends at 9 + 18 = 27, so the number starts 5 px after it; the width set in set()
        // leaves 8 px to its right.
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
    // A widget holds one layout at a time, so the old one must go before the new one is installed.
    // Deleting a layout leaves its widgets alive, so the two labels found above stay valid until
    // the column adopts them.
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
    // If either label is missing, the column stays empty but still takes the spare width, which
    // keeps the controls at the right.
    if (title != nullptr && subtitle != nullptr) {
        title->setFont(font_px(24, 700));
        // At least the line's 28 px, and the label's own height where its text is taller, so
        // that no descender is cut.
        title->setMinimumHeight(28);
        // Ignored drops the text's width from the size hint, so a long title cannot widen the row
        // or push the buttons out.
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
        // The page is rendered again only when the controller reports true for the click.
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
    // Packs kind and card brand into one number for the change check below. The brand is shifted
    // by one so that brand 0 differs from no brand: kind 3 with brand 2 gives 3 | (3 << 8) = 771,
    // without a brand just 3. This relies on kind staying below 256.
    const int kind =
        model.kind | (model.card_brand ? (static_cast<int>(*model.card_brand) + 1) << 8 : 0);
    // The icon is rebuilt only on a change, as render() may run often. Pictures are compared by
    // pointer, not content; holding the shared pointer keeps the old address from being reused by
    // a new picture.
    if (kind != kind_code_ || d.icon != kind_picture_) {
        kind_code_ = kind;
        kind_picture_ = d.icon;
        while (QLayoutItem* item = kind_->layout()->takeAt(0)) {
            // takeAt() hands over the layout item, and deleting that item does not delete its
            // widget, so both are deleted here.
            delete item->widget();
            delete item;
        }
        design::kind_icon::KindIcon tile;
        tile.kind = static_cast<vault::ContentKind>(model.kind);
        tile.brand = model.card_brand;
        if (d.icon) {
            // A picture that does not decode leaves the tile without an image. It was already
            // remembered above, so decoding is not tried again until the pointer or the kind code
            // changes.
            if (QImage picture = decoded_icon(*d.icon); !picture.isNull()) {
                tile.image = std::move(picture);
            }
        }
        auto* view = new design::kind_icon::KindIconView(globals_, tile, kind_);
        view->setObjectName(QStringLiteral("details-kind-icon"));
        kind_->layout()->addWidget(view);
    }
    const bool trashed = model.trashed.has_value();
    // One button serves two roles: role 0 gets the keep sheet's state with a count that is always
    // known, role 2 with access 2 gets the share sheet's, whose count may still be loading.
    // Trashed items and all other combinations hide it.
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
    // The members are plain QWidget pointers because IconButton is local to this source file; the
    // cast holds as long as the constructor stores an IconButton in them.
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

}  // namespace vorlamen::command::details
