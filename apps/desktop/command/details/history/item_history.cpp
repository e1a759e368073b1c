/*
 * Keeps the selection, the fetched versions and the one revealed password of an item's history,
 * and turns the user's actions into service calls. Rows are computed anew from the state and the
 * two counts whenever they are needed, so there is no row list to keep in step. The text shown or
 * copied is read again from the vault at each reveal or copy, and it is wiped when the selection
 * moves to another row. Changes end in a redraw, and outcomes meant for the window leave through
 * the event service.
 */
#include "command/details/history/item_history.h"

#include <utility>

#include "base/i18n/translate.h"
#include "platform/log.h"

namespace vorlamen::command::details {

ItemHistory::ItemHistory(vault::Item current, bool can_restore, bool fetching,
                         HistoryServices services)
    : item_(std::move(current)),
      services_(std::move(services)),
      state_(fetching ? VersionsState::Loading : VersionsState::Unavailable),
      can_restore_(can_restore) {
    // Only the dates are copied out, in the login's own order, so a position in them is also the
    // index that reads the password. An item that is not a login has none.
    if (const vault::Login* login = item_.content.login()) {
        previous_dates_.reserve(login->previous_passwords.size());
        for (const vault::PreviousPassword& previous : login->previous_passwords) {
            previous_dates_.push_back(previous.replaced_at);
        }
    }
}

std::vector<HistoryRow> ItemHistory::rows() const {
    return history_rows(state_, versions_.size(), previous_dates_.size());
}

std::optional<std::size_t> ItemHistory::revealed_index() const noexcept {
    return revealed_index_;
}

// Points into this object: the text changes at the next reveal or hide, so use it at once and do
// not keep it.
const vault::SecretString* ItemHistory::revealed_text() const noexcept {
    return revealed_index_ ? &revealed_ : nullptr;
}

void ItemHistory::hide_revealed() noexcept {
    revealed_index_.reset();
    revealed_ = vault::SecretString();  // the old buffer wipes itself
}

void ItemHistory::redraw() const {
    if (services_.render) {
        services_.render();
    }
}

void ItemHistory::set_versions(
    std::expected<std::vector<sync::ItemVersion>, sync::AccountErrorKind> result) {
    // Only one result is taken. A second one, or one for a history opened without a fetch, changes
    // nothing.
    if (state_ != VersionsState::Loading) {
        return;
    }
    if (result) {
        versions_ = std::move(*result);
        state_ = VersionsState::Loaded;
    } else {
        platform::log_failure("could not read the history", result.error().debug());
        state_ = VersionsState::Unavailable;
    }
    const std::size_t count = rows().size();
    if (selected_ != (count > 1 ? 1 : 0)) {
        hide_revealed();
    }
    selected_ = count > 1 ? 1 : 0;
    redraw();
}

void ItemHistory::move_selection(int delta) {
    const std::size_t count = rows().size();
    // Wraps at both ends. The count is added before 1 is taken off because the index is unsigned:
    // with 4 rows, up from 0 gives (0 + 4 - 1) % 4 = 3, and down from 3 gives 0. The count must
    // not be zero.
    const std::size_t next = delta < 0 ? (selected_ + count - 1) % count : (selected_ + 1) % count;
    if (next != selected_) {
        selected_ = next;
        hide_revealed();
        redraw();
    }
    // Comes after the redraw, which replaces the row widgets, and runs even when the selection
    // stayed where it was.
    if (services_.scroll_to_row) {
        services_.scroll_to_row(selected_);
    }
}

void ItemHistory::select_row(std::size_t row) {
    // A click on the row already selected leaves its revealed password showing.
    if (row == selected_ || row >= rows().size()) {
        return;
    }
    selected_ = row;
    hide_revealed();
    redraw();
}

void ItemHistory::toggle_reveal() {
    const std::vector<HistoryRow> all = rows();
    if (selected_ >= all.size() || all[selected_].kind != HistoryRow::Kind::PreviousPassword) {
        return;
    }
    // A read that fails leaves nothing revealed, and the redraw then shows the mask again.
    if (revealed_index_) {
        hide_revealed();
    } else if (auto password = read_previous_password(all[selected_].index)) {
        revealed_ = std::move(*password);
        revealed_index_ = all[selected_].index;
    }
    redraw();
}

std::optional<vault::SecretString> ItemHistory::read_previous_password(std::size_t index) const {
    if (!services_.read_current) {
        return std::nullopt;
    }
    const std::optional<vault::Item> fresh = services_.read_current();
    if (!fresh) {
        return std::nullopt;
    }
    const vault::Login* login = fresh->content.login();
    // The login may hold fewer previous passwords than when the history opened, so the index is
    // checked against the list just read.
    if (login == nullptr || index >= login->previous_passwords.size()) {
        return std::nullopt;
    }
    return login->previous_passwords[index].password;
}

void ItemHistory::confirm() {
    const std::vector<HistoryRow> all = rows();
    if (selected_ >= all.size()) {
        return;
    }
    switch (all[selected_].kind) {
        case HistoryRow::Kind::Current:
            return;
        case HistoryRow::Kind::PreviousPassword:
            copy_previous_password(all[selected_].index);
            return;
        case HistoryRow::Kind::Version:
            restore_version(all[selected_].index);
            return;
    }
}

void ItemHistory::copy_previous_password(std::size_t index) {
    const std::optional<vault::SecretString> password = read_previous_password(index);
    if (!password || !services_.copy) {
        return;
    }
    if (!services_.copy(*password)) {
        // A refused clipboard holds nothing of ours: no copied toast, nothing hidden.
        if (services_.toast) {
            services_.toast(i18n::translate("errors.internal"));
        }
        return;
    }
    ItemHistoryEvent event;
    event.kind = ItemHistoryEvent::Kind::Toast;
    event.title = i18n::translate("details.copied.password");
    // Without the setting's service the toast still announces the clearing; only an explicit no
    // leaves it out.
    if (!services_.clears_clipboard || services_.clears_clipboard()) {
        event.detail = i18n::translate("details.clearsIn", {{"seconds", "90"}});
    }
    if (services_.send_event) {
        services_.send_event(event);
    }
}

void ItemHistory::restore_version(std::size_t index) {
    // Checked here as well as in the view, because Enter arrives even while the restore button is
    // hidden.
    if (!can_restore_ || state_ != VersionsState::Loaded || index >= versions_.size() ||
        !services_.restore) {
        return;
    }
    const vault::Item version = versions_[index].item;
    const auto saved = services_.restore(version);
    if (!saved) {
        return;  // locked
    }
    // Sent after a failed save too; only a locked vault returns before this.
    if (services_.notice_vault_change) {
        services_.notice_vault_change();
    }
    if (!*saved) {
        platform::log_failure("could not restore the version", saved->error().message());
        // The user asked for the restore, so its failure shows.
        if (services_.toast) {
            services_.toast(i18n::translate("errors.internal"));
        }
        return;
    }
    if (services_.sync_now) {
        services_.sync_now();
    }
    // Comes last, so the event reports a version that is already stored.
    if (services_.send_event) {
        services_.send_event({ItemHistoryEvent::Kind::Restored, {}, std::nullopt});
    }
}

void ItemHistory::go_back() {
    if (services_.send_event) {
        services_.send_event({ItemHistoryEvent::Kind::Close, {}, std::nullopt});
    }
}

}  // namespace vorlamen::command::details
