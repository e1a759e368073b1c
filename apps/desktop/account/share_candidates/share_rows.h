#pragma once

// The rows of a share sheet's list of recipients and the sheet's record that the share
// operations read and write. Qt-free, so the panel's arithmetic and its fuzz target use them too.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vault/base/item_id.h"
#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"

namespace vorlamen::backup {

// One row of the sheet's list of chosen recipients.
struct ShareRow {
    enum class Kind : std::uint8_t { Space = 0, Group = 1, Person = 2 };
    Kind kind = Kind::Person;
    std::string label;          // the name or address shown
    std::string recipient;      // the group's name or the person's address
    bool at_most_edit = false;  // a person who may hold edit at most
    vault::ItemPermission level = vault::ItemPermission::View;
    // The grantee's own id as the access list names it; none for a typed address. Operations on
    // a listed row send this id, so two rows whose names differ only in case never mix up.
    std::optional<vault::IdBytes> id;
    friend bool operator==(const ShareRow&, const ShareRow&) = default;
};

// What the operations read and write of the sheet.
struct ShareSheet {
    vault::ItemId item;
    bool busy = false;
    bool from_send = false;  // the running operation came from the sheet's send
    std::optional<std::string> error;
    bool shows_access = false;  // the sheet holds an access list
    std::vector<ShareRow> rows;
    friend bool operator==(const ShareSheet&, const ShareSheet&) = default;
};

// The key a row is listed under: "space", "group:" and the name, or "person:" and the address,
// lower-cased.
[[nodiscard]] std::string share_row_key(const ShareRow& row);

// Puts `row` at `level` into `rows` and gives its index. The same row already there (the same
// kind and id when both carry one, else the same key) only takes the level. A space goes first, a
// group after the circles listed, a person last. A person who may hold edit at most is stored at
// edit for edit or manage.
std::size_t insert_share_row(std::vector<ShareRow>& rows, ShareRow row,
                             vault::ItemPermission level);

}  // namespace vorlamen::backup
