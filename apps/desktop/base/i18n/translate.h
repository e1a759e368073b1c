#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/i18n/backend.h"
#include "base/i18n/text_key.h"
#include "vault/base/item_id.h"
#include "vault/base/secret.h"
#include "vault/item/item_content.h"

namespace vorlamen::i18n {

// The locale every lookup falls back to.
inline constexpr std::string_view fallback_locale = "en";

// One value for a "%{name}" placeholder. A value with an empty name fills nothing.
struct NamedValue {
    std::string_view name;
    std::string_view value;
};

// The process-wide locale that `translate` reads, "en" until set. Locale texts are compared byte
// for byte. Any thread may read or set it; a lookup takes no lock.
void set_current_locale(std::string_view locale);
// The current locale; the view stays valid until the program ends.
[[nodiscard]] std::string_view current_locale() noexcept;

// The text of `key` in the table of `locale` only, with no fallback.
[[nodiscard]] std::optional<std::string_view> translate_for_locale(std::string_view locale,
                                                                   std::string_view key);

// `first` when it holds a text; otherwise the fallback walk from `locale`: cut before its last
// "-", drop any trailing "-x" parts, look up, and again while a "-" is left; then "en". None when
// no table holds `key`.
[[nodiscard]] std::optional<std::string_view> translate_with_fallback(
    std::optional<std::string_view> first, std::string_view locale, std::string_view key);

// Fills the "%{name}" placeholders of `text` from `values`: the first value of the same name
// replaces the placeholder, braces included. Unmatched placeholders and a "%{" without "}" stay
// as written; inserted values are not filled again.
[[nodiscard]] std::string fill_placeholders(std::string_view text,
                                            std::span<const NamedValue> values);

// The text of `key` in the current locale, with the fallback walk; the key itself when no table
// holds it. Never fails.
[[nodiscard]] std::string translate(TextKey key);
// The same, with the placeholders filled from `values`.
[[nodiscard]] std::string translate(TextKey key, std::initializer_list<NamedValue> values);
[[nodiscard]] std::string translate(TextKey key, std::span<const NamedValue> values);

// `translate` over `backend` in `locale`, for a caller that holds tables of its own.
[[nodiscard]] std::string translate_with(const TranslationBackend& backend, std::string_view locale,
                                         std::string_view key,
                                         std::span<const NamedValue> values = {});

// `translate` for a key put together at run time, which the compiler cannot check.
[[nodiscard]] std::string translate_text_key(std::string_view key);

// The label of an item kind: the text of "vault.kinds." and the kind's name.
[[nodiscard]] std::string kind_label(vault::ContentKind kind);

// One row of the security review: the item's title and kind.
struct SecurityListItem {
    vault::SecretString title;
    vault::ContentKind kind = vault::ContentKind::Login;
};
using SecurityListItems = std::map<vault::ItemId, SecurityListItem>;

// The label of a security review row: the item's title when it has one, its kind label when the
// title is empty, and the empty text when `items` does not hold `id`. The title is a secret, so
// the result is too.
[[nodiscard]] vault::SecretString kind_label_or_custom(const SecurityListItems& items,
                                                       const vault::ItemId& id);

}  // namespace vorlamen::i18n
