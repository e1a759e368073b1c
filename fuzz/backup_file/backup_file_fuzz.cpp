// The backup envelope's readers on arbitrary bytes: the probe and the strict envelope reader give
// an answer, never a crash; every envelope that reads gives a header whose compact JSON reads back
// to the same values; a file read by the writer's layout reads to the same envelope through JSON;
// and the contents reader gives contents or a read failure. What either reader gives holds what the
// JSON reading of the bytes says, member by member (an envelope's texts as written, the contents'
// time and its number of items).

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bounded_import.h"
#include "fuzz_check.h"
#include "vault/item_reader/json_value.h"
#include "vault/transfer/backup_file.h"

using vorlamen::fuzz::require;

namespace {

using namespace vorlamen::vault;

const JsonValue* member(const JsonValue& object, std::string_view key) {
    if (object.type() != JsonValue::Type::Object) {
        return nullptr;
    }
    for (const JsonMember& m : object.as_object()) {
        if (m.key == key) {
            return &m.value;
        }
    }
    return nullptr;
}

bool text_is(const JsonValue* value, std::string_view text) {
    return value != nullptr && value->type() == JsonValue::Type::String &&
           value->as_string() == text;
}

bool number_is(const JsonValue* value, std::uint32_t number) {
    return value != nullptr && value->type() == JsonValue::Type::Unsigned &&
           value->as_unsigned() == number;
}

// An object's member, or an array's element at `place`.
const JsonValue* at(const JsonValue& value, std::string_view key, std::size_t place) {
    if (value.type() == JsonValue::Type::Array) {
        return place < value.as_array().size() ? &value.as_array()[place] : nullptr;
    }
    return member(value, key);
}

void require_as_json_says(std::string_view bytes, const BackupFile& file) {
    const auto value = parse_json_value(bytes);
    require(value && value->type() == JsonValue::Type::Object);
    require(text_is(member(*value, "format"), file.format));
    require(number_is(member(*value, "version"), file.version));
    require(text_is(member(*value, "cipher"), file.cipher));
    require(text_is(member(*value, "nonce"), file.nonce));
    require(text_is(member(*value, "ciphertext"), file.ciphertext));
    const JsonValue* kdf = member(*value, "kdf");
    require(kdf != nullptr && kdf->type() == JsonValue::Type::Object);
    require(text_is(member(*kdf, "algorithm"), file.kdf.algorithm));
    require(number_is(member(*kdf, "memory_kib"), file.kdf.memory_kib));
    require(number_is(member(*kdf, "iterations"), file.kdf.iterations));
    require(number_is(member(*kdf, "parallelism"), file.kdf.parallelism));
    require(text_is(member(*kdf, "salt"), file.kdf.salt));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool backup = probe_backup_format(bytes);
    const auto file = parse_backup_file(bytes);
    if (file) {
        require_as_json_says(bytes, *file);
        // The envelope reader leaves the format to the probe; a readable object with the exact
        // format string is always a backup to it.
        require(!(file->format == backup_format) || backup);
        const auto header = write_backup_header(*file);
        if (header) {
            const auto value = parse_json_value(*header);
            require(value.has_value());
            require(value->type() == JsonValue::Type::Object && value->as_object().size() == 4);
            require(text_is(member(*value, "format"), file->format));
            require(number_is(member(*value, "version"), file->version));
            require(text_is(member(*value, "cipher"), file->cipher));
            const JsonValue* kdf = member(*value, "kdf");
            require(kdf != nullptr && kdf->as_object().size() == 5);
            require(text_is(member(*kdf, "algorithm"), file->kdf.algorithm));
            require(number_is(member(*kdf, "memory_kib"), file->kdf.memory_kib));
            require(number_is(member(*kdf, "iterations"), file->kdf.iterations));
            require(number_is(member(*kdf, "parallelism"), file->kdf.parallelism));
            require(text_is(member(*kdf, "salt"), file->kdf.salt));
            require(write_backup_file(*file).has_value());
        }
    }
    if (const auto laid_out = transfer_detail::read_backup_layout(bytes)) {
        BackupFile read = laid_out->file;
        read.ciphertext = laid_out->ciphertext;
        require(file.has_value() && *file == read && backup);
    }
    const auto contents = read_backup_contents(bytes);
    if (contents) {
        const auto value = parse_json_value(bytes);
        require(value.has_value());
        const JsonValue* exported = at(*value, "exported_at", 0);
        const JsonValue* items = at(*value, "items", 1);
        require(exported != nullptr && items != nullptr);
        require(exported->type() == JsonValue::Type::Signed
                    ? exported->as_signed() == contents->exported_at
                    : exported->type() == JsonValue::Type::Unsigned &&
                          exported->as_unsigned() ==
                              static_cast<std::uint64_t>(contents->exported_at));
        require(items->type() == JsonValue::Type::Array &&
                items->as_array().size() == contents->items.size());
        for (const Item& item : contents->items) {
            (void)item.json_length();
        }
    }
    return 0;
}
