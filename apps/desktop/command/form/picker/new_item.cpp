/*
 * Turns row positions into translated texts, and keys or clicks into one `NewItemChosen`. Moving
 * and hovering only change `selected`; the answer leaves through `send`, with the highlighted kind
 * or with none.
 */
#include "command/form/picker/new_item.h"

#include "base/i18n/translate.h"

namespace vorlamen::command::form::picker {

namespace {

std::string picker_key(std::size_t position) {
    std::string key = "form.picker.";
    key += vault::content_kind_name(picker_kinds.at(position));
    return key;
}

}  // namespace

std::string picker_label(std::size_t position) {
    return i18n::translate_text_key(picker_key(position));
}

std::string picker_hint(std::size_t position) {
    return i18n::translate_text_key(picker_key(position) + "Hint");
}

// The remainder keeps the sign of its left side, hence the added `rows`: from row 0 up, -1 % 6 is
// -1, plus 6 gives 5; from row 5 down, 6 % 6 gives 0.
void NewItem::move(int step) noexcept {
    const auto rows = static_cast<long>(picker_kinds.size());
    // Euclidean: up on the first row selects the last.
    const long next = ((static_cast<long>(selected) + step) % rows + rows) % rows;
    selected = static_cast<std::size_t>(next);
}

bool NewItem::hover(std::size_t position) noexcept {
    if (position >= picker_kinds.size() || position == selected) {
        return false;
    }
    selected = position;
    return true;
}

// Indexes unchecked: `move`, `hover` and `choose` leave `selected` below six.
void NewItem::confirm() const {
    if (send) {
        send(NewItemChosen{picker_kinds[selected]});
    }
}

void NewItem::choose(std::size_t position) {
    if (position >= picker_kinds.size()) {
        return;
    }
    selected = position;
    confirm();
}

void NewItem::go_back() const {
    if (send) {
        send(NewItemChosen{std::nullopt});
    }
}

}  // namespace vorlamen::command::form::picker
