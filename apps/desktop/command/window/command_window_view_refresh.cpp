/*
 * Brings the command window's widgets in line with the state in `record_`, and plays the
 * animations of the locked window. A refresh first settles which of the lock view, a child view or
 * the list is visible, and later steps read that result back from `list_area_`. It then rebuilds
 * the three dialogs, each of which remembers what it last showed so that an unchanged request
 * costs nothing. Dialog buttons change the record or call out, and do not edit the widgets
 * directly. A new wave generation starts a repeating task, which moves the lock box and triggers
 * the repaints that draw the ring.
 */
#include "command/window/command_window_view.h"

#include <QAbstractButton>
#include <QFont>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QVBoxLayout>

#include <chrono>

#include "base/i18n/translate.h"
#include "command/list/list_scrollbar.h"
#include "command/menus/command_menu_layer.h"
#include "command/notices/notice_banner.h"
#include "command/notices/notice_banner_view.h"
#include "command/trash_move/trash_actions.h"
#include "command/trash_move/trash_prompt_text.h"
#include "command/window/lock_animation.h"
#include "design/buttons.h"
#include "design/dialog_layer.h"
#include "design/palette.h"
#include "platform/clock.h"
#include "shared/requests/pairing_prompt.h"
#include "window/frameless_window.h"
#include "window/translucent_window.h"
#include "window/window_animation.h"

namespace vorlamen::command {

namespace {

QString text(std::string value) {
    return QString::fromStdString(value);
}

QLabel* plain_label(const QString& value, int pixels, int weight, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Item titles and browser names reach these labels, so a title such as `<b>x</b>` must appear
    // as typed and not be read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(value);
    label->setWordWrap(true);
    QFont font(QStringLiteral("Rubik"));
    font.setPixelSize(pixels);
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    return label;
}

// A dialog's panel on its layer: title, description, then what the caller adds.
QWidget* dialog_panel(framework::AppContext& context, QWidget* over, const QString& title,
                      const QString& description, QVBoxLayout*& content) {
    // Returns the layer, not the card: hiding, raising or deleting the returned widget acts on the
    // whole dialog. `content` is an out parameter, valid as long as the card lives, through which
    // the caller appends its rows below the description.
    design::DialogLayer* layer = design::dialog_layer(context, over);
    auto* panel = new design::DialogCard(context.globals(), layer);
    panel->setObjectName(QStringLiteral("dialog-panel"));
    content = new QVBoxLayout(panel);
    content->setContentsMargins(24, 24, 24, 24);
    content->setSpacing(12);
    content->addWidget(plain_label(title, 20, 700, panel));
    content->addWidget(plain_label(description, 14, 400, panel));
    // The centring layout is added only when the layer has none, because a widget can hold just
    // one layout.
    if (layer->layout() == nullptr) {
        auto* centre = new QVBoxLayout(layer);
        centre->setAlignment(Qt::AlignCenter);
    }
    layer->layout()->addWidget(panel);
    layer->show();
    layer->raise();
    return layer;
}

// Takes `panel` out of the view, then deletes it. The deletion sends an enter to the widget it
// uncovers, whose hover can refresh the view: by then the view holds no panel to delete again.
void drop_panel(QPointer<QWidget>& panel) {
    QWidget* gone = panel.data();
    panel.clear();
    delete gone;
}

}  // namespace

void CommandWindowView::refresh() {
    const bool locked = record_.lock_view != nullptr;
    ChildView* child = locked ? nullptr : shown_child_view(record_);
    // Must come before the banner, list and strip steps, which test `list_area_->isHidden()`. That
    // flag reflects this call even while the window itself is not on screen, which `isVisible()`
    // would not.
    list_area_->setVisible(!locked && child == nullptr);
    for (const auto& view : record_.child_views) {
        if (QWidget* widget = view->widget()) {
            // A child view's widget is adopted the first time it is seen. `setParent` hides a
            // widget, so the visibility is set afterwards; on later refreshes only the visibility
            // changes.
            if (widget->parentWidget() != content_) {
                widget->setParent(content_);
                content_->layout()->addWidget(widget);
            }
            widget->setVisible(view.get() == child);
        }
    }
    if (locked) {
        if (QWidget* widget = record_.lock_view->widget()) {
            widget->setVisible(true);
        }
    }
    // Without a visible list the banner is given no notice. A clock reading before the epoch is
    // passed on as 0.
    banner_->show_notice(list_area_->isHidden() ? nullptr : banner_notice(record_.notices),
                         record_.recovery_busy, std::max<std::int64_t>(platform::now_millis(), 0));
    if (!list_area_->isHidden()) {
        header_->refresh();
        list_->refresh();
        set_list_scrollbar_bottom(*scrollbar_, bottom_notices_show(record_)
                                                   ? list_scrollbar_bottom_notices
                                                   : list_scrollbar_bottom);
        // After the current step: a reload that follows in it (an unlock closing a page first)
        // replaces the entries the strip reads, and several redraws make one refresh.
        if (!strip_pending_) {
            strip_pending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the work, so a refresh requested from inside `refresh_strip`
                    // can queue another one. The list is tested again because a child view or the
                    // lock may have covered it since the call was queued.
                    strip_pending_ = false;
                    if (!list_area_->isHidden()) {
                        refresh_strip();
                    }
                },
                Qt::QueuedConnection);
        }
    }
    menu_layer_->refresh();
    rebuild_trash_panel();
    rebuild_purge_panel();
    // The pairing dialog comes last of the three so that it ends up above the other two.
    rebuild_pairing_panel();
    // Generation 0 means no wave has been asked for. Comparing with `played_wave_` keeps the many
    // refreshes of one locked period from restarting the animation.
    if (locked && record_.lock_view->wave_generation() != 0 &&
        record_.lock_view->wave_generation() != played_wave_) {
        start_lock_animations();
    }
    for (const auto& step : refresh_steps_) {
        step();
    }
    update();
}

