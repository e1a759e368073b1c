/*
 * Builds the activity tab of a space page as Qt widgets and runs the server reads that fill its
 * log. The tab is drawn from the page's ActivityLog: a filter row, then either a placeholder line
 * or one card per day whose rows pair an avatar with a wrapped sentence and a time. Sentences come
 * from a cache kept in the log and keyed by revisions, locale and vault state, so changes to the
 * log or page must bump a revision to be seen. Choosing a filter or asking for more starts a read
 * off the page state, and its answer is merged back only if the window and a space page are still
 * there. The filter menus get their contents in a second step, after the tab has been placed in
 * the window.
 */
#include "settings/space/activity_tab.h"

#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

#include "account/accounts.h"
#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/elements/small_elements.h"
#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/text_style.h"
#include "design/tracked_text.h"
#include "session/backup/api_task.h"
#include "session/session.h"
#include "settings/elements/dates.h"
#include "settings/pages/pages.h"
#include "settings/space/space_page.h"
#include "settings/window/controls.h"
#include "settings/window/settings_window.h"
#include "sync/spaces/space_calls.h"

namespace vorlamen::settings::space {
namespace {

// Letter sizes are fractions of this diameter: 0.33 * 24 = 7.92 rounds to an 8 px font, and 0.45 *
// 24 gives a line height of 10.8.
constexpr int avatar_px = 24;

// The view need not end in a null byte, so its length is passed on; the bytes are read as UTF-8.
QString qtext(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// The line height of 20 has to agree with the step between lines in `lay_out`, which places the
// lines itself.
design::TextStyle sentence_style(QColor colour, int weight) {
    return {.family = QStringLiteral("Rubik"),
            .size_px = 14,
            .weight = weight,
            .line_height = 20,
            .color = std::move(colour)};
}

// The label has no parent yet: the layout it is added to takes it over. `id` is the object name
// under which it can be found.
QWidget* muted_line(const framework::AppGlobals& globals, const QString& value,
                    const QString& id = {}) {
    auto* label = new design::TextLabel(
        value, {.family = QStringLiteral("Rubik"),
                .size_px = 14,
                .weight = 400,
                .line_height = 20,
                .color = design::kit::kit_color(globals, "muted.foreground")});
    label->setObjectName(id);
    return label;
}

// The zone is moved into the returned function, which therefore stays usable after the caller's
// own zone is gone. An instant that Qt can't express as a valid date gives nullopt rather than a
// made-up day.
ToLocal local_in(QTimeZone zone) {
    return [zone = std::move(zone)](Instant instant) -> std::optional<LocalTime> {
        const QDateTime time = QDateTime::fromSecsSinceEpoch(instant.seconds, zone);
        if (!time.isValid()) {
            return std::nullopt;
        }
        const QDate date = time.date();
        // QDate counts months and days from 1 as chrono does, so only the type changes: chrono
        // takes both as unsigned.
        return LocalTime{.date = std::chrono::year_month_day(
                             std::chrono::year(date.year()),
                             std::chrono::month(static_cast<unsigned>(date.month())),
                             std::chrono::day(static_cast<unsigned>(date.day()))),
                         .hour = time.time().hour(),
                         .minute = time.time().minute()};
    };
}

// A 24 px disc for an actor who is not a member ("?") or the system (the key).
class SmallDisc final : public QWidget {
  public:
    // `mark` and `key` are alternatives: callers pass either an empty mark with the key or a mark
    // without it. Both colours are read once here, so a disc keeps the theme it was built under.
    SmallDisc(const framework::AppGlobals& globals, const QString& mark, bool key)
        : fill_(design::kit::kit_color(globals, "secondary.background")),
          ink_(design::kit::kit_color(globals, "foreground")),
          mark_(mark) {
        setFixedSize(avatar_px, avatar_px);
        if (key) {
            auto* icon = new design::IconView("brand/key.svg", 14, ink_,
                                              design::IconView::Look::Tinted, this);
            // Centres the 14 px icon: (24 - 14) / 2 = 5 px from the left and the top.
            icon->move((avatar_px - 14) / 2, (avatar_px - 14) / 2);
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawEllipse(QRectF(rect()));
        // The mark goes on after the disc, which would otherwise cover it; for the key the child
        // icon draws itself.
        if (!mark_.isEmpty()) {
            painter.setPen(ink_);
            painter.setFont(
                design::design_font({.family = QStringLiteral("Rubik"),
                                     .size_px = static_cast<int>(std::lround(0.33 * avatar_px)),
                                     .weight = 600,
                                     .line_height = 0.45 * avatar_px,
                                     .color = ink_}));
            painter.drawText(rect(), Qt::AlignCenter, mark_);
        }
    }

  private:
    QColor fill_;
    QColor ink_;
    QString mark_;
};

QWidget* actor_avatar(const framework::AppGlobals& globals, const LoadedSpace& loaded,
                      const sync::AuditJson& event) {
    // An event without an actor id is the system's own. This has to be settled first, as the
    // search below reads the id.
    if (!event.actor_id) {
        auto* disc = new SmallDisc(globals, {}, true);
        disc->setObjectName(QStringLiteral("activity-system"));
        return disc;
    }
    const auto member = std::ranges::find(loaded.members, *event.actor_id, &SpaceMember::user_id);
    // The id is known but no loaded member has it, so there is no name or picture to show.
    if (member == loaded.members.end()) {
        auto* disc = new SmallDisc(globals, QStringLiteral("?"), false);
        disc->setObjectName(QStringLiteral("activity-former"));
        return disc;
    }
    // Stays empty for a member without a picture, leaving `person_avatar` the e-mail and name to
    // work from.
    std::optional<QImage> picture;
    if (member->avatar) {
        picture = *member->avatar;
    }
    return person_avatar(globals, member->email, member->name, picture,
                         {.diameter = avatar_px,
                          .font_px = static_cast<int>(std::lround(0.33 * avatar_px)),
                          .line_height = 0.45 * avatar_px});
}

// `row.event` is the event's index in the log and also the index of its sentence, since
// `sentences` holds one per event in the same order. `event` and `sentences` must therefore come
// from the same state of the log.
QWidget* activity_row(const framework::AppGlobals& globals, const LoadedSpace& loaded,
                      const sync::AuditJson& event, const PageSentences& sentences,
                      const ActivityRow& row) {
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("activity-row"));
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(actor_avatar(globals, loaded, event), 0, Qt::AlignTop);
    // The stretch of 1 gives the sentence the width left over by avatar and time; those two are
    // aligned to the top so that they stay beside the first line when the sentence wraps.
    layout->addWidget(new SentenceView(globals, sentences, row.event), 1);
    auto* time = new design::TextLabel(
        qtext(row.time), {.family = QStringLiteral("Rubik"),
                          .size_px = 12,
                          .weight = 400,
                          .line_height = 16,
                          .color = design::kit::kit_color(globals, "muted.foreground")});
    time->setObjectName(QStringLiteral("activity-time"));
    layout->addWidget(time, 0, Qt::AlignTop);
    return line;
}

// The grouping has already decided which days are today and yesterday; only the remaining ones are
// written out as a date, taken from the day's `first` instant.
std::string day_title(const ActivityDay& day, Instant now, const QTimeZone& zone) {
    switch (day.name) {
        case DayName::Today:
            return i18n::translate("spaceWindow.today");
        case DayName::Yesterday:
            return i18n::translate("spaceWindow.yesterday");
        case DayName::Date:
            break;
    }
    return format_date(day.first, now, zone);
}

// A filter on someone who is not among the loaded members falls through to the same label as no
// filter, as there is no name to show.
std::string actor_label(const LoadedSpace& loaded, const ActivityFilters& filters) {
    if (filters.actor) {
        const auto member =
            std::ranges::find(loaded.members, *filters.actor, &SpaceMember::user_id);
        if (member != loaded.members.end()) {
            return display_name(*member);
        }
    }
    return i18n::translate("spaceWindow.everyone");
}

// Each menu choice carries the complete pair of filters it leads to, by value. The window is held
// weakly, because the choice may outlive it; running it then does nothing.
std::shared_ptr<std::function<void()>> filter_action(SettingsWindow& window,
                                                     ActivityFilters filters) {
    return std::make_shared<std::function<void()>>(
        [view = QPointer<SettingsWindow>(&window), filters = std::move(filters)] {
            if (!view.isNull()) {
                choose_activity_filters(*view, filters);
            }
        });
}

// The icon for a menu choice that is in force; the others get none.
std::optional<std::string> checked(bool on) {
    return on ? std::optional<std::string>("icons/check.svg") : std::nullopt;
}

// The two filter buttons, with what they show, so that a refresh can show an open menu again.
class FilterRow final : public QWidget {
  public:
    // Works out labels and choices without handing them to the buttons. Each choice changes one
    // filter and keeps the other: with the kind set to "item", picking a member leads to "item"
    // plus that member, and picking everyone leads to "item" alone.
    FilterRow(SettingsWindow& window, const LoadedSpace& loaded, const ActivityFilters& filters) {
        setObjectName(QStringLiteral("activity-filters"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        actor_ = settings_menu_button(window, QStringLiteral("activity-actor"),
                                      QStringLiteral("activity-actor-menu"),
                                      menu_key(MenuKind::ActivityActor));
        kind_ = settings_menu_button(window, QStringLiteral("activity-kind"),
                                     QStringLiteral("activity-kind-menu"),
                                     menu_key(MenuKind::ActivityKind));
        row->addWidget(actor_);
        row->addWidget(kind_);
        row->addStretch(1);

        actor_label_ = qtext(actor_label(loaded, filters));
        actor_choices_.push_back({i18n::translate("spaceWindow.everyone"), checked(!filters.actor),
                                  filter_action(window, {filters.kind, std::nullopt}), false});
        for (const SpaceMember& member : loaded.members) {
            // An empty optional equals no id, so without an actor filter no member is ticked and
            // only the "everyone" choice above is.
            actor_choices_.push_back(
                {display_name(member), checked(filters.actor == member.user_id),
                 filter_action(window, {filters.kind, member.user_id}), false});
        }
        kind_label_ = filters.kind ? qtext(activity_category_label(*filters.kind))
                                   : qtext(i18n::translate("spaceWindow.everything"));
        kind_choices_.push_back({i18n::translate("spaceWindow.everything"), checked(!filters.kind),
                                 filter_action(window, {std::nullopt, filters.actor}), false});
        // Follows the order of `activity_categories`. The word is what the filter stores; the
        // label is only shown.
        for (const ActivityCategory& category : activity_categories) {
            kind_choices_.push_back(
                {activity_category_label(category.word), checked(filters.kind == category.word),
                 filter_action(window, {std::string(category.word), filters.actor}), false});
        }
        // Labels and the open menu come with `claim`, once the row is in the window.
    }

    // Needs the row to be in the window already, so it is called through `claim_activity_menus`
    // and not from the constructor.
    void claim() {
        actor_->set(actor_label_, actor_choices_);
        kind_->set(kind_label_, kind_choices_);
    }

  private:
    // Both buttons belong to the row through its layout, so these pointers last as long as the row
    // does.
    SettingsMenuButton* actor_;
    SettingsMenuButton* kind_;
    QString actor_label_;
    QString kind_label_;
    std::vector<MenuChoice> actor_choices_;
    std::vector<MenuChoice> kind_choices_;
};

// Accounts set in the window's state take precedence over the application's own service. The
// result may still be null, which `load_activity` checks.
sync::Accounts service_of(const SettingsWindow& window) {
    return window.state().accounts != nullptr ? window.state().accounts
                                              : account_service(window.context().globals());
}

}  // namespace

// Joins the sentence's runs into one string and notes where the emphasised ones lie. The ranges
// are counted in QString's UTF-16 units, not in the page buffer's UTF-8 bytes: a leading name
// "Zoë" is 4 bytes there but becomes the range (0, 3) here.
SentenceView::SentenceView(const framework::AppGlobals& globals, const PageSentences& sentences,
                           std::size_t index, QWidget* parent)
    : QWidget(parent),
      plain_(design::palette::palette(globals).subtle_foreground),
      strong_(design::kit::kit_color(globals, "foreground")) {
    setObjectName(QStringLiteral("activity-sentence"));
    for (const SentenceRun& run : sentences.runs(index)) {
        const QString piece = qtext(sentences.text(run));
        if (run.emphasised && !piece.isEmpty()) {
            // The start is the length of the text so far, so the range must be noted before the
            // piece is appended.
            emphasised_.emplace_back(static_cast<int>(text_.size()),
                                     static_cast<int>(piece.size()));
        }
        text_ += piece;
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

namespace {

// Lays `text` out at `width` with the plain font, the emphasised ranges in the strong one.
double lay_out(QTextLayout& layout, double width) {
    // Lines can only be created between `beginLayout` and `endLayout`. Their positions stay in the
    // layout, so `paintEvent` can draw it afterwards, while `heightForWidth` uses just the
    // returned height.
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // The width decides how much text this line takes, and so where the next `createLine`
        // starts; it must be set before the loop goes on.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += 20;
    }
    layout.endLayout();
    // Three lines give 60. The floor keeps the height of one line even if no line was made.
    return std::max(y, 20.0);
}

}  // namespace

// Measures with a layout of its own on each call. Font, wrapping and emphasised ranges must match
// those in `paintEvent`: if they differed, lines could break elsewhere when painted and the text
// would not fit the height given here. The colour is left out because it does not affect the
// measure.
int SentenceView::heightForWidth(int width) const {
    QTextLayout layout(text_, design::design_font(sentence_style(plain_, 400)));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<QTextLayout::FormatRange> ranges;
    for (const auto& [start, length] : emphasised_) {
        QTextCharFormat format;
        format.setFont(design::design_font(sentence_style(strong_, 500)));
        ranges.push_back({start, length, format});
    }
    layout.setFormats(ranges);
    // A width of zero or less is raised to 1, so the layout gets a usable width before the widget
    // has been sized.
    return static_cast<int>(std::ceil(lay_out(layout, std::max(width, 1))));
}

// The whole text is measured in the emphasised weight, which leaves room for the names. The width
// is capped at 480: a text of 700 px asks for 480 and the height of its wrapped lines, one of 300
// px for 300 and normally a single line.
QSize SentenceView::sizeHint() const {
    const QFontMetrics metrics(design::design_font(sentence_style(plain_, 500)));
    return {std::min(metrics.horizontalAdvance(text_), 480), heightForWidth(480)};
}

// Far narrower than the hint, so a small window can squeeze the sentence and make it wrap instead
// of forcing the row wide.
QSize SentenceView::minimumSizeHint() const {
    return {40, 20};
}

void SentenceView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QTextLayout layout(text_, design::design_font(sentence_style(plain_, 400)));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<QTextLayout::FormatRange> ranges;
    for (const auto& [start, length] : emphasised_) {
        QTextCharFormat format;
        format.setFont(design::design_font(sentence_style(strong_, 500)));
        // Overrides the painter's pen for the names; the rest of the text takes the plain colour
        // from the pen set before drawing.
        format.setForeground(strong_);
        ranges.push_back({start, length, format});
    }
    layout.setFormats(ranges);
    lay_out(layout, width());
    painter.setPen(plain_);
    layout.draw(&painter, QPointF(0, 0));
}

// Returns the cached sentences if they still fit, else tells them anew and replaces the cache. The
// reference points into the page's log, so it holds only until the next rebuild or until the log
// drops its cache.
const PageSentences& activity_sentences_of(SettingsWindow& window, SpacePageState& page) {
    // Static because a reference is returned: an unloaded space needs an empty page that outlives
    // the call.
    static const PageSentences none;
    const LoadedSpace* loaded = page.loaded();
    if (loaded == nullptr) {
        return none;
    }
    const auto* session = window.context().globals().find<Session>();
    // Part of the cache key: opening the vault turns "an item" into real titles, and closing it
    // must turn them back.
    const bool vault_open = session != nullptr && session->vault != nullptr;
    const std::string_view locale = i18n::current_locale();
    ActivityLog& log = page.activity;
    // All four must match. The log's revision covers the events, the page's the members and groups
    // whose names appear, the locale the wording, and the vault flag the titles.
    if (log.sentences && log.sentences->log_revision == log.revision &&
        log.sentences->page_revision == page.revision && log.sentences->locale == locale &&
        log.sentences->vault_open == vault_open) {
        return log.sentences->sentences;
    }
    ItemTitles titles;
    // Titles are read only when the cache misses, as this takes the vault's lock and decrypts each
    // named item.
    if (vault_open) {
        titles = read_item_titles(*session->vault, named_items(log.events));
    }
    SentenceCache cache{.log_revision = log.revision,
                        .page_revision = page.revision,
                        .locale = std::string(locale),
                        .vault_open = vault_open,
                        .sentences = {}};
    cache.sentences = activity_sentences(log.events, *loaded, titles);
    // Moved in only once the sentences are complete, so the key never stands beside sentences made
    // for another one.
    log.sentences = std::move(cache);
    return log.sentences->sentences;
}

// Makes a new widget without a parent for the caller to place. It is left bare until the space has
// loaded; its filter menus still need `claim_activity_menus` once it is in the window.
QWidget* activity_tab(SettingsWindow& window, SpacePageState& page) {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("activity-tab"));
    const LoadedSpace* loaded = page.loaded();
    if (loaded == nullptr) {
        return tab;
    }
    const auto& globals = window.context().globals();
    const ActivityLog& log = page.activity;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new FilterRow(window, *loaded, log.filters));

    // Loading and failure take over the tab only while there is nothing to show; events already
    // held stay visible during a further read or after a failed one.
    if (log.events.empty()) {
        // Tested before `failed`, so a new attempt shows placeholder rows rather than the earlier
        // failure.
        if (log.loading) {
            auto* block = new QWidget;
            block->setObjectName(QStringLiteral("activity-loading"));
            auto* inner = new QVBoxLayout(block);
            inner->setContentsMargins(0, 0, 0, 0);
            inner->addWidget(settings_card(globals, {}, nullptr, loading_rows(globals, 4, 5)));
            column->addWidget(block);
        } else if (log.failed) {
            column->addWidget(muted_line(globals,
                                         qtext(i18n::translate("settingsWindow.loadFailed")),
                                         QStringLiteral("activity-failed")));
        } else {
            column->addWidget(muted_line(globals,
                                         qtext(i18n::translate("spaceWindow.activityEmpty")),
                                         QStringLiteral("activity-empty")));
        }
        return tab;
    }

    // Rows copy their text out of this page while they are built; nothing in the loop below may
    // rebuild the cache.
    const auto& sentences = activity_sentences_of(window, page);
    const Instant now = pages_now(globals);
    const QTimeZone zone = system_date_zone();
    const ToLocal to_local = local_in(zone);
    const auto today = to_local(now);
    // If the current time can't be converted, a zero date stands in for today; its month and day
    // are 0, so no real event date equals it.
    const auto days =
        activity_days(log.events, today ? today->date : std::chrono::year_month_day{}, to_local);
    for (const ActivityDay& day : days) {
        std::vector<QWidget*> rows;
        for (const ActivityRow& row : day.rows) {
            rows.push_back(activity_row(globals, *loaded, log.events[row.event], sentences, row));
        }
        auto* card = settings_card(globals, qtext(day_title(day, now, zone)), nullptr, rows);
        card->setObjectName(QStringLiteral("activity-day"));
        column->addWidget(card);
    }
    // A cursor means the log can be continued, so the button is absent once the last page has been
    // read.
    if (log.cursor) {
        auto* more = design::borderless_button(window.context(), QStringLiteral("activity-more"),
                                               qtext(i18n::translate("spaceWindow.loadMore")));
        // The button is only dimmed, not disabled: a click during a read still reaches
        // `load_activity`, where `start_activity_read` decides whether another read begins.
        if (log.loading) {
            auto* effect = new QGraphicsOpacityEffect(more);
            effect->setOpacity(0.5);
            more->setGraphicsEffect(effect);
        }
        QObject::connect(more, &QAbstractButton::clicked, more,
                         [view = QPointer<SettingsWindow>(&window)] {
                             if (!view.isNull()) {
                                 load_activity(*view, true);
                             }
                         });
        column->addWidget(more, 0, Qt::AlignLeft);
    }
    column->addWidget(muted_line(globals, qtext(i18n::translate("spaceWindow.keptForAYear"))));
    return tab;
}

// FilterRow has no Q_OBJECT, so the search goes by widget type and object name: no other widget in
// `content` may carry this name. Nothing happens when the tab was built without filters.
void claim_activity_menus(QWidget& content) {
    if (auto* filters = content.findChild<FilterRow*>(QStringLiteral("activity-filters"))) {
        filters->claim();
    }
}

// Starts one read of the log and merges its answer. `more` is true for the "load more" button and
// false for a read from the start, such as after a filter change. Without a session, an open vault
// or an account service nothing is changed or sent.
void load_activity(SettingsWindow& window, bool more) {
    const auto* session = window.context().globals().find<Session>();
    const sync::Accounts service = service_of(window);
    if (session == nullptr || session->vault == nullptr || service == nullptr) {
        return;
    }
    // Stays empty when no space page is open or `start_activity_read` declines; no request is sent
    // then.
    std::optional<ActivityQuery> read;
    window.update_state([&](SettingsWindowState& state) {
        if (SpacePage* page = open_space_page(state)) {
            read = start_activity_read(page->state().activity, page->state().space_id, more);
            if (read) {
                // A read that has begun changes what the tab shows, so the page counts as changed
                // even before the answer arrives.
                ++page->state().revision;
            }
        }
    });
    if (!read) {
        return;
    }
    // The query is copied twice, because `read` ends with this call: once to be sent, and once for
    // the answer, so that `apply_activity_page` can tell which read it belongs to.
    auto future = backup::on_api_runtime<sync::AuditListJson>(
        service, [call = sync::SpaceCallContext{*service, session->vault, nullptr}, query = *read] {
            return sync::fetch_audit_events(call, query.space_id, query.query);
        });
    std::move(future)
        .then(&window,
              [view = QPointer<SettingsWindow>(&window), query = *read](
                  framework::TaskResult<backup::AccountResult<sync::AuditListJson>> result) {
                  auto outcome = backup::settled(std::move(result));
                  // The window may have been closed while the request was under way, so it must be
                  // tested before its state is touched.
                  if (view.isNull()) {
                      return;
                  }
                  bool again = false;
                  view->update_state([&](SettingsWindowState& state) {
                      // The page is looked up afresh, since the user may have left it or opened
                      // another space meanwhile. The current space id is passed along with the
                      // query for that reason.
                      SpacePage* page = open_space_page(state);
                      if (page == nullptr) {
                          return;
                      }
                      const MergeOutcome merged =
                          apply_activity_page(page->state().activity, page->state().space_id, query,
                                              std::move(outcome));
                      // An ignored answer leaves the revision alone, which spares the cached
                      // sentences.
                      if (merged != MergeOutcome::Ignored) {
                          ++page->state().revision;
                      }
                      again = merged == MergeOutcome::Stale;
                  });
                  // The repeat waits until `update_state` has returned, because `load_activity`
                  // updates the state itself. A stale answer restarts the log from its beginning.
                  if (again) {
                      load_activity(*view, false);
                  }
              })
        .detach();
}

// Closes the menu in the same update that sets the filters. The revision moves only if the filters
// really changed, but a read is requested whenever a space page is open, so picking the current
// choice again asks for the log anew.
void choose_activity_filters(SettingsWindow& window, ActivityFilters filters) {
    bool open = false;
    window.update_state([&](SettingsWindowState& state) {
        state.open_menu.reset();
        state.menu_highlight.reset();
        if (SpacePage* page = open_space_page(state)) {
            open = true;
            if (set_activity_filters(page->state().activity, std::move(filters))) {
                ++page->state().revision;
            }
        }
    });
    if (open) {
        load_activity(window, false);
    }
}

}  // namespace vorlamen::settings::space
