#pragma once

// The new-item picker's state: which of the six kinds a user can create is highlighted, and what
// each key or click on it asks for. No widget here; `NewItemView` draws it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "vault/item/item_content.h"

namespace vorlamen::command::form::picker {

// The kinds offered, in row order; the account kind is never offered.
inline constexpr std::array<vault::ContentKind, 6> picker_kinds{
    vault::ContentKind::Login,    vault::ContentKind::SecureNote, vault::ContentKind::CreditCard,
    vault::ContentKind::Identity, vault::ContentKind::ApiKey,     vault::ContentKind::Wifi};

// The picker's answer: a kind to go on with, or none when the user went back.
struct NewItemChosen {
    std::optional<vault::ContentKind> kind;
    friend bool operator==(const NewItemChosen&, const NewItemChosen&) = default;
};

// The row label and hint of position `position` (0 to 5): "form.picker." and the kind's stored
// name, and the same with "Hint".
[[nodiscard]] std::string picker_label(std::size_t position);
[[nodiscard]] std::string picker_hint(std::size_t position);

struct NewItem {
    // The highlighted row, 0 (Login) to 5 (Wi-Fi).
    std::size_t selected = 0;
    // Where the answers go; empty sends nowhere.
    std::function<void(const NewItemChosen&)> send;

    // Up (-1) and Down (+1), wrapping around.
    void move(int step) noexcept;
    // Hovering a row selects it; true when that changed the selection.
    bool hover(std::size_t position) noexcept;
    // Enter and Continue: the highlighted kind.
    void confirm() const;
    // A digit 1 to 6 and a click: selects the row and sends its kind at once. Nothing for a
    // position past the last.
    void choose(std::size_t position);
    // Escape and Back: none.
    void go_back() const;
};

}  // namespace vorlamen::command::form::picker
