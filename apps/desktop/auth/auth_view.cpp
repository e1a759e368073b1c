/*
 * Draws the authentication window: an illustration with its title beside a card of fixed width
 * that holds the current screen's view, under a drag strip across the top. AuthView::set_screen
 * swaps illustration and view together; IllustrationBox loads the picture and passes the screen on
 * to IllustrationTitle, which works out its lines, style and place. CardLayout sizes the card from
 * its view and gives up padding when the window is short. Deleting a replaced view is left to the
 * caller.
 */
#include "auth/auth_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <utility>

#include "base/globals/standard_frame.h"
#include "base/i18n/translate.h"
#include "design/app_assets.h"
#include "design/kit/theme_set.h"
#include "design/layout_roles.h"
#include "design/tracked_text.h"
#include "vault/base/unicode.h"
#include "window/press_listeners.h"

namespace vorlamen::auth {

namespace {

// The illustrations' title positions are pixels inside this fixed box, so a change of its size
// needs new numbers in illustration_of.
constexpr int box_width = 380;
constexpr int box_height = 420;
constexpr int root_padding = 16;
constexpr int card_width = 380;
constexpr int title_bar_height = 48;
constexpr double sign_in_tracking = 0.14;

QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A widget that only takes part in the layout and in presses.
class Area final : public QWidget {
  public:
    using QWidget::QWidget;
};

// The card: its own background and corners.
class Card final : public QWidget {
  public:
    Card(framework::AppContext& context, QWidget* parent) : QWidget(parent), context_(context) {}

  protected:
    // The colour is looked up at each paint, so after a change of theme a repaint is enough.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(design::kit::kit_color(context_.globals(), "group_box.background"));
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
    }

  private:
    framework::AppContext& context_;
};

// The card's one child, the screen's view, 28 px in from the sides and 40 px from the top and
// the bottom while the window has room. A state whose texts need more of the window's height
// (an error under each field, longer Portuguese texts) takes it from that padding, equally above
// and below, down to `least_padding`, so that nothing is squeezed or pushed out of the window.
class CardLayout final : public QLayout {
  public:
    explicit CardLayout(QWidget* card) : QLayout(card) { setContentsMargins(0, 0, 0, 0); }
    // QLayout leaves the items to the derived class. Deleting an item does not delete the view it
    // wraps; that belongs to the card.
    ~CardLayout() override {
        while (QLayoutItem* item = takeAt(0)) {
            delete item;
        }
    }

    void addItem(QLayoutItem* item) override {
        delete view_;
        view_ = item;
    }
    [[nodiscard]] int count() const override { return view_ != nullptr ? 1 : 0; }
    [[nodiscard]] QLayoutItem* itemAt(int index) const override {
        return index == 0 ? view_ : nullptr;
    }
    // Hands the item over to the caller and empties the slot, which is also what ends the
    // destructor's loop.
    [[nodiscard]] QLayoutItem* takeAt(int index) override {
        return index == 0 ? std::exchange(view_, nullptr) : nullptr;
    }
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }

    [[nodiscard]] int heightForWidth(int width) const override {
        return content_height(width) + 2 * full_padding;
    }
    [[nodiscard]] QSize sizeHint() const override {
        return QSize(card_width, heightForWidth(card_width));
    }
    // For a view 300 px high the preferred height is 380 and the least 316; between them only the
    // padding shrinks.
    [[nodiscard]] QSize minimumSize() const override {
        return QSize(card_width, std::min(heightForWidth(card_width),
                                          content_height(card_width) + 2 * least_padding));
    }

    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        if (view_ == nullptr) {
            return;
        }
        const int content = content_height(rect.width());
        // With 300 px of content, a height of 380 gives 40, 340 gives 20, and 310 would give 5 and
        // is held at 8. Above 380 the padding stays 40 and the view gets the rest.
        const int padding = std::clamp((rect.height() - content) / 2, least_padding, full_padding);
        view_->setGeometry(rect.adjusted(side_padding, padding, -side_padding, -padding));
    }

  private:
    static constexpr int full_padding = 40;
    static constexpr int least_padding = 8;
    static constexpr int side_padding = 28;

    // `width` is the card's: at 380 the view is measured at 324, the width setGeometry gives it,
    // because wrapped texts need more height when narrower. A hidden view counts as empty.
    [[nodiscard]] int content_height(int width) const {
        if (view_ == nullptr || view_->isEmpty()) {
            return 0;
        }
        const int inner = width - 2 * side_padding;
        return view_->hasHeightForWidth() ? view_->heightForWidth(inner)
                                          : view_->sizeHint().height();
    }

    QLayoutItem* view_ = nullptr;
};

}  // namespace

