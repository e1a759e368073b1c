// The JSON export reader on arbitrary bytes. A read gives items or exactly one of the two kinds
// the reader returns, never a crash; it agrees with the record reader on which files are
// exports; and every item it makes can be written as stored JSON. The records read hold what a
// plain JSON parse of the text finds: every entry in order, with its name, notes, type, favourite
// mark and login texts and sites (a key left out or null reads as empty).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "vault/transfer/json_export.h"

using vorlamen::fuzz::require;

namespace {

using vorlamen::vault::SecretString;

// Whether `read` is the text a plain parse finds under `key`: empty when left out or null.
bool same_text(const SecretString& read, const nlohmann::json& object, const char* key) {
    if (!object.is_object()) {
        return false;
    }
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return read.view().empty();
    }
    return found->is_string() && read.view() == found->get_ref<const std::string&>();
}

void records_agree(std::string_view text, const vorlamen::vault::json_export::Export& records) {
    const auto plain = nlohmann::json::parse(text, nullptr, false);
    if (plain.is_discarded() || !records.items) {
        return;
    }
    require(plain.is_object() && plain.contains("items"));
    const nlohmann::json& items = plain.at("items");
    require(items.is_array() && items.size() == records.items->size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const nlohmann::json& raw = items[i];
        const auto& entry = (*records.items)[i];
        require(same_text(entry.name, raw, "name"));
        require(same_text(entry.notes, raw, "notes"));
        const auto type = raw.find("type");
        require(type == raw.end() || type->is_null() ||
                (type->is_number_integer() && type->get<std::int64_t>() == entry.type));
        const auto favorite = raw.find("favorite");
        require(favorite == raw.end() || favorite->is_null() ||
                (favorite->is_boolean() && favorite->get<bool>() == entry.favorite));
        const auto login = raw.find("login");
        require(entry.login.has_value() == (login != raw.end() && !login->is_null()));
        if (!entry.login) {
            continue;
        }
        require(same_text(entry.login->username, *login, "username"));
        require(same_text(entry.login->password, *login, "password"));
        require(same_text(entry.login->totp, *login, "totp"));
        const auto uris = login->find("uris");
        const std::size_t sites = uris == login->end() || uris->is_null() ? 0 : uris->size();
        require(sites == 0 || uris->is_array());
        require(entry.login->uris.size() == sites);
        for (std::size_t k = 0; k < sites; ++k) {
            require(same_text(entry.login->uris[k].uri, (*uris)[k], "uri"));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::vault;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto result = import_exported_json(bytes);
    const auto records = read_json_export(bytes);
    if (!result) {
        require(result.error() == ImportError::Unrecognized ||
                result.error() == ImportError::Encrypted);
        require(result.error() == ImportError::Encrypted || !records || !records->items);
        return 0;
    }
    require(records.has_value() && records->items &&
            records->items->size() == result->items.size());
    records_agree(bytes, *records);
    require(result->format == ImportFormat::Bitwarden);
    require(result->archived == 0 && result->skipped_rows == 0 && result->attachments == 0);
    for (const Item& item : result->items) {
        require(item.to_json().has_value());
    }
    return 0;
}
