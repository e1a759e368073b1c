// Removing a field after the item changed under the confirmation: bytes give the field reference,
// a change made between asking and confirming (an element inserted, removed or altered before,
// at or after the index, or the field's value altered) and the item's JSON text. Property: no
// undefined behaviour; when the remembered element or value is gone nothing changes; otherwise
// exactly one element equal to it is gone, or the single field chosen is emptied, and every other
// value keeps its text and its order.

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "command/details/fields/field_removal.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "vault/item_reader/item_reader.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command::details;
using fuzz::require;

enum class Change : std::uint8_t {
    None,
    InsertBefore,
    InsertAt,
    InsertAfter,
    RemoveBefore,
    RemoveAt,
    AlterAt,
    Count
};

// Applies `change` near `at` to `list`, making new elements with `make`.
template <class T, class Make>
void change_list(std::vector<T>& list, std::size_t at, Change change, Make&& make) {
    const std::size_t before = at == 0 ? 0 : at - 1;
    switch (change) {
        case Change::InsertBefore:
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(before, list.size())),
                        make());
            return;
        case Change::InsertAt:
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(at, list.size())),
                        make());
            return;
        case Change::InsertAfter:
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(at + 1, list.size())),
                        make());
            return;
        case Change::RemoveBefore:
            if (at > 0 && before < list.size()) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(before));
            }
            return;
        case Change::RemoveAt:
            if (at < list.size()) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
            }
            return;
        case Change::AlterAt:
            if (at < list.size()) {
                list[at] = make();
            }
            return;
        default:
            return;
    }
}

// `after` is `before` without exactly one element.
template <class T>
bool lost_one(const std::vector<T>& before, const std::vector<T>& after) {
    if (after.size() + 1 != before.size()) {
        return false;
    }
    std::size_t i = 0;
    while (i < after.size() && after[i] == before[i]) {
        ++i;
    }
    for (std::size_t j = i; j < after.size(); ++j) {
        if (!(after[j] == before[j + 1])) {
            return false;
        }
    }
    return true;
}

// Two names of one stored value: a person's and a company's contact name, tax id and company id,
// the notes of an item and the text of a note.
bool same_value(DetailField a, DetailField b) {
    const auto pair = [&](DetailField x, DetailField y) {
        return (a == x && b == y) || (a == y && b == x);
    };
    return pair(DetailField::FullName, DetailField::ContactName) ||
           pair(DetailField::TaxId, DetailField::CompanyId) ||
           pair(DetailField::Notes, DetailField::Note);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const auto field = static_cast<DetailField>(input.byte() % detail_field_count);
    const std::size_t index = input.byte() % 8;
    const auto change = static_cast<Change>(input.byte() % static_cast<int>(Change::Count));
    const std::string_view fresh = input.sized_text();
    auto read = vault::read_item_json(input.rest_text());
    if (!read) {
        return 0;
    }
    vault::Item item = std::move(*read);
    const std::optional<RemovalTarget> target = removal_target(item, {field, index});
    if (!target) {
        return 0;
    }
    // The change another device made meanwhile.
    const auto text = [fresh] { return vault::SecretString(fresh); };
    if (vault::Login* login = item.content.login()) {
        change_list(login->urls, index, change, text);
        change_list(login->sign_ins, index, change, [&] {
            vault::SignIn sign_in;
            sign_in.provider = text();
            return sign_in;
        });
        change_list(login->passkeys, index, change, [&] {
            vault::Passkey passkey;
            passkey.credential_id = vault::SecretBytes(
                vault::ByteView(reinterpret_cast<const std::uint8_t*>(fresh.data()), fresh.size()));
            return passkey;
        });
        if (change == Change::AlterAt && field == DetailField::Password) {
            login->password = text();
        }
    }
    change_list(item.fields, index, change, [&] {
        vault::CustomField custom;
        custom.value = text();
        return custom;
    });
    if (change == Change::AlterAt && field == DetailField::Notes) {
        item.notes = text();
    }
    const vault::Item changed = item;
    const bool removed = clear_field(item, *target);
    if (!removed) {
        // Nothing changes when the remembered value is gone.
        require(item == changed);
        return 0;
    }
    const vault::Login* now = item.content.login();
    const vault::Login* was = changed.content.login();
    switch (field) {
        case DetailField::Url:
            // Exactly one website goes, and it is the one the row showed.
            require(lost_one(was->urls, now->urls));
            require(std::ranges::count(was->urls, target->value) ==
                    std::ranges::count(now->urls, target->value) + 1);
            // The other lists stay.
            require(now->sign_ins == was->sign_ins && now->passkeys == was->passkeys &&
                    item.fields == changed.fields);
            break;
        case DetailField::Custom:
            // Exactly one custom field goes.
            require(lost_one(changed.fields, item.fields));
            break;
        case DetailField::Passkey:
            // Exactly one passkey goes.
            require(lost_one(was->passkeys, now->passkeys));
            break;
        case DetailField::SignIn:
            // Exactly one sign-in goes.
            require(lost_one(was->sign_ins, now->sign_ins));
            break;
        case DetailField::Totp:
            // The code goes and nothing else.
            require(!now->totp && was->totp == target->totp);
            break;
        default:
            // The chosen field is emptied: it no longer shows a text.
            require(!field_display_value(item, field, 0));
            // A single field leaves the lists and the title alone.
            require(item.fields == changed.fields && item.tags == changed.tags &&
                    item.title == changed.title);
            break;
    }
    // Every other single field shows what it showed before.
    if (field != DetailField::Url && field != DetailField::Custom) {
        for (std::size_t other = 0; other < detail_field_count; ++other) {
            const auto kind = static_cast<DetailField>(other);
            if (kind == field || kind == DetailField::Url || kind == DetailField::Custom ||
                same_value(kind, field)) {
                continue;
            }
            const auto before = field_display_value(changed, kind, 0);
            const auto after = field_display_value(item, kind, 0);
            require(before.has_value() == after.has_value() &&
                    (!before || before->text == after->text));
        }
    }
    return 0;
}