// The entries are static, so the returned reference stays valid. SignUp's is also the answer for a
// value outside the enum.
const Illustration& illustration_of(AuthScreen screen) noexcept {
    static const Illustration sign_up{
        "illustrations/waving.svg", "signUp.greeting", 222, 34, 146, 48, 16, 20};
    static const Illustration sign_in{
        "illustrations/welcome.svg", "signIn.welcome", 168, 352, 124, 24, 12, 16};
    static const Illustration recover{
        "illustrations/lost-and-found.svg", "recovery.lostAndFound", 84, 300, 212, 0, 18, 22};
    switch (screen) {
        case AuthScreen::SignIn:
            return sign_in;
        case AuthScreen::Recover:
            return recover;
        case AuthScreen::SignUp:
            break;
    }
    return sign_up;
}

// Sign-in gives one upper-case line, recovery one line for each newline-separated part of the
// translation, sign-up the title as it is.
QStringList title_lines_for(AuthScreen screen, const QString& title) {
    switch (screen) {
        case AuthScreen::SignIn: {
            const QByteArray utf8 = title.toUtf8();
            return {q(vault::to_upper_case(
                          std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())))
                          .view())};
        }
        case AuthScreen::Recover:
            return title.split(u'\n');
        case AuthScreen::SignUp:
            break;
    }
    return {title};
}

QStringList illustration_title_lines(AuthScreen screen) {
    const std::string title = i18n::translate_text_key(illustration_of(screen).title_key);
    return title_lines_for(screen, q(title));
}

IllustrationTitle::IllustrationTitle(framework::AppContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("art-title"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IllustrationTitle::set_screen(AuthScreen screen) {
    screen_ = screen;
    const Illustration& art = illustration_of(screen);
    lines_ = illustration_title_lines(screen);
    // The title takes the card's background colour and keeps it until the next set_screen; a
    // repaint alone does not look it up again.
    style_ = design::TextStyle{QStringLiteral("Rubik"), art.font_size, 700,
                               static_cast<double>(art.line_height),
                               design::kit::kit_color(context_.globals(), "group_box.background")};
    tracking_ = screen == AuthScreen::SignIn ? sign_in_tracking : 0;
    // An entry whose height is 0 gets one from its lines, which must be set by now: two lines of
    // 22 px make 44.
    const int height = art.height > 0 ? art.height : art.line_height * lines_.size();
    setGeometry(art.left, art.top, art.width, height);
    update();
}

void IllustrationTitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double line_height = style_.line_height;
    // One line is centred in the box; several stack from its top.
    double y = lines_.size() == 1 ? (height() - line_height) / 2.0 : 0.0;
    for (const QString& line : lines_) {
        if (tracking_ != 0) {
            const design::TrackedLayout layout =
                design::layout_tracked_text(line, style_, tracking_);
            design::paint_tracked_text(painter, QPointF((width() - layout.width) / 2.0, y), layout,
                                       style_, tracking_);
        } else {
            painter.setFont(design::design_font(style_));
            painter.setPen(style_.color);
            painter.drawText(QRectF(0, y, width(), line_height), Qt::AlignCenter, line);
        }
        y += line_height;
    }
}

IllustrationBox::IllustrationBox(framework::AppContext& context, AuthScreen screen, QWidget* parent)
    : QWidget(parent), context_(context), screen_(screen) {
    setObjectName(QStringLiteral("art-box"));
    setFixedSize(box_width, box_height);
    // The title has to exist before set_screen, which passes the screen on to it.
    title_ = new IllustrationTitle(context, this);
    set_screen(screen);
}

IllustrationBox::~IllustrationBox() = default;

void IllustrationBox::set_screen(AuthScreen screen) {
    screen_ = screen;
    // Dropped first, so that a picture that fails to load leaves the box without one instead of
    // showing the previous screen's.
    picture_.reset();
    if (auto bytes = design::app_assets().load(illustration_of(screen).asset); bytes && *bytes) {
        auto renderer = std::make_unique<QSvgRenderer>(**bytes);
        if (renderer->isValid()) {
            picture_ = std::move(renderer);
        }
    }
    title_->set_screen(screen);
    update();
}

// Only the title depends on the language, so the picture is not loaded again.
void IllustrationBox::refresh() {
    title_->set_screen(screen_);
}

bool IllustrationBox::has_picture() const noexcept {
    return picture_ != nullptr;
}

void IllustrationBox::paintEvent(QPaintEvent*) {
    if (picture_ != nullptr) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        picture_->render(&painter, QRectF(rect()));
    }
}

void IllustrationBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        refresh();
    }
    QWidget::changeEvent(event);
}

AuthView::AuthView(framework::AppContext& context, AuthScreen screen, QWidget* parent,
                   DragAreas drag_areas)
    : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("auth"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(root_padding, root_padding, root_padding, root_padding);
    row->setSpacing(root_padding);

    art_ = new Area(this);
    art_->setObjectName(QStringLiteral("art"));
    // An ignored width lets the art give way in a narrow window, while the card keeps its fixed
    // width.
    art_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    auto* art_column = new QVBoxLayout(art_);
    art_column->setContentsMargins(0, 0, 0, 0);
    illustration_ = new IllustrationBox(context, screen, art_);
    art_column->addWidget(illustration_, 0, Qt::AlignCenter);
    row->addWidget(art_, 1);

    card_ = new Card(context, this);
    card_->setObjectName(QStringLiteral("card"));
    card_->setFixedWidth(card_width);
    // The card never grows past its layout's preferred height, but may shrink to the least one;
    // the spare room is split above and below it.
    card_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    new CardLayout(card_);
    row->addWidget(card_, 0, Qt::AlignVCenter);

    title_bar_ = new Area(this);
    title_bar_->setObjectName(QStringLiteral("title-bar"));
    // A drag area across the top, over the art and the card.
    design::mark_overlay(*title_bar_);
    // Outside the row layout, so its geometry is set by hand here and again in resizeEvent; raised
    // to take presses before the art and the card.
    title_bar_->setGeometry(0, 0, width(), title_bar_height);
    title_bar_->raise();

    if (!drag_areas) {
        drag_areas = [](QWidget& area, framework::AppContext& app) {
            window::start_window_drag(area, app);
        };
    }
    drag_areas(*art_, context);
    drag_areas(*title_bar_, context);
}

AuthView::~AuthView() = default;

void AuthView::set_screen(AuthScreen screen, QWidget* view) {
    // Skips loading the same picture again, as when the constructor already showed this screen.
    if (illustration_->screen() != screen) {
        illustration_->set_screen(screen);
    }
    QLayout* column = card_->layout();
    // The caller must see to the old view's deletion: without a parent nothing else will delete
    // it. Auth has called deleteLater by now, and the view still exists because that waits for the
    // event loop.
    if (view_ != nullptr && view_ != view) {
        column->removeWidget(view_);
        view_->hide();
        // Still the card's child until it is deleted; a parent of its own keeps it from drawing.
        view_->setParent(nullptr);
    }
    view_ = view;
    if (view != nullptr) {
        column->addWidget(view);
        view->show();
    }
    title_bar_->raise();
}

int AuthView::corner_radius() const {
    return vorlamen::is_standard_frame_window(window()) ? 0 : 32;
}

void AuthView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(design::kit::kit_color(context_.globals(), "background"));
    // Asked at each paint, so a change of the window's frame shows at the next one.
    const int radius = corner_radius();
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

void AuthView::resizeEvent(QResizeEvent* event) {
    title_bar_->setGeometry(0, 0, width(), title_bar_height);
    QWidget::resizeEvent(event);
}

}  // namespace vorlamen::auth