void CommandWindowView::rebuild_trash_panel() {
    // Locking hides the prompt without clearing it from `record_`, so it returns after unlocking
    // if it is still set there.
    const bool wanted = record_.lock_view == nullptr && record_.trash_prompt.has_value();
    const bool same = wanted && shown_trash_ && shown_trash_->ids == record_.trash_prompt->ids &&
                      shown_trash_->title == record_.trash_prompt->title;
    if (same || (!wanted && trash_panel_.isNull())) {
        return;
    }
    if (!wanted) {
        // The layer is hidden and kept, unlike the other two dialogs, which are deleted.
        // `trash_layer_` is the kept widget, while `trash_panel_` is non-null only while the
        // dialog is showing.
        trash_layer_->hide();
        trash_panel_ = nullptr;
        shown_trash_.reset();
        return;
    }
    shown_trash_ = *record_.trash_prompt;
    const TrashPromptText texts = trash_prompt_text(*record_.trash_prompt);
    if (trash_layer_.isNull()) {
        QVBoxLayout* content = nullptr;
        trash_layer_ = dialog_panel(context_, content_, texts.title, texts.description, content);
        trash_layer_->setObjectName(QStringLiteral("trash-prompt"));
        // Relies on child order: `dialog_panel` creates the title label first and the description
        // second. The lookup has to precede adding the buttons, whose own children could otherwise
        // be found too. `value` yields null when an index is missing.
        const auto labels = trash_layer_->findChildren<QLabel*>();
        trash_title_ = labels.value(0);
        trash_description_ = labels.value(1);
        auto* cancel = design::design_button(context_, QStringLiteral("list-trash-cancel"),
                                             text(i18n::translate("common.cancel")),
                                             design::DesignButtonKind::Secondary);
        auto* confirm = design::design_button(context_, QStringLiteral("list-trash-confirm"),
                                              text(i18n::translate("trash.move")),
                                              design::DesignButtonKind::Danger, "icons/trash.svg");
        content->addWidget(design::dialog_button_row(cancel, confirm));
        // Cancelling only clears the request; the refresh that follows finds nothing wanted and
        // hides the layer.
        connect(cancel, &QAbstractButton::clicked, this, [this] {
            record_.trash_prompt.reset();
            refresh();
        });
        connect(confirm, &QAbstractButton::clicked, this, [this] {
            // The ids are read from the record at the time of the click, not captured when the
            // button was built, because this layer is reused for later prompts.
            if (record_.trash_prompt && confirm_trash_) {
                confirm_trash_(record_.trash_prompt->ids);
            }
        });
    } else {
        trash_title_->setText(texts.title);
        trash_description_->setText(texts.description);
        trash_layer_->show();
        trash_layer_->raise();
    }
    trash_panel_ = trash_layer_;
    // Showing this layer raised it, so a waiting pairing request has to be lifted back on top.
    if (!pairing_panel_.isNull()) {
        pairing_panel_->raise();
    }
}

