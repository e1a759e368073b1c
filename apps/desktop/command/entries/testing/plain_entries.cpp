/*
 * Builds entry lists for tests from records that own their strings. A test makes records with
 * plain_entry, changes their fields as it likes, and passes them to entry_list_of, which lends
 * each record's texts to an EntryListBuilder as views and returns the finished list.
 */
#include "command/entries/testing/plain_entries.h"

#include <cstdlib>
#include <string_view>

namespace vorlamen::command::testing {

PlainEntry plain_entry(std::string title, std::uint8_t kind) {
    // Ids count up, so that tests can tell entries apart by them.
    static std::uint32_t next = 0;
    // Counting before use makes the first id end in 1, so no entry gets an all-zero id until the
    // counter wraps.
    ++next;
    std::array<std::uint8_t, vault::item_id_bytes> bytes{};
    for (std::size_t i = 0; i < 4; ++i) {
        // The counter goes in big-endian at the end of the id: 258 puts 2 in the last byte and 1
        // in the one before.
        bytes[vault::item_id_bytes - 1 - i] = static_cast<std::uint8_t>(next >> (8 * i));
    }
    PlainEntry entry;
    entry.fields.id = vault::ItemId(bytes);
    entry.fields.kind = kind;
    entry.fields.mine = true;
    entry.fields.can_edit = true;
    entry.fields.can_manage = true;
    entry.title = std::move(title);
    return entry;
}

std::shared_ptr<const EntryList> entry_list_of(std::span<const PlainEntry> entries, bool sort) {
    EntryListBuilder builder;
    std::vector<std::string_view> urls;
    std::vector<std::string_view> sites;
    std::vector<std::string_view> tags;
    for (const PlainEntry& entry : entries) {
        // These views are replaced on the next pass, so they serve one add call.
        urls.assign(entry.urls.begin(), entry.urls.end());
        sites.assign(entry.passkey_sites.begin(), entry.passkey_sites.end());
        tags.assign(entry.tags.begin(), entry.tags.end());
        EntryTexts texts;
        texts.title = entry.title;
        texts.detail = entry.detail;
        texts.username = entry.username;
        texts.card_digits = entry.card_digits;
        texts.urls = urls;
        texts.passkey_sites = sites;
        texts.tags = tags;
        if (entry.sign_in_provider) {
            texts.sign_in_provider = *entry.sign_in_provider;
        }
        if (entry.site_key) {
            texts.site_key = *entry.site_key;
        }
        builder.add(entry.fields, texts);
    }
    auto list = builder.finish(sort);
    if (!list) {
        std::abort();  // test records never pass 4 GiB
    }
    return *list;
}

}  // namespace vorlamen::command::testing
