// The import window's reading of a chosen file on arbitrary bytes: the decision by content and
// the reader it picks. A read gives items, the own backup's bytes unchanged, or one defined
// failure kind, never a crash; every item made can be written as stored JSON.

#include <cstdint>
#include <cstring>
#include <span>
#include <variant>

#include "fuzz_check.h"
#include "transfer/core/import_reading.h"

using vorlamen::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    auto outcome =
        transfer::read_import_bytes(vault::SecretBytes(std::span<const std::uint8_t>(data, size)));
    if (const auto* parsed = std::get_if<transfer::ReadOutcome::Parsed>(&outcome.value)) {
        require(parsed->result.format != vault::ImportFormat::OwnBackup);
        for (const vault::Item& item : parsed->result.items) {
            require(item.to_json().has_value());
        }
    } else if (const auto* backup = std::get_if<transfer::ReadOutcome::Backup>(&outcome.value)) {
        require(backup->data.size() == size);
        require(size == 0 || std::memcmp(backup->data.data(), data, size) == 0);
    } else {
        const auto error = std::get<transfer::ReadOutcome::Failed>(outcome.value).error;
        require(error == vault::ImportError::Unrecognized ||
                error == vault::ImportError::Encrypted || error == vault::ImportError::Invalid ||
                error == vault::ImportError::TooLarge);
    }
    return 0;
}
