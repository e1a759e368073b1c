// The account readers and check on arbitrary bytes: a record or a refusal, never a crash; what is
// read is well-formed JSON by nlohmann's reading too, holds what the JSON's members say (read
// apart from the reader), and a checked account keeps the record's fields.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_account_json.h"
#include "fuzz_check.h"
#include "sync/account/sign_in.h"
#include "sync/client/api_client.h"
#include "sync/records/account.h"

namespace {

using vorlamen::fuzz::require;

void check(vorlamen::sync::AccountJson account) {
    const auto id = account.id;
    const auto version = account.keyset_version;
    const auto keyset_size = account.keyset.size();
    auto checked = vorlamen::sync::check_account(std::move(account));
    if (checked) {
        require(checked->id == id && checked->keyset_version == version);
        require(checked->keyset.ciphertext.size() + 24 == keyset_size);
    } else {
        require(checked.error().is<vorlamen::sync::ClientError::InvalidResponse>());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool json = !nlohmann::json::parse(text, nullptr, false).is_discarded();
    const auto value = vorlamen::sync::parse_api_json(text);
    if (auto account = vorlamen::sync::read_account_json(text)) {
        require(json && value.has_value());
        vorlamen::fuzz::require_account(&*value, *account);
        check(std::move(*account));
    }
    if (auto signed_in = vorlamen::sync::read_signed_in_json(text)) {
        require(json && value.has_value());
        vorlamen::fuzz::require_account(vorlamen::fuzz::member(*value, "account", 1),
                                        signed_in->account);
        check(std::move(signed_in->account));
    }
    return 0;
}
