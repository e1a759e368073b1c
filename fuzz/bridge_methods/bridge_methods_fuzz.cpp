// The extension's methods over a scratch vault of fuzzed items. The input is: a byte n (0 to 7
// items), then n items, each a two-byte little-endian length and that much item JSON
// (`read_item_json`; one that does not read is left out, one that reads is saved, every third
// trashed); then a mode byte. An even mode reads the rest as a call (`read_bridge_call`); an odd
// one builds a call of method (mode / 2) % 11 from sized texts, where an item id may be a saved
// item's id in one of the UUID forms.
//
// `run_method` answers every call with a `Done`, with the cache and without it alike (the same
// reply text for search and suggest), or, for a passkey use, with a confirmation whose
// continuation then gives one; no field of a detail marked concealed carries a value; every
// summary's id is a live item of the vault, and a search's or suggestion's one neither archived
// nor of a hidden kind; after a save the vault still lists its items and the saved item's id
// reads back. A call that names an item (get, copy, fill) succeeds only for a text that names an
// item the extension may see (not trashed, not archived, not an account or a network), and a
// detail is of that item.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/methods.h"
#include "bridge/testing/request_writer.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_store.h"
#include "platform/testing/fixed_clock.h"
#include "vault/item_reader/item_reader.h"
#include "vault/item_reader/uuid_text.h"
#include "vault/store/items.h"