void CommandWindowView::rebuild_purge_panel() {
    std::optional<vault::ItemId> wanted;
    if (record_.lock_view == nullptr && record_.purge_prompt) {
        wanted = record_.purge_prompt->id;
    }
    // Both halves matter: the id must match and the widget must exist exactly when one is wanted.
    // If the layer was destroyed elsewhere, the `QPointer` is null and the dialog is built again
    // even though the id is unchanged.
    if (wanted == shown_purge_ && wanted.has_value() == !purge_panel_.isNull()) {
        return;
    }
    if (!purge_panel_.isNull()) {
        // A refresh during the deletion may already have built what is wanted now.
        shown_purge_.reset();
        drop_panel(purge_panel_);
        rebuild_purge_panel();
        return;
    }
    shown_purge_ = wanted;
    if (!wanted) {
        return;
    }
    const std::string title = record_.purge_prompt->title.toStdString();
    QVBoxLayout* content = nullptr;
    purge_panel_ = dialog_panel(context_, content_,
                                text(i18n::translate("trash.deleteTitle", {{"title", title}})),
                                text(i18n::translate("trash.deleteDescription")), content);
    purge_panel_->setObjectName(QStringLiteral("purge-prompt"));
    auto* cancel = design::design_button(context_, QStringLiteral("purge-cancel"),
                                         text(i18n::translate("common.cancel")),
                                         design::DesignButtonKind::Secondary);
    auto* confirm = design::design_button(context_, QStringLiteral("purge-confirm"),
                                          text(i18n::translate("trash.deleteForever")),
                                          design::DesignButtonKind::Danger, "icons/trash.svg");
    content->addWidget(design::dialog_button_row(cancel, confirm));
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        record_.purge_prompt.reset();
        refresh();
    });
    connect(confirm, &QAbstractButton::clicked, this,
            [this] { confirm_delete_for_good(*this, context_); });
    if (!pairing_panel_.isNull()) {
        pairing_panel_->raise();
    }
}

void CommandWindowView::rebuild_pairing_panel() {
    std::optional<PendingPairingText> wanted;
    if (record_.lock_view == nullptr) {
        // The request comes from the application's globals, not from `record_`, and is ignored
        // while locked. The whole text is compared, so a new code or browser name replaces the
        // dialog.
        wanted = pending_pairing_text(context_.globals());
    }
    if (wanted == shown_pairing_ && (wanted.has_value() == !pairing_panel_.isNull())) {
        return;
    }
    if (!pairing_panel_.isNull()) {
        // Same order as in `rebuild_purge_panel`: forget, delete, then decide afresh.
        shown_pairing_.reset();
        drop_panel(pairing_panel_);
        rebuild_pairing_panel();
        return;
    }
    shown_pairing_ = wanted;
    if (!wanted) {
        return;
    }
    QVBoxLayout* content = nullptr;
    pairing_panel_ = dialog_panel(
        context_, content_, text(i18n::translate("pairing.title")),
        text(i18n::translate("pairing.description", {{"where", wanted->browser.toStdString()}})),
        content);
    pairing_panel_->setObjectName(QStringLiteral("pairing-prompt"));
    auto* code = new QLabel(pairing_panel_);
    code->setObjectName(QStringLiteral("pairing-code"));
    code->setTextFormat(Qt::PlainText);
    code->setText(wanted->code);
    QFont mono(QStringLiteral("JetBrains Mono"));
    mono.setPixelSize(30);
    mono.setWeight(QFont::DemiBold);
    code->setFont(mono);
    content->addWidget(code);
    content->addWidget(
        plain_label(text(i18n::translate("pairing.warning")), 14, 400, pairing_panel_));
    auto* refuse = design::design_button(context_, QStringLiteral("pairing-refuse"),
                                         text(i18n::translate("pairing.reject")),
                                         design::DesignButtonKind::Secondary);
    auto* accept = design::design_button(context_, QStringLiteral("pairing-accept"),
                                         text(i18n::translate("pairing.accept")),
                                         design::DesignButtonKind::Primary);
    for (auto* button : {refuse, accept}) {
        // Strong focus lets Tab as well as a click reach the buttons, which keyboard users need
        // since Enter does not accept a pairing.
        button->setFocusPolicy(Qt::StrongFocus);
    }
    content->addWidget(design::dialog_button_row(refuse, accept));
    // Neither answer closes the dialog here. It goes away on a refresh that finds the pending text
    // gone.
    connect(refuse, &QAbstractButton::clicked, this,
            [this] { answer_shown_pairing(context_, false); });
    connect(accept, &QAbstractButton::clicked, this,
            [this] { answer_shown_pairing(context_, true); });
    pairing_panel_->raise();
}

