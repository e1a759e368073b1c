#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "command/command_window.h"
#include "command/entries/list_entry.h"
#include "vault/base/item_id.h"
#include "vault/base/secret.h"

namespace vorlamen::command {

// An item's current one-time code: its text, the whole seconds it stays valid and its period.
struct CurrentCode {
    vault::SecretString code;
    std::uint32_t seconds_left = 0;
    std::uint32_t period = 0;
};

// Reads an item's current one-time code; none when the item is gone, in the trash, has no code
// or the vault is locked.
using ReadCurrentCode = std::function<std::optional<CurrentCode>(const vault::ItemId&)>;

// Brings `window.row_codes` in line with the rows of `rows` that show a time-based code: a row
// with no code or one whose expiry is not after `now` is read again (a failed read or an absent
// reader drops its code); codes still valid are left alone, so each is read once per period.
// Codes of items no longer among those rows are dropped (and wiped). True when anything changed.
bool renew_row_codes(CommandWindow& window, std::span<const ListEntry> rows, Instant now,
                     const ReadCurrentCode& read);

// Whether `renew_row_codes` of the same rows would read a code: a row showing a time-based code
// holds none, or one whose expiry is not after `now`.
[[nodiscard]] bool row_codes_due(const CommandWindow& window, std::span<const ListEntry> rows,
                                 Instant now);

}  // namespace vorlamen::command
