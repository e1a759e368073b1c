// The item form's typing rules over any typed bytes: the field formatters with a caret and a
// region, the country search, the e-mail suggestions and the writes of a picked address.

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "command/form/model/address_fill.h"
#include "command/form/model/country_table.h"
#include "command/form/model/email_suggestions.h"
#include "command/form/model/typed_replacement.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "vault/base/search_fold.h"
#include "vault/base/unicode.h"
#include "vault/draft/draft_values.h"

namespace form = vorlamen::command::form;
namespace vault = vorlamen::vault;
using vorlamen::fuzz::FuzzInput;
using vorlamen::fuzz::require;

namespace {

// Runs the formatter twice: whatever the first pass leaves, changed or not, is fed back, and the
// second pass must find nothing to rewrite.
void check_typing(FuzzInput& in) {
    const auto field = static_cast<vault::FieldId>(in.byte() % 34);
    const auto text = in.sized_text();
    // A single byte, so the caret runs from 0 to 255 and may lie past the end of the text.
    const std::size_t caret = in.byte();
    const auto region = in.sized_text();
    const auto card_number = in.sized_text();

    const auto first = form::typed_replacement(field, text, caret, region, card_number);
    // A view, not a copy, so first has to outlive the second pass.
    const std::string_view shown = first.text ? first.text->view() : text;
    if (first.caret) {
        // A caret comes only with new text; it may sit just past the last byte but never inside a
        // multi-byte character.
        require(first.text.has_value());
        require(*first.caret <= shown.size());
        require(form::code_point_boundary(shown, *first.caret) == *first.caret);
    }
    if (first.region) {
        const auto& r = *first.region;
        require(r.size() == 2 && r[0] >= 'A' && r[0] <= 'Z' && r[1] >= 'A' && r[1] <= 'Z');
    }
    const std::string_view next_region = first.region ? std::string_view(*first.region) : region;
    // Without a reported caret the second pass starts at the end, so text left alone with the
    // caret in its middle must be left alone there too.
    const auto second = form::typed_replacement(field, shown, first.caret.value_or(shown.size()),
                                                next_region, card_number);
    require(!second.text);

    // Leaving the expiry: a normal form reads again and is its own normal form.
    if (const auto normal = form::normalized_card_expiry(text)) {
        require(vault::parse_card_expiry(normal->view()).has_value());
        // No value also means already normal, not just unreadable.
        require(!form::normalized_card_expiry(normal->view()));
    }
}

// Works out each row's sort key anew from the query and requires the keys to rise strictly from
// row to row.
void check_countries(FuzzInput& in) {
    const auto query = in.sized_text();
    const auto language = in.byte() % 2 == 0 ? form::CountryNameLanguage::English
                                             : form::CountryNameLanguage::Portuguese;
    const auto rows = form::phone_country_rows(query, language);
    const auto names = form::folded_country_names(language);

    const auto folded = vault::fold_for_search(vault::trim(query));
    const std::string_view t = folded.view();
    // "+55" gives "55". When the text is empty or all plus signs the search returns npos, which
    // min turns into the size, because substr throws on a start past the end.
    const std::string_view digits = t.substr(std::min(t.find_first_not_of('+'), t.size()));
    using Key = std::tuple<int, std::string_view, std::size_t>;
    std::set<std::size_t> seen;
    std::optional<Key> previous;
    for (const auto& row : rows) {
        const auto position = form::country_position(row.code);
        // Has to hold before the position indexes the names below.
        require(position < form::country_count);
        require(seen.insert(position).second);
        const std::string_view name = names[position];
        std::string lower_code(row.code);
        // Adding 32 lowers ASCII capitals only, so this relies on upper-case codes: "BR" becomes
        // "br".
        std::ranges::transform(lower_code, lower_code.begin(),
                               [](char c) { return static_cast<char>(c + 32); });
        const bool code_typed = t == lower_code || t == row.code;
        const bool whole_code =
            !digits.empty() && std::to_string(row.calling_code) == digits &&
            std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
        // Typing "55" ranks calling code 55 first, while "5" does not, since the whole code must
        // match. An empty query is a prefix of every name, so all rows get 1 and sort by name.
        const int rank = code_typed || whole_code ? 0 : name.starts_with(t) ? 1 : 2;
        // The position separates countries whose folded names are equal, so the strict comparison
        // can still hold.
        const Key key{rank, name, position};
        if (previous) {
            require(*previous < key);
        }
        previous = key;
    }
}

// Matches are indexes into the known entries, and the lowered addresses are read by the same
// index.
void check_emails(FuzzInput& in) {
    std::vector<form::KnownEmail> entries(in.byte() % 12);
    for (auto& entry : entries) {
        entry.address = vault::SecretString(in.sized_text());
        entry.uses = in.byte();
    }
    const form::KnownEmails known(std::move(entries));
    const auto typed = in.sized_text();
    const auto matches = form::matching_emails(known, typed);
    require(matches.size() <= form::max_email_suggestions);
    if (matches.empty()) {
        return;
    }
    const auto q = vault::to_lower_case(vault::trim(typed));
    for (std::size_t at = 0; at < q.size();) {
        const auto point = vault::code_point_at(q.view(), at);
        require(!vault::is_white_space(point.value));
        at += point.length;
    }
    // One address typed in full silences the whole list: with "ana" and "anabel" known, typing
    // "Ana" must offer neither.
    for (const auto& lowered : known.lowered()) {
        require(lowered.view() != q.view());
    }
    for (std::size_t i = 0; i < matches.size(); ++i) {
        require(matches[i] < known.entries().size());
        // Strictly rising indexes keep the known order and rule out repeats.
        require(i == 0 || matches[i - 1] < matches[i]);
        require(known.lowered()[matches[i]].view().starts_with(q.view()));
    }
}

void check_address(FuzzInput& in) {
    std::array<std::optional<std::string_view>, 6> current;
    for (auto& text : current) {
        const bool present = in.byte() % 4 != 0;
        // Read even when the field is absent, so the input layout does not depend on the presence
        // byte.
        const auto value = in.sized_text();
        if (present) {
            text = value;
        }
    }
    std::map<vault::FieldId, vault::SecretString> last_fill;
    if (in.byte() % 2 == 0) {
        last_fill[vault::FieldId::AddressLine2] = vault::SecretString(in.sized_text());
    }
    vorlamen::sync::PlaceAddress address;
    for (std::string* value : {&address.line1, &address.district, &address.city, &address.region,
                               &address.postal_code, &address.country, &address.country_code}) {
        *value = std::string(in.sized_text());
    }
    const auto writes = form::address_fill_plan(current, last_fill, address);
    for (const auto& write : writes) {
        require(!write.value.empty());
        // An unlisted field gives the list's size, refused before it can index current, whose
        // slots follow the order of address_fields.
        const auto index = static_cast<std::size_t>(
            std::ranges::find(form::address_fields, write.field) - form::address_fields.begin());
        require(index < form::address_fields.size());
        require(current[index].has_value());
        // The second line may hold the user's own text, so it is overwritten only when blank or
        // still exactly the last fill: "Centro" filled earlier may be replaced, "Apt 4" typed
        // since may not.
        if (write.field == vault::FieldId::AddressLine2) {
            const auto last = last_fill.find(write.field);
            require(vault::is_blank(*current[index]) ||
                    (last != last_fill.end() && last->second.view() == *current[index]));
        }
    }
}

}  // namespace

// The four checks share one reader, each starting where the previous one stopped, so reordering
// them changes what an existing input exercises.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    check_typing(in);
    check_countries(in);
    check_emails(in);
    check_address(in);
    return 0;
}
