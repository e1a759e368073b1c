/*
 * Keeps the unlock key, sealed by the protector, in a small JSON file with the protector's
 * enrollment and the time the password was confirmed. Saving creates a new key, seals and writes
 * the record, and then discards the key of the record it replaced. Reading returns the record
 * still sealed, and removing discards the key before deleting the file.
 */
#include "sync/account/quick_unlock.h"

#include <nlohmann/json.hpp>

#include "local_files.h"
#include "platform/files.h"
#include "platform/log.h"
#include "sync/client/record_reader.h"
#include "vault/base/encoding.h"

namespace vorlamen::sync {
namespace {

using detail::field;
using detail::FieldSpec;
using detail::RecordSpec;

// The names must match those in write_enrollment, or a saved record could not be read back.
constexpr FieldSpec enrollment_fields[] = {
    field<&Enrollment::key>("key", detail::required),
    field<&Enrollment::sealedUnlockKey>("sealedUnlockKey", detail::required),
    field<&Enrollment::enrolled>("enrolled", detail::required),
    field<&Enrollment::passwordConfirmedAt>("passwordConfirmedAt", detail::required),
};
const RecordSpec enrollment_spec{"struct Enrollment", enrollment_fields};

}  // namespace

std::optional<Enrollment> read_enrollment(std::string_view text) {
    auto read = detail::read_record<Enrollment>(text, enrollment_spec);
    if (!read) {
        return std::nullopt;
    }
    return std::move(*read);
}

std::string write_enrollment(const Enrollment& enrollment) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["key"] = enrollment.key;
    json["sealedUnlockKey"] = enrollment.sealedUnlockKey;
    json["enrolled"] = enrollment.enrolled;
    json["passwordConfirmedAt"] = enrollment.passwordConfirmedAt;
    return json.dump();
}

bool QuickUnlockStore::save_quick_unlock(std::span<const std::uint8_t, unlock_key_bytes> unlock_key,
                                         std::uint64_t confirmed_at) const {
    // Asked before a key is created, so a protector without an enrollment leaves nothing to
    // discard.
    const std::optional<vault::Bytes> enrolled = protector_->enrollment();
    if (!enrolled) {
        return false;
    }
    // Has to be read before the write below replaces the record, since the old key is named only
    // there.
    const std::optional<Enrollment> old = read_quick_unlock();
    auto key = protector_->create_key();
    if (!key) {
        return false;
    }
    auto sealed = protector_->seal(*key, unlock_key);
    if (!sealed) {
        protector_->discard(*key);
        return false;
    }
    // Filled by position: the first three values are all base64 text, so swapping two of them
    // would still compile and store a broken record.
    const Enrollment record{vault::encode_base64(*key), vault::encode_base64(*sealed),
                            vault::encode_base64(*enrolled), confirmed_at};
    if (auto written = write_quick_unlock(record); !written) {
        platform::log_failure("could not save the quick unlock", written.error().message());
        protector_->discard(*key);
        return false;
    }
    // Reached only once the new record is written; a failed write returns earlier and leaves the
    // old key usable.
    if (old) {
        if (auto old_key = vault::decode_base64(old->key)) {
            protector_->discard(*old_key);
        }
    }
    return true;
}

std::optional<Enrollment> QuickUnlockStore::read_quick_unlock() const {
    const auto text = detail::read_small_file(path_);
    if (!text) {
        return std::nullopt;
    }
    return read_enrollment(*text);
}

std::expected<void, std::error_code> QuickUnlockStore::write_quick_unlock(
    const Enrollment& enrollment) const {
    // Touches the file alone. A caller that changes the key must discard the old one itself, as
    // save_quick_unlock does.
    return platform::write_file_replacing(path_, write_enrollment(enrollment));
}

std::expected<void, std::error_code> QuickUnlockStore::remove_quick_unlock() const {
    // The key is discarded while the record naming it still exists. An unreadable record skips
    // this step, and the file is deleted all the same.
    if (const std::optional<Enrollment> record = read_quick_unlock()) {
        if (auto key = vault::decode_base64(record->key)) {
            protector_->discard(*key);
        }
    }
    auto removed = detail::remove_if_present(path_);
    if (!removed) {
        platform::log_failure("could not remove the quick unlock", removed.error().message());
    }
    // A file that was already missing counts as success; a real failure is both logged and
    // returned.
    return removed;
}

}  // namespace vorlamen::sync