void CommandWindowView::start_lock_animations() {
    // Recorded before anything else, so a refresh arriving during the setup does not start the
    // same wave twice.
    played_wave_ = record_.lock_view->wave_generation();
    animation_start_ = context_.scheduler().now();
    QWidget* box = record_.lock_view->widget();
    if (box != nullptr) {
        pop_effect_ = new QGraphicsOpacityEffect(box);
        // The box takes ownership of the effect and deletes any earlier one.
        box->setGraphicsEffect(pop_effect_);
    }
    // Applies the first frame at once; otherwise the box would show at full size and opacity until
    // the first tick.
    step_lock_animations();
    animation_task_ = context_.scheduler().every(window::animation_frame, this,
                                                 [this] { step_lock_animations(); });
}

void CommandWindowView::step_lock_animations() {
    if (record_.lock_view == nullptr) {
        animation_task_.cancel();
        return;
    }
    const auto elapsed = context_.scheduler().now() - animation_start_;
    // Both fractions share one start time but have different lengths. At 375 ms the wave is at 0.5
    // and the pop at 1.5625, which `pop_frame` treats as 1.
    const double wave_fraction = std::chrono::duration<double>(elapsed) / locked_wave_duration;
    const double pop_fraction = std::chrono::duration<double>(elapsed) / locked_pop_duration;
    const auto& colors = design::palette::palette(context_.globals());
    const WaveFrame wave = wave_frame(wave_fraction, colors.attention_border, colors.frame_border,
                                      colors.attention_ring);
    if (window::WindowChrome* chrome = window::WindowChrome::of(this)) {
        chrome->set_border(wave.border);
    }
    if (QWidget* box = record_.lock_view->widget(); box != nullptr && pop_effect_ != nullptr) {
        QRectF full = locked_box(record_.lock_view->help_shown());
        // Centred afresh on each step, so the box follows a resize of the content area during the
        // animation.
        full.moveCenter(QRectF(content_->rect()).center());
        const PopFrame pop = pop_frame(pop_fraction, full);
        pop_effect_->setOpacity(pop.opacity);
        box->setGeometry(pop.box.toRect());
        if (pop_fraction >= 1) {
            // Popped: the box is drawn plainly again. Left in place, the effect would hold the
            // lock view's own effects inside it, and Qt cannot draw nested effects (it warns on
            // every repaint).
            box->setGraphicsEffect(nullptr);
            pop_effect_ = nullptr;
        }
    }
    // The repaint is deferred, so after the final step it runs with the task already cancelled and
    // `paintEvent` leaves the ring out, which removes it from the window.
    update();
    if (wave_fraction >= 1 && pop_fraction >= 1) {
        animation_task_.cancel();
    }
}

void CommandWindowView::paintEvent(QPaintEvent* /*event*/) {
    if (record_.lock_view == nullptr || played_wave_ == 0 || !animation_task_.active()) {
        return;
    }
    // The time is taken again because a repaint can happen between two ticks.
    const auto elapsed = context_.scheduler().now() - animation_start_;
    const auto& colors = design::palette::palette(context_.globals());
    const WaveFrame wave =
        wave_frame(std::chrono::duration<double>(elapsed) / locked_wave_duration,
                   colors.attention_border, colors.frame_border, colors.attention_ring);
    if (wave.ring_width <= 0 || wave.ring.alpha() == 0) {
        return;
    }
    const window::WindowChrome* chrome = window::WindowChrome::of(this);
    const QRectF content = chrome != nullptr ? QRectF(chrome->content_rect()) : QRectF(rect());
    const double radius = window::window_state_flag(*this) ? 0.0 : locked_wave_ring_radius;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(wave.ring, wave.ring_width));
    // A pen stroke is centred on its path, so the path moves in by half the width: a 7 px ring is
    // inset by 3.5 px and its outer edge meets the content edge.
    const double inset = wave.ring_width / 2;
    painter.drawRoundedRect(content.adjusted(inset, inset, -inset, -inset), radius, radius);
}

}  // namespace vorlamen::command
