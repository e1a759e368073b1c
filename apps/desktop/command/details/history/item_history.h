#pragma once

// The item history's state and operations without a widget: the current item as read at
// opening, the server's earlier versions once they arrive, the selection over the rows, the one
// previous password shown in clear, the copy of a previous password and the restore of a
// version. The vault, the clipboard and the window are reached through `HistoryServices`, so all
// of this is tested without a display.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "command/details/history/model/history_model.h"
#include "sync/account/account_error.h"
#include "sync/sharing/fetched_versions.h"
#include "vault/base/secret.h"
#include "vault/base/vault_error.h"
#include "vault/item/item.h"

namespace vorlamen::command::details {

// What the history tells the command window.
struct ItemHistoryEvent {
    enum class Kind : std::uint8_t { Toast = 0, Close = 1, Restored = 2 };
    Kind kind = Kind::Close;
    std::string title;                  // Toast only
    std::optional<std::string> detail;  // Toast only
    friend bool operator==(const ItemHistoryEvent&, const ItemHistoryEvent&) = default;
};

// Everything the history reaches outside itself. Each vault call holds the vault's lock for its
// whole sequence.
struct HistoryServices {
    // The item read again (trash check, then read); none when locked, trashed or unreadable.
    std::function<std::optional<vault::Item>()> read_current;
    // Saves `restored_item` of `version` over the item read again under the same hold; none
    // while the vault is locked, else the store's outcome.
    std::function<std::optional<std::expected<void, vault::VaultError>>(const vault::Item& version)>
        restore;
    // Puts a secret on the clipboard; false when the clipboard refused it.
    std::function<bool(const vault::SecretString&)> copy;
    // Whether copies leave the clipboard after 90 s.
    std::function<bool()> clears_clipboard;
    std::function<void(const std::string&)> toast;
    std::function<void(const ItemHistoryEvent&)> send_event;
    std::function<void()> notice_vault_change;
    std::function<void()> sync_now;
    std::function<void()> render;
    // The list's scroll handle: bring row `row` into view.
    std::function<void(std::size_t row)> scroll_to_row;
};

class ItemHistory {
  public:
    // `current` is the item as read at opening; `fetching` when the versions are on their way
    // (else they are not to be had).
    ItemHistory(vault::Item current, bool can_restore, bool fetching, HistoryServices services);

    [[nodiscard]] const vault::Item& item() const noexcept { return item_; }
    [[nodiscard]] VersionsState versions_state() const noexcept { return state_; }
    [[nodiscard]] const std::vector<sync::ItemVersion>& versions() const noexcept {
        return versions_;
    }
    [[nodiscard]] const std::vector<std::int64_t>& previous_password_dates() const noexcept {
        return previous_dates_;
    }
    [[nodiscard]] std::vector<HistoryRow> rows() const;
    [[nodiscard]] std::size_t selected() const noexcept { return selected_; }
    [[nodiscard]] bool can_restore() const noexcept { return can_restore_; }
    // The revealed previous password's index and text, or none.
    [[nodiscard]] std::optional<std::size_t> revealed_index() const noexcept;
    [[nodiscard]] const vault::SecretString* revealed_text() const noexcept;

    // The versions' fetch ended: the list, or a failure (logged by its kind). The selection goes
    // to the first row after the current one.
    void set_versions(std::expected<std::vector<sync::ItemVersion>, sync::AccountErrorKind> result);
    void move_selection(int delta);
    void select_row(std::size_t row);
    void toggle_reveal();
    // Enter: copy a previous password, or restore a version.
    void confirm();
    void go_back();

    // The previous password at `index`, read again from the vault; none when it cannot be had.
    [[nodiscard]] std::optional<vault::SecretString> read_previous_password(
        std::size_t index) const;

  private:
    void hide_revealed() noexcept;
    void redraw() const;
    void copy_previous_password(std::size_t index);
    void restore_version(std::size_t index);

    vault::Item item_;
    HistoryServices services_;
    std::vector<std::int64_t> previous_dates_;
    std::vector<sync::ItemVersion> versions_;
    VersionsState state_ = VersionsState::Unavailable;
    std::optional<std::size_t> revealed_index_;
    vault::SecretString revealed_;
    std::size_t selected_ = 0;
    bool can_restore_ = false;
};

}  // namespace vorlamen::command::details
