/*
 * Checks two translation tables against naming and wording rules and against each other. Each
 * table is first checked alone, which also collects the placeholder names of each text. The key
 * sets are then compared in both directions, and the placeholders of shared keys last. Faults are
 * gathered as lines rather than stopping at the first. When the input is JSON text, these checks
 * run only if both texts could be read.
 */
#include "base/i18n/table_checks.h"

#include <map>

namespace vorlamen::i18n {
namespace {

bool is_lower(char c) noexcept {
    return c >= 'a' && c <= 'z';
}
bool is_alnum(char c) noexcept {
    return is_lower(c) || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

void check_one(std::string_view locale, const TablePairs& pairs,
               std::map<std::string, std::set<std::string>>& names,
               std::vector<std::string>& faults) {
    for (const auto& [key, value] : pairs) {
        if (!is_key_name(key)) {
            faults.push_back(std::string(locale) + ": " + quoted(key) + " is not a key name");
        }
        if (names_mac(value)) {
            faults.push_back(std::string(locale) + ": the text of " + quoted(key) +
                             " names \"Mac\"");
        }
        auto found = placeholder_names(value);
        if (!found) {
            // The key is left out of `names`, so the later comparison does not report the same
            // text again as differing placeholders.
            faults.push_back(std::string(locale) + ": the text of " + quoted(key) +
                             " has a \"%{\" without \"}\"");
            continue;
        }
        names.emplace(key, std::move(*found));
    }
}

}  // namespace

bool is_key_name(std::string_view key) noexcept {
    bool part_start = true;
    for (const char c : key) {
        // A dot demands that a new part follow. "a..b" fails at the second dot, which is not a
        // lower-case letter, and "a.2b" fails at the digit.
        if (part_start) {
            if (!is_lower(c)) {
                return false;
            }
            part_start = false;
        } else if (c == '.') {
            part_start = true;
        } else if (!is_alnum(c) && c != '_') {
            return false;
        }
    }
    // Still waiting for a part means that the key is empty or ends in a dot.
    return !part_start;
}

std::optional<std::set<std::string>> placeholder_names(std::string_view text) {
    // A set ignores order and repeats, so a translation may move a placeholder or use it twice and
    // still match.
    std::set<std::string> names;
    std::size_t at = 0;
    while ((at = text.find("%{", at)) != std::string_view::npos) {
        const std::size_t close = text.find('}', at + 2);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        // In "%{name}" `at` is 0 and `close` is 6, so four characters are taken from offset 2.
        // "%{}" gives an empty name.
        names.emplace(text.substr(at + 2, close - at - 2));
        at = close + 1;
    }
    return names;
}

bool names_mac(std::string_view text) noexcept {
    for (std::size_t at = text.find("Mac"); at != std::string_view::npos;
         at = text.find("Mac", at + 1)) {
        // The neighbours are judged as single bytes, and whatever is not an ASCII letter or digit
        // ends the word. "Mac's" and "Mac_1" therefore count, while "iMac" and "MacBook" do not.
        const bool starts = at == 0 || !is_alnum(text[at - 1]);
        const bool ends = at + 3 == text.size() || !is_alnum(text[at + 3]);
        if (starts && ends) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> check_tables(const TablePairs& en, const TablePairs& pt_br) {
    std::vector<std::string> faults;
    std::map<std::string, std::set<std::string>> en_names;
    std::map<std::string, std::set<std::string>> pt_names;
    check_one("en", en, en_names, faults);
    check_one("pt-BR", pt_br, pt_names, faults);

    std::set<std::string> en_keys;
    for (const auto& pair : en) {
        en_keys.insert(pair.first);
    }
    std::set<std::string> pt_keys;
    for (const auto& pair : pt_br) {
        pt_keys.insert(pair.first);
    }
    // Walking the sets gives the missing keys in sorted order, whatever the order in the tables.
    for (const auto& key : en_keys) {
        if (!pt_keys.contains(key)) {
            faults.push_back(quoted(key) + " is missing in pt-BR");
        }
    }
    for (const auto& key : pt_keys) {
        if (!en_keys.contains(key)) {
            faults.push_back(quoted(key) + " is missing in en");
        }
    }
    for (const auto& [key, names] : en_names) {
        const auto other = pt_names.find(key);
        // A key absent from `pt_names` is skipped: it was already reported, either as missing or
        // for an unclosed placeholder.
        if (other != pt_names.end() && other->second != names) {
            faults.push_back("the placeholders of " + quoted(key) + " differ between en and pt-BR");
        }
    }
    return faults;
}

std::vector<std::string> check_table_texts(std::string_view en_json, std::string_view pt_br_json) {
    // Both texts are read before either is judged, so one call reports the reading faults of both.
    const auto en = read_json_tables(en_json);
    const auto pt_br = read_json_tables(pt_br_json);
    std::vector<std::string> faults;
    if (!en) {
        faults.push_back("en: " + describe(en.error()));
    }
    if (!pt_br) {
        faults.push_back("pt-BR: " + describe(pt_br.error()));
    }
    if (en && pt_br) {
        // The assignment loses nothing, since `faults` is still empty when both texts were read.
        faults = check_tables(*en, *pt_br);
    }
    return faults;
}

}  // namespace vorlamen::i18n
