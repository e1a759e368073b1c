/*
 * Builds the locales, items and custom field rows that the draft tests start from, and turns lists
 * of secret strings into plain views for comparison. The item makers build on each other:
 * login_item fills a login and hands it to item_with, which adds the title and fixed times.
 */
#pragma once

// Small makers of items and drafts for the draft tests.

#include <initializer_list>
#include <string_view>
#include <vector>

#include "vault/draft/draft.h"
#include "vault/item/item.h"
#include "vault/item/totp_record.h"

namespace vorlamen::vault::testing {

// The two locales differ in both region and date style, so a test can tell which one a draft took
// its values from.
inline const DraftLocale english{"US", DateStyle::YearFirst};
inline const DraftLocale portuguese{"BR", DateStyle::DayFirst};

inline std::vector<SecretString> texts(std::initializer_list<std::string_view> list) {
    std::vector<SecretString> result;
    for (const std::string_view text : list) {
        result.emplace_back(text);
    }
    return result;
}

// The views point into the strings of the list, so the list must outlive them; a temporary draft
// lasts until the end of the expression that uses it.
inline std::vector<std::string_view> views(const std::vector<SecretString>& list) {
    std::vector<std::string_view> result;
    for (const SecretString& text : list) {
        result.push_back(text.view());
    }
    return result;
}

inline TotpRecord sample_totp() {
    static constexpr std::uint8_t secret[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'};
    // The result of make is dereferenced unchecked, so these arguments must stay ones it accepts.
    return *TotpRecord::make(SecretBytes(std::span<const std::uint8_t>(secret)),
                             TotpAlgorithm::SHA1, 6, 30);
}

inline Item item_with(ItemContent content, std::string_view title = "") {
    Item item;
    item.title = SecretString(title);
    item.content = std::move(content);
    item.created_at = 1000;
    item.updated_at = 2000;
    return item;
}

inline Item login_item(std::string_view username, std::string_view password,
                       std::initializer_list<std::string_view> urls, std::string_view title = "") {
    Login login;
    login.username = SecretString(username);
    login.password = SecretString(password);
    login.urls = texts(urls);
    return item_with(std::move(login), title);
}

inline DraftField row(std::string_view label, std::string_view value, bool concealed = false) {
    return DraftField{SecretString(label), SecretString(value), concealed};
}

}  // namespace vorlamen::vault::testing
