#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "command/command_window.h"
#include "command/list/command_header.h"
#include "command/list/list_scrollbar.h"
#include "command/list/list_selection.h"
#include "command/list/list_view.h"
#include "command/list/row_codes.h"
#include "framework/app_context.h"
#include "framework/subscription.h"
#include "session/session.h"
#include "shared/requests/lock_view.h"
#include "shared/requests/pairing_prompt.h"

class QGraphicsOpacityEffect;
namespace vorlamen::command {
class RowActionStrip;
class CommandMenuLayer;
class NoticeBannerView;
class NoticeActionsHost;
class RecoveryCancelHost;
}  // namespace vorlamen::command
class QLabel;
class QLineEdit;

namespace vorlamen::command {

// Confirming a trash prompt moves its items to the trash: the item operations implement it.
using ConfirmTrash = std::function<void(const std::vector<vault::ItemId>&)>;

// Rebuilds the list's entries from the vault, the search and the page the window was called up
// for: the list's reload implements it.
using RefreshEntries = std::function<void(CommandWindow&)>;

// The command window: a frameless launcher window with the search field and the list, one of
// the child views in its place, or the lock view while the vault is locked, and the dialogs over
// them. It keeps its record and refreshes its widgets when that record changes, never per paint.
// Reads of the vault after its changes are at least this far apart, so that a burst of changes
// costs the list one read per frame.
inline constexpr std::chrono::milliseconds reload_frame{16};
// Where the list's scrollbar track starts below the list's top and ends above its bottom, in rem.
inline constexpr double list_scrollbar_top = 4.25;
inline constexpr double list_scrollbar_bottom = 4.0;
// The scrollbar's bottom while the list ends in its taller padding (`bottom_notices_show`).
inline constexpr double list_scrollbar_bottom_notices = 8.75;

class CommandWindowView final : public QWidget,
                                public LockScreenHost,
                                public LockViewHost,
                                public ListHost {
    Q_OBJECT

  public:
    // Opens the window on the pointer's monitor, unlocked at 800 × 540 or locked at 560 × 72,
    // and records it as the command window. `port` (may be null) shows the lock screen.
    CommandWindowView(framework::AppContext& context, LockScreenPort* port);
    ~CommandWindowView() override;

    [[nodiscard]] CommandWindow& record() noexcept { return record_; }
    [[nodiscard]] QLineEdit* search_field() const noexcept { return search_; }
    // The list's rows, and the bar laid over it.
    [[nodiscard]] QWidget* list() const noexcept { return list_; }
    [[nodiscard]] CommandListView* list_view() const noexcept { return list_; }
    [[nodiscard]] CommandHeader* header() const noexcept { return header_; }
    [[nodiscard]] QScrollBar* list_scrollbar() const noexcept { return scrollbar_; }
    // The area of the list, its header and its strip; hidden with them.
    [[nodiscard]] QWidget* list_area() const noexcept { return list_area_; }
    // The strip of actions over the bottom of the list.
    [[nodiscard]] RowActionStrip* row_action_strip() const noexcept { return strip_; }
    // The recovery or received banner at the foot of the list (hidden without one).
    [[nodiscard]] NoticeBannerView* notice_banner() const noexcept { return banner_; }
    // The dialog panels while shown; null otherwise.
    [[nodiscard]] QWidget* trash_panel() const noexcept { return trash_panel_; }
    [[nodiscard]] QWidget* pairing_panel() const noexcept { return pairing_panel_; }
    [[nodiscard]] QWidget* purge_panel() const noexcept { return purge_panel_; }
    // The open command menu's layer (hidden while none is open).
    [[nodiscard]] CommandMenuLayer* menu_layer() const noexcept { return menu_layer_; }
    [[nodiscard]] QGraphicsOpacityEffect* pop_effect() const noexcept { return pop_effect_; }
    // The wave generation whose animations played last (0: none).
    [[nodiscard]] std::uint64_t played_wave() const noexcept { return played_wave_; }

    void set_confirm_trash(ConfirmTrash confirm) { confirm_trash_ = std::move(confirm); }
    void set_refresh_entries(RefreshEntries refresh) { refresh_entries_ = std::move(refresh); }
    // Where the list's call-outs go (null: nowhere); the caller keeps it alive.
    void set_list_callouts(ListCallouts* callouts) { callouts_ = callouts; }
    // Where the list's call-outs go, owned by the window from now on.
    void adopt_list_callouts(std::unique_ptr<ListCallouts> callouts) {
        owned_callouts_ = std::move(callouts);
        callouts_ = owned_callouts_.get();
    }
    // Rebuilds the entries (while unlocked) and renews their codes; runs after the reset that
    // follows a long absence and whenever the page the window was called up for changes.
    void refresh_entries();
    // Reads the vault into the list again and renews the codes, at once; runs when the window
    // opens and when the session opens, locks or holds another vault.
    void reload_vault_view();
    // A change of the vault the list shows: read again off the main thread and applied here, at
    // most once a frame; changes during a read give one more read after it.
    void vault_changed();
    // Where the rows' one-time codes come from; without it rows show no code.
    void set_read_current_code(ReadCurrentCode read) {
        read_code_ = std::move(read);
        renew_codes();
    }

    // Brings the widgets in line with the record: the lock view or the list and the child view,
    // the prompts, and the lock animations for a new wave generation. Rebuilds only what changed.
    void refresh() override;
    // Runs `step` at the end of every refresh, for what areas above the window lay over it.
    void add_refresh_step(std::function<void()> step) { refresh_steps_.push_back(std::move(step)); }
    // Shows `view` in the window while the vault is locked; null leaves the locked state.
    void set_lock_view(std::unique_ptr<LockView> view);
    // Gives the keyboard focus to the shown child view, else the search field.
    void focus_current_view();
    // Drops the pending task, then hides the application.
    void hide_command_window();
    // The Escape step: hides the window while locked, else the list's step (a prompt, the
    // selection, the picker, the text, a code link, the chips, the scope, then hiding).
    void dismiss_step();
    // Resizes the content, animated while the window is active, replacing the running resize.
    void resize_command_window(double width, double height, std::chrono::nanoseconds duration);
    // Runs the reset after a long absence; true when it reset.
    bool reset_after_absence();
    // Greets the created space waiting in the record once it is listed (never while locked).
    void greet_created_space();
    // Brings the notices and the spare-key status in line with the globals, redrawing only when
    // they changed; nothing while the lock view shows.
    void refresh_notices();

    // LockScreenHost
    void close_menu() override;
    void update_lock_screen(bool prompt_hello) override;

    // LockViewHost
    [[nodiscard]] QWidget& host_widget() override { return *this; }
    [[nodiscard]] bool lock_view_shown() const override { return record_.lock_view != nullptr; }
    void show_lock_view(std::unique_ptr<LockView> view) override { set_lock_view(std::move(view)); }
    void leave_locked_state() override;

    // ListHost
    void rebuild_list() override;
    void redraw() override;
    void show_search_text() override;
    void focus_search() override;
    void hide_window() override { hide_command_window(); }
    void confirm_trash(const std::vector<vault::ItemId>& ids) override;
    [[nodiscard]] bool code_link_waiting() const override;
    void drop_code_links() override;
    [[nodiscard]] double window_viewport() const override;
    [[nodiscard]] double covered_foot() const override;
    [[nodiscard]] ListCallouts& callouts() override {
        return callouts_ != nullptr ? *callouts_ : no_callouts_;
    }
    void focus_menu() override;
    bool close_side_panel() override;
    // What closes the side panel beside the list (see `close_side_panel`); none by default.
    void set_side_panel_closer(std::function<bool()> closer) {
        side_panel_closer_ = std::move(closer);
    }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void subscribe();
    // What follows a read applied to the record: the codes, the details page, the security list.
    void after_vault_read();
    // Starts the read that `vault_changed` asked for (at once when the list shows another vault).
    void start_vault_read();
    // Brings the strip in line with the record: the selected entry's offer and actions.
    void refresh_strip();
    // Renews the rows' one-time codes that ran out; runs each second while unlocked.
    void renew_codes();
    void install_dialog_handlers();
    // Whether the list takes the keys: unlocked with no child view in its place.
    [[nodiscard]] bool list_shown() const;
    // Brings the record's search text in line with the field's.
    void sync_search_text();
    void rebuild_trash_panel();
    void rebuild_pairing_panel();
    void rebuild_purge_panel();
    void start_lock_animations();
    void step_lock_animations();
    [[nodiscard]] bool pairing_pending() const;
    // Neither the lock view nor a locked session.
    [[nodiscard]] bool shows_unlocked() const;

    framework::AppContext& context_;
    LockScreenPort* port_;
    CommandWindow record_;
    ConfirmTrash confirm_trash_;
    ReadCurrentCode read_code_;
    RefreshEntries refresh_entries_;
    // Holds everything shown; the window around it adds only the shadow margin.
    QWidget* content_ = nullptr;
    QLineEdit* search_ = nullptr;
    CommandListView* list_ = nullptr;
    CommandHeader* header_ = nullptr;
    QWidget* list_area_ = nullptr;
    QScrollBar* scrollbar_ = nullptr;
    RowActionStrip* strip_ = nullptr;
    NoticeBannerView* banner_ = nullptr;
    std::shared_ptr<NoticeActionsHost> notice_host_;
    std::shared_ptr<RecoveryCancelHost> cancel_host_;
    // A strip refresh is queued.
    bool strip_pending_ = false;
    // Waits off the main thread for the vault another thread holds; the strip is refreshed then.
    framework::ForegroundTask strip_wait_;
    // The same wait for the rows' codes; they are renewed then.
    framework::ForegroundTask codes_wait_;
    ListCallouts no_callouts_;
    ListCallouts* callouts_ = nullptr;
    std::unique_ptr<ListCallouts> owned_callouts_;
    // The relevance of the last rebuild, which the record points at.
    std::unique_ptr<const EntryRelevance> relevance_;
    // Built at the first trash prompt, then shown, hidden and given new texts.
    QPointer<QWidget> trash_layer_;
    QLabel* trash_title_ = nullptr;
    QLabel* trash_description_ = nullptr;
    QPointer<QWidget> trash_panel_;
    QPointer<QWidget> pairing_panel_;
    QPointer<QWidget> purge_panel_;
    std::optional<vault::ItemId> shown_purge_;
    CommandMenuLayer* menu_layer_ = nullptr;
    std::optional<TrashPrompt> shown_trash_;
    std::optional<PendingPairingText> shown_pairing_;
    QGraphicsOpacityEffect* pop_effect_ = nullptr;
    std::uint64_t played_wave_ = 0;
    // Whether the command window held the focus at the last focus change.
    bool active_ = false;
    // The window hid while it held the focus, and the focus change that follows has not come.
    bool hid_with_focus_ = false;
    framework::Scheduler::Clock::time_point animation_start_;
    framework::ForegroundTask animation_task_;
    std::vector<framework::Subscription> subscriptions_;
    std::vector<std::function<void()>> refresh_steps_;
    std::function<bool()> side_panel_closer_;
};

}  // namespace vorlamen::command