namespace {

using namespace vorlamen;
using fuzz::require;

std::string id_form(const vault::ItemId& id, std::uint8_t form) {
    std::string text = id.to_string();
    switch (form % 4) {
        case 1:
            for (char& c : text) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            return text;
        case 2:
            return "{" + text + "}";
        case 3:
            return "urn:uuid:" + text;
        default:
            return text;
    }
}

std::string item_text(fuzz::FuzzInput& input, const std::vector<vault::ItemId>& saved) {
    const std::uint8_t choice = input.byte();
    if (!saved.empty() && choice % 2 == 0) {
        return id_form(saved[(choice / 2) % saved.size()], input.byte());
    }
    return std::string(input.sized_text());
}

bridge::BridgeRequest built_request(fuzz::FuzzInput& input, std::uint8_t mode,
                                    const std::vector<vault::ItemId>& saved) {
    using namespace bridge;
    switch ((mode / 2) % 11) {
        case 0:
            return StatusRequest{};
        case 1:
            return SearchRequest{std::string(input.sized_text())};
        case 2:
            return GetItemRequest{item_text(input, saved)};
        case 3: {
            std::string item = item_text(input, saved);
            const auto kind = static_cast<BridgeFieldKind>(input.byte() % bridge_field_count);
            const auto index = static_cast<std::uint32_t>(input.u64());
            return CopyFieldRequest{
                std::move(item),
                {kind, is_indexed_field(kind) ? index % 5 + (index & 0xFFFF0000u) : 0}};
        }
        case 4:
            return CopyTotpRequest{item_text(input, saved)};
        case 5:
            return ShowAppRequest{};
        case 6:
            return ShowPageRequest{std::string(input.sized_text())};
        case 7:
            return SuggestRequest{std::string(input.sized_text())};
        case 8: {
            std::string item = item_text(input, saved);
            return FillRequest{std::move(item), std::string(input.sized_text())};
        }
        case 9: {
            std::string item = item_text(input, saved);
            return FillCodeRequest{std::move(item), std::string(input.sized_text())};
        }
        default: {
            const std::uint8_t flags = input.byte();
            return GeneratePasswordRequest{{static_cast<std::uint32_t>(input.u64() % 300),
                                            (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0,
                                            (flags & 8) != 0, (flags & 16) != 0}};
        }
    }
}

std::string reply_text(const bridge::Done& done) {
    const vault::SecretBytes bytes = std::holds_alternative<bridge::ReplyResult>(done.result)
                                         ? bridge::serialize_app_message(bridge::Reply{
                                               1, std::get<bridge::ReplyResult>(done.result)})
                                         : bridge::serialize_app_message(bridge::Failure{
                                               1, std::get<bridge::BridgeError>(done.result)});
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Whether the extension may see the item of `id`: present, not in the trash, not archived, and
// of a kind it shows.
bool offered(vault::VaultStore& store, const vault::ItemId& id) {
    const auto trashed = vault::item_trashed_at(store, id);
    if (!trashed || trashed->has_value()) {
        return false;
    }
    const auto item = vault::read_item_if_present(store, id);
    if (!item) {
        return false;
    }
    const vault::ContentKind kind = item->content.kind();
    return !item->archived_at && kind != vault::ContentKind::Account &&
           kind != vault::ContentKind::Wifi;
}

void check_summaries(vault::VaultStore& store, const std::vector<bridge::ItemSummary>& summaries,
                     bool listed = true) {
    for (const bridge::ItemSummary& summary : summaries) {
        const auto id = vault::parse_uuid_text(summary.id);
        require(id.has_value() && id->to_string() == summary.id);
        const auto item = vault::read_item_if_present(store, *id);
        require(item.has_value());
        require(!listed || offered(store, *id));
    }
}

// The item text of a call that names one item, if `request` is such a call.
const std::string* named_item(const bridge::BridgeRequest& request) {
    if (const auto* get = std::get_if<bridge::GetItemRequest>(&request)) {
        return &get->item;
    }
    if (const auto* copy = std::get_if<bridge::CopyFieldRequest>(&request)) {
        return &copy->item;
    }
    if (const auto* totp = std::get_if<bridge::CopyTotpRequest>(&request)) {
        return &totp->item;
    }
    if (const auto* fill = std::get_if<bridge::FillRequest>(&request)) {
        return &fill->item;
    }
    if (const auto* code = std::get_if<bridge::FillCodeRequest>(&request)) {
        return &code->item;
    }
    return nullptr;
}

void check_reply(vault::VaultStore& store, const bridge::ReplyResult& result) {
    if (const auto* items = std::get_if<bridge::ItemsResult>(&result)) {
        require(items->items.size() <= bridge::max_search_results);
        check_summaries(store, items->items);
    } else if (const auto* found = std::get_if<bridge::SuggestionsResult>(&result)) {
        for (const auto* list :
             {&found->logins, &found->cards, &found->identities, &found->sign_ins, &found->codes}) {
            require(list->size() <= bridge::max_suggestions);
            check_summaries(store, *list);
        }
        require(found->sign_in_with.size() <= bridge::max_suggestions);
    } else if (const auto* saved = std::get_if<bridge::SavedResult>(&result)) {
        require(vault::list_items(store, vault::ItemFilter::Live).has_value());
        check_summaries(store, {saved->item}, false);
    } else if (const auto* created = std::get_if<bridge::PasskeyCreatedResult>(&result)) {
        require(vault::list_items(store, vault::ItemFilter::Live).has_value());
        check_summaries(store, {created->item}, false);
    } else if (const auto* item = std::get_if<bridge::ItemResult>(&result)) {
        for (const bridge::ItemField& field : item->item.fields) {
            require(!field.concealed || !field.value.has_value());
        }
        require(
            vault::read_item_if_present(store, *vault::parse_uuid_text(item->item.id)).has_value());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    fuzz::ScratchSession session;
    vault::VaultStore& store = session.store();
    std::vector<vault::ItemId> saved;
    const std::size_t count = input.byte() % 8;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = input.byte() | (std::size_t{input.byte()} << 8);
        auto item = vault::read_item_json(fuzz::FuzzInput::as_text(input.bytes(length)));
        if (!item || !vault::save_item(store, *item).has_value()) {
            continue;
        }
        if (saved.size() % 3 == 2) {
            require(vault::trash_item(store, item->id, 1).has_value());
        }
        saved.push_back(item->id);
    }
    const std::uint8_t mode = input.byte();
    bridge::BridgeRequest request;
    if (mode % 2 == 0) {
        auto call = bridge::read_bridge_call(input.rest_text());
        if (!call) {
            return 0;
        }
        request = std::move(call->request);
    } else {
        request = built_request(input, mode, saved);
    }

    bridge::NoThumbnailer thumbnailer;
    const platform::testing::FixedClock clock(1700000000000);
    bridge::SummaryCache cache;  // a fresh one: the scratch vault rolls back, its count does not
    bridge::RequestContext context;
    context.vault = &store;
    context.vault_exists = true;
    const bridge::MethodDeps cached{&cache, &thumbnailer, &clock, nullptr};
    const bridge::MethodDeps uncached{nullptr, &thumbnailer, &clock, nullptr};
    // A passkey use is confirmed at once, its continuation run against a fresh context.
    auto finished = [&](bridge::MethodOutcome outcome) -> bridge::MethodOutcome {
        if (auto* asked = std::get_if<bridge::NeedsConfirmation>(&outcome)) {
            bridge::RequestContext fresh = context;
            return asked->continuation(fresh);
        }
        return outcome;
    };
    bridge::MethodOutcome first = finished(bridge::run_method(cached, context, request));
    bridge::MethodOutcome second = finished(bridge::run_method(uncached, context, request));
    const auto* done = std::get_if<bridge::Done>(&first);
    const auto* other = std::get_if<bridge::Done>(&second);
    require(done != nullptr && other != nullptr);
    if (std::holds_alternative<bridge::SearchRequest>(request) ||
        std::holds_alternative<bridge::SuggestRequest>(request)) {
        require(reply_text(*done) == reply_text(*other));
    }
    if (const std::string* text = named_item(request)) {
        const auto id = vault::parse_uuid_text(*text);
        const bool may_see = id && offered(store, *id);
        if (const auto* result = std::get_if<bridge::ReplyResult>(&done->result)) {
            require(may_see);
            if (const auto* item = std::get_if<bridge::ItemResult>(result)) {
                require(item->item.id == id->to_string());
            }
        } else if (!may_see) {
            require(std::get<bridge::BridgeError>(done->result).code ==
                    bridge::BridgeErrorCode::NotFound);
        }
    }
    if (const auto* result = std::get_if<bridge::ReplyResult>(&done->result)) {
        check_reply(store, *result);
    } else {
        require(!done->post.has_value());
    }
    return 0;
}
