/*
 * Looks up UI texts by key in the translation backend and fills their placeholders. A lookup tries
 * the exact locale first, then ever shorter forms of it, then the fallback locale, and ends with
 * the key itself, so a gap in the tables shows up as a key on screen. The current locale is
 * process-wide state held as an atomic pointer: setting it takes a mutex, reading it is one load.
 * The `translate` overloads and the label functions all end in `translate_with`, which takes
 * backend and locale as arguments and touches no shared state itself.
 */
#include "base/i18n/translate.h"

#include <atomic>
#include <mutex>
#include <set>

#include "base/i18n/backend.h"

namespace vorlamen::i18n {
namespace {

// Locale texts ever set, never freed: the current locale is one pointer into this set, so a
// reader needs no lock and a text it read stays valid.
struct LocaleInterning {
    std::mutex mutex;
    // Elements of a `std::set` keep their address when others are inserted, which is what lets
    // `current` and handed-out views point into it. Nothing may be erased from it. `std::less<>`
    // allows a search by view without building a string.
    std::set<std::string, std::less<>> texts{std::string(fallback_locale)};
    // Must stay declared after `texts`, because members are initialized in declaration order and
    // this one takes the address of the first text.
    std::atomic<const std::string*> current{&*texts.begin()};
};

LocaleInterning& interning() {
    static LocaleInterning instance;
    return instance;
}

// Cuts the last part, then any "-x" left at the end: "pt-BR" gives "pt", and "pt-x-foo" gives
// "pt-x" and then "pt". A locale without "-" comes back unchanged, so the caller must test for one
// or it would loop forever.
std::string_view shorter_locale(std::string_view locale) {
    locale = locale.substr(0, locale.rfind('-'));
    while (locale.ends_with("-x")) {
        locale.remove_suffix(2);
    }
    return locale;
}

std::optional<std::string_view> find_with_fallback(const TranslationBackend& backend,
                                                   std::optional<std::string_view> first,
                                                   std::string_view locale, std::string_view key) {
    if (first) {
        return first;
    }
    // Each pass removes at least one "-", so the loop ends. The full `locale` is not looked up
    // here; callers pass that result as `first`.
    while (locale.find('-') != std::string_view::npos) {
        locale = shorter_locale(locale);
        if (auto text = backend.find(locale, key)) {
            return text;
        }
    }
    return backend.find(fallback_locale, key);
}

std::string lookup_or_key(std::string_view key) {
    return translate_with(translation_backend(), current_locale(), key);
}

}  // namespace

namespace detail {
void unknown_translation_key() noexcept {}
}  // namespace detail

void set_current_locale(std::string_view locale) {
    LocaleInterning& state = interning();
    std::lock_guard lock(state.mutex);
    auto found = state.texts.find(locale);
    if (found == state.texts.end()) {
        found = state.texts.emplace(locale).first;
    }
    // The release store pairs with the acquire load in `current_locale`, so a thread that sees the
    // new pointer also sees the finished string behind it.
    state.current.store(&*found, std::memory_order_release);
}

std::string_view current_locale() noexcept {
    return *interning().current.load(std::memory_order_acquire);
}

std::optional<std::string_view> translate_for_locale(std::string_view locale,
                                                     std::string_view key) {
    return translation_backend().find(locale, key);
}

std::optional<std::string_view> translate_with_fallback(std::optional<std::string_view> first,
                                                        std::string_view locale,
                                                        std::string_view key) {
    return find_with_fallback(translation_backend(), first, locale, key);
}

std::string fill_placeholders(std::string_view text, std::span<const NamedValue> values) {
    // An estimate to save reallocations, not a limit: a value used by two placeholders can make
    // the result longer.
    std::size_t room = text.size();
    for (const NamedValue& value : values) {
        room += value.value.size();
    }
    std::string out;
    out.reserve(room);
    std::size_t at = 0;
    while (true) {
        const std::size_t open = text.find("%{", at);
        // A missing "%{" is carried over as `npos`, so the one test below covers both a text
        // without further placeholders and one that is never closed.
        const std::size_t close = open == std::string_view::npos ? open : text.find('}', open + 2);
        if (close == std::string_view::npos) {
            out.append(text.substr(at));
            return out;
        }
        out.append(text.substr(at, open - at));
        // In "Hi %{name}!" `open` is 3 and `close` is 9, so the name is the 4 characters from 5,
        // and the scan goes on at 10.
        const std::string_view name = text.substr(open + 2, close - open - 2);
        const NamedValue* match = nullptr;
        for (const NamedValue& value : values) {
            if (!value.name.empty() && value.name == name) {
                match = &value;
                break;
            }
        }
        if (match) {
            out.append(match->value);
        } else {
            out.append(text.substr(open, close + 1 - open));
        }
        at = close + 1;
    }
}

std::string translate(TextKey key) {
    return lookup_or_key(key.view());
}

std::string translate(TextKey key, std::initializer_list<NamedValue> values) {
    return translate(key, std::span<const NamedValue>(values.begin(), values.size()));
}

std::string translate(TextKey key, std::span<const NamedValue> values) {
    return translate_with(translation_backend(), current_locale(), key.view(), values);
}

std::string translate_with(const TranslationBackend& backend, std::string_view locale,
                           std::string_view key, std::span<const NamedValue> values) {
    // The view may point into the backend's table or at `key` itself, which `kind_label` builds as
    // a local string. Both returns below therefore hand out an owned copy.
    const std::string_view text =
        find_with_fallback(backend, backend.find(locale, key), locale, key).value_or(key);
    if (values.empty()) {
        return std::string(text);
    }
    return fill_placeholders(text, values);
}

std::string translate_text_key(std::string_view key) {
    return lookup_or_key(key);
}

std::string kind_label(vault::ContentKind kind) {
    std::string key = "vault.kinds.";
    key += vault::content_kind_name(kind);
    return lookup_or_key(key);
}

vault::SecretString kind_label_or_custom(const SecurityListItems& items, const vault::ItemId& id) {
    const auto found = items.find(id);
    if (found == items.end()) {
        return vault::SecretString();
    }
    if (!found->second.title.empty()) {
        return vault::SecretString(found->second.title.view());
    }
    return vault::SecretString(kind_label(found->second.kind));
}

}  // namespace vorlamen::i18n
