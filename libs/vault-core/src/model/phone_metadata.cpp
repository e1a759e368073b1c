// The numbering metadata, read once from the edition compiled into libphonenumber. Its public API
// does not expose the layout data (formats, national prefix rules, possible lengths), so the
// serialized collection the library loads itself is parsed here with libprotobuf.

#include <phonenumbers/phonemetadata.pb.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "vault/model/phone.h"

namespace i18n::phonenumbers {
// Exported by libphonenumber for its own loader, but declared in none of its installed headers:
// the serialized PhoneMetadataCollection and its length. Declared here and nowhere else.
int metadata_size();
const void* metadata_get();
}  // namespace i18n::phonenumbers

namespace vorlamen::vault {
namespace {

namespace pn = i18n::phonenumbers;

// Compiled rules arrive with the national prefix already written in ("0$1", "(0$1)", "8 ($1)").
// When the region has a prefix and the rule begins with it, directly or after "(", that
// occurrence is the prefix and becomes "$NP" again; any other digits are literal ("8 0$1").
std::string restore_national_prefix(const std::string& rule, const std::string& prefix) {
    if (!prefix.empty()) {
        if (rule.starts_with(prefix)) {
            return "$NP" + rule.substr(prefix.size());
        }
        if (rule.starts_with("(") && rule.compare(1, prefix.size(), prefix) == 0) {
            return "($NP" + rule.substr(1 + prefix.size());
        }
    }
    return rule;
}

std::vector<PhoneFormat> formats_of(
    const google::protobuf::RepeatedPtrField<pn::NumberFormat>& compiled,
    const std::string& prefix) {
    std::vector<PhoneFormat> formats;
    formats.reserve(static_cast<std::size_t>(compiled.size()));
    for (const pn::NumberFormat& f : compiled) {
        PhoneFormat format;
        format.pattern = f.pattern();
        format.format = f.format();
        format.leading_digits_patterns.assign(f.leading_digits_pattern().begin(),
                                              f.leading_digits_pattern().end());
        format.national_prefix_formatting_rule =
            restore_national_prefix(f.national_prefix_formatting_rule(), prefix);
        formats.push_back(std::move(format));
    }
    return formats;
}

// The compiled form leaves out a type's lengths when they equal the general description's, and
// marks a type without numbers with -1.
std::vector<std::int32_t> lengths_of(const pn::PhoneNumberDesc& desc,
                                     const pn::PhoneNumberDesc& general) {
    const auto& listed =
        desc.possible_length().empty() ? general.possible_length() : desc.possible_length();
    std::vector<std::int32_t> lengths;
    for (std::int32_t length : listed) {
        if (length > 0) {
            lengths.push_back(length);
        }
    }
    return lengths;
}

std::size_t shortest_length_of(const pn::PhoneMetadata& m) {
    std::size_t shortest = 0;
    for (const pn::PhoneNumberDesc* desc : {&m.fixed_line(), &m.mobile()}) {
        for (std::int32_t length : lengths_of(*desc, m.general_desc())) {
            const auto l = static_cast<std::size_t>(length);
            shortest = shortest == 0 ? l : std::min(shortest, l);
        }
    }
    return shortest;
}

bool is_region_code(std::string_view id) noexcept {
    return id.size() == 2 && id[0] >= 'A' && id[0] <= 'Z' && id[1] >= 'A' && id[1] <= 'Z';
}

struct MetadataTable {
    std::vector<PhoneMetadata> entries;  // the library's order
    std::unordered_map<std::string, const PhoneMetadata*> by_region;
    std::unordered_map<std::uint32_t, std::vector<const PhoneMetadata*>> by_code;
};

MetadataTable load_table() {
    MetadataTable table;
    pn::PhoneMetadataCollection collection;
    if (!collection.ParseFromArray(pn::metadata_get(), pn::metadata_size())) {
        return table;  // every lookup then finds nothing
    }
    table.entries.reserve(static_cast<std::size_t>(collection.metadata_size()));
    for (const pn::PhoneMetadata& m : collection.metadata()) {
        PhoneMetadata entry;
        entry.id = m.id();
        entry.country_calling_code = static_cast<std::uint32_t>(m.country_code());
        entry.main_country_for_code = m.main_country_for_code();
        entry.national_prefix = m.national_prefix();
        entry.national_formats = formats_of(m.number_format(), m.national_prefix());
        entry.international_formats = formats_of(m.intl_number_format(), m.national_prefix());
        entry.shortest_length = shortest_length_of(m);
        table.entries.push_back(std::move(entry));
    }
    for (const PhoneMetadata& entry : table.entries) {
        if (is_region_code(entry.id)) {
            table.by_region.emplace(entry.id, &entry);
        }
        table.by_code[entry.country_calling_code].push_back(&entry);
    }
    return table;
}

const MetadataTable& table() {
    static const MetadataTable loaded = load_table();
    return loaded;
}

}  // namespace

const PhoneMetadata* metadata_for_region(std::string_view region) {
    if (region.size() != 2) {
        return nullptr;
    }
    std::string key(region);
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    const auto& by_region = table().by_region;
    const auto found = by_region.find(key);
    return found == by_region.end() ? nullptr : found->second;
}

std::optional<CountryCodeMatch> phone_metadata_for_prefix(std::string_view digits, std::size_t n) {
    // Country calling codes never begin with 0: "+01" is not code 1.
    if (n == 0 || n > max_country_code_digits || n > digits.size() || digits[0] == '0') {
        return std::nullopt;
    }
    std::uint32_t code = 0;
    for (char c : digits.substr(0, n)) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        code = code * 10 + static_cast<std::uint32_t>(c - '0');
    }
    const auto& by_code = table().by_code;
    const auto found = by_code.find(code);
    if (found == by_code.end() || found->second.empty()) {
        return std::nullopt;
    }
    const PhoneMetadata* chosen = found->second.front();
    for (const PhoneMetadata* entry : found->second) {
        if (entry->main_country_for_code) {
            chosen = entry;
            break;
        }
    }
    return CountryCodeMatch{std::string(digits.substr(0, n)), chosen};
}

}  // namespace vorlamen::vault
