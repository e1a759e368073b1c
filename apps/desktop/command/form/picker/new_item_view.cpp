/*
 * Draws the new-item picker and feeds its input into the `NewItem` state it holds. The constructor
 * builds one row per entry of `picker_kinds`, and keys, pointer and buttons then all end in that
 * state's methods, which send the answer. Whatever may change the selection is followed by
 * `render`, which copies the state to the rows and keycaps and asks for a repaint; `paintEvent`
 * draws the highlight from the same state.
 */
#include "command/form/picker/new_item_view.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "base/actions/actions.h"
#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/element_id.h"
#include "design/keycap.h"
#include "design/kind_icon.h"
#include "design/kit/theme_set.h"
#include "framework/app_context.h"
#include "framework/key_context.h"
#include "window/press_listeners.h"

namespace vorlamen::command::form::picker {

namespace {

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

// Mouse events pass through the label to the widget beneath, so a click on a row's text reaches
// the row and with it the event filter. Plain text keeps a translation containing markup
// characters from being read as rich text.
QLabel* text_label(const QString& text, int pixels, int weight, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font(QStringLiteral("Rubik"));
    font.setPixelSize(pixels);
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

NewItemView::NewItemView(framework::AppContext& context, NewItem picker, QWidget* parent)
    : QWidget(parent), context_(context), picker_(std::move(picker)) {
    setObjectName(QStringLiteral("new-item"));
    framework::set_key_context(this, "NewItem");
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 12, 24, 16);
    layout->setSpacing(8);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("new-item-header"));
    auto* header_layout = new QHBoxLayout(header);
    header_layout->setContentsMargins(0, 0, 0, 0);
    auto* back = design::design_button(
        context, QStringLiteral("back"), qtext(i18n::translate("details.back")),
        design::DesignButtonKind::Secondary, "icons/chevron-left.svg");
    // A click on the button leaves the keyboard focus where it was, so the picker's keys go on
    // working; the continue button does the same.
    back->setFocusPolicy(Qt::NoFocus);
    back->setMaximumWidth(140);
    header_layout->addWidget(back);
    header_layout->addStretch(1);
    window::start_window_drag(*header, context);
    layout->addWidget(header);
    connect(back, &QAbstractButton::clicked, this, [this] { picker_.go_back(); });

    auto* title = text_label(qtext(i18n::translate("form.newItem")), 24, 700, this);
    title->setObjectName(QStringLiteral("new-item-title"));
    layout->addWidget(title);

    for (std::size_t i = 0; i < picker_kinds.size(); ++i) {
        auto* row = new QWidget(this);
        row->setObjectName(design::element_id("kind", i));
        // A pointer that moves selects; one the picker opened under does not.
        row->setMouseTracking(true);
        row->setAttribute(Qt::WA_StyledBackground);
        // The view filters the row's events instead of subclassing it. Icon, texts and keycap are
        // transparent to the mouse, so the row itself is the widget that receives moves and
        // releases.
        row->installEventFilter(this);
        auto* row_layout = new QHBoxLayout(row);
        row_layout->setContentsMargins(12, 8, 12, 8);
        row_layout->setSpacing(12);
        auto* icon = new design::kind_icon::KindIconView(
            context.globals(), design::kind_icon::KindIcon{{}, {}, picker_kinds[i], false}, row);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        row_layout->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(text_label(qtext(picker_label(i)), 16, 500, row));
        texts->addWidget(text_label(qtext(picker_hint(i)), 14, 400, row));
        row_layout->addLayout(texts, 1);
        auto* keycap = new design::KeycapView(context.globals(),
                                              design::Keycap{QString::number(i + 1), false}, row);
        keycap->setAttribute(Qt::WA_TransparentForMouseEvents);
        row_layout->addWidget(keycap);
        layout->addWidget(row);
        // Kept for `render`, `eventFilter` and `paintEvent`; Qt's parent chain owns the widgets,
        // and the index is the position in `picker_kinds`.
        rows_[i] = row;
        keycaps_[i] = keycap;
    }
    layout->addStretch(1);

    auto* go_on =
        design::design_button(context, QStringLiteral("continue"),
                              qtext(i18n::translate("form.continue")) + QStringLiteral("  \u21b5"),
                              design::DesignButtonKind::Primary);
    go_on->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(go_on);
    connect(go_on, &QAbstractButton::clicked, this, [this] { picker_.confirm(); });

    // The first `render` has to come after the loop, since it goes through the `rows_` and
    // `keycaps_` filled there.
    install_handlers();
    render();
}

NewItemView::~NewItemView() = default;

void NewItemView::install_handlers() {
    framework::KeyDispatcher& keys = context_.keys();
    using framework::Handling;
    keys.on_action<command_window::SelectPrevious>(this, [this](const auto&) {
        picker_.move(-1);
        render();
        return Handling::Handled;
    });
    keys.on_action<command_window::SelectNext>(this, [this](const auto&) {
        picker_.move(+1);
        render();
        return Handling::Handled;
    });
    keys.on_action<command_window::Confirm>(this, [this](const auto&) {
        picker_.confirm();
        return Handling::Handled;
    });
    // Nothing of the view is used after `go_back`, because the answer without a kind takes the
    // picker away.
    keys.on_action<command_window::Dismiss>(this, [this](const auto&) {
        picker_.go_back();
        return Handling::Handled;
    });
    // Registers one handler per action type. The handler outlives this function, so it captures
    // `position` by value; `keys` is used only during registration.
    const auto choose = [&]<class A>(std::size_t position) {
        keys.on_action<A>(this, [this, position](const A&) {
            // The view is drawn again after the kind has been sent, so whoever receives a kind
            // must not delete the picker within the call.
            picker_.choose(position);
            render();
            return Handling::Handled;
        });
    };
    // Actions count from one and positions from zero: `Choose3` passes 2, the row whose keycap
    // shows 3.
    choose.template operator()<new_item::Choose1>(0);
    choose.template operator()<new_item::Choose2>(1);
    choose.template operator()<new_item::Choose3>(2);
    choose.template operator()<new_item::Choose4>(3);
    choose.template operator()<new_item::Choose5>(4);
    choose.template operator()<new_item::Choose6>(5);
}

void NewItemView::focus() {
    setFocus(Qt::OtherFocusReason);
}

void NewItemView::render() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const bool selected = i == picker_.selected;
        rows_[i]->setProperty("selected", selected);
        keycaps_[i]->set_keycap(design::Keycap{QString::number(i + 1), selected});
    }
    // The highlight is painted by this view and not by the rows, so without this call it would
    // stay on the old row.
    update();
}

bool NewItemView::eventFilter(QObject* watched, QEvent* event) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (watched != rows_[i]) {
            continue;
        }
        if (event->type() == QEvent::MouseMove) {
            // Further moves within the selected row return false and cost no redraw.
            if (picker_.hover(i)) {
                render();
            }
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The left button's release selects and answers in one step, then stops here; moves
            // and other events go on to the base class.
            picker_.choose(i);
            render();
            return true;
        }
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void NewItemView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rows are direct children, so their geometry is already in this view's coordinates.
    // Children paint after their parent, which puts the rounded highlight behind the row's icon
    // and texts.
    const QWidget* row = rows_.at(picker_.selected);
    painter.setPen(Qt::NoPen);
    painter.setBrush(design::kit::kit_color(context_.globals(), "muted.background"));
    painter.drawRoundedRect(QRectF(row->geometry()), 12, 12);
}

}  // namespace vorlamen::command::form::picker
