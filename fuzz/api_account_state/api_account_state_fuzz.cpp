// The readers of the sync answers' account state on arbitrary bytes: a record or a refusal, never a
// crash. A named record read from the text reads equal from its generic value; a group list keeps
// its shape through the circle list. Each member of a named record, a backup arrangement and a
// group holds what the JSON value says under its name (or at its place in an array form).

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "fuzz_account_json.h"
#include "fuzz_check.h"
#include "repeated_keys.h"
#include "sync/client/api_client.h"
#include "sync/records/invitations.h"
#include "sync/records/sync_records.h"

namespace {

using namespace vorlamen;
using fuzz::Json;
using fuzz::member;

// The number given to member() is the place of the value when the record is written as an array,
// so it has to follow the order of that form.
void require_record(const Json& value, const sync::RecordJson& read) {
    fuzz::require_text(member(value, "name", 0), read.name);
    fuzz::require_number(member(value, "version", 1), read.version);
    fuzz::require_bytes(member(value, "ciphertext", 2), read.ciphertext);
}

void require_backup(const Json& value, const sync::BackupJson& read) {
    const Json* invitations = member(value, "invitations", 0);
    // A missing list is allowed only if the reader gave an empty one. This also guards the loop
    // below: with a null pointer there are no elements, so it is never dereferenced.
    fuzz::require(invitations
                      ? invitations->is_array() && invitations->size() == read.invitations.size()
                      : read.invitations.empty());
    for (std::size_t i = 0; i < read.invitations.size(); ++i) {
        fuzz::require_backup_invitation((*invitations)[i], read.invitations[i]);
    }
    const Json* keeping = member(value, "keeping", 1);
    fuzz::require(keeping ? keeping->is_array() && keeping->size() == read.keeping.size()
                          : read.keeping.empty());
    for (std::size_t i = 0; i < read.keeping.size(); ++i) {
        const Json& json = (*keeping)[i];
        fuzz::require_id(member(json, "id", 0), read.keeping[i].id);
        fuzz::require_text_or_none(member(json, "agreedAt", 1), read.keeping[i].agreed_at);
        fuzz::require_person(member(json, "from", 2), read.keeping[i].from);
    }
}

// Takes a pointer, unlike the other checks here, because require_group hands it to
// require_optional as the check for a key that may be absent. A wrap must be an object, so the
// places passed to member() are all 0 and carry no order.
void require_wrap(const Json* value, const sync::KeyWrapJson& read) {
    fuzz::require(value != nullptr && value->is_object());
    fuzz::require_number(member(*value, "keyEpoch", 0), read.key_epoch);
    fuzz::require_optional(member(*value, "granteeKeyEpoch", 0), read.grantee_key_epoch,
                           fuzz::require_number);
    fuzz::require_bytes(member(*value, "wrappedKey", 0), read.wrapped_key);
    fuzz::require_id(member(*value, "wrappedBy", 0), read.wrapped_by);
    fuzz::require_bytes(member(*value, "signature", 0), read.signature);
}

// Places 0 to 11 follow the array form. A member added in the middle shifts the numbers after it,
// and each check would then look at its neighbour.
void require_group(const Json& value, const sync::GroupJson& read) {
    fuzz::require_id(member(value, "id", 0), read.id);
    fuzz::require_id(member(value, "spaceId", 1), read.space_id);
    fuzz::require_text(member(value, "name", 2), read.name);
    fuzz::require_number(member(value, "keyEpoch", 3), read.key_epoch);
    fuzz::require_bytes(member(value, "publicKey", 4), read.public_key);
    fuzz::require_bytes(member(value, "publicKeySignature", 5), read.public_key_signature);
    fuzz::require_id(member(value, "signedBy", 6), read.signed_by);
    fuzz::require_flag(member(value, "rotationPending", 7), read.rotation_pending);
    fuzz::require_text_or_none(member(value, "role", 8), read.role);
    fuzz::require_optional(member(value, "key", 9), read.key, require_wrap);
    fuzz::require_optional(member(value, "spaceKey", 10), read.space_key, require_wrap);
    fuzz::require_flag(member(value, "system", 11), read.system);
}

}  // namespace

// The same bytes go to each reader in turn, and a refusal by one does not stop the next. The
// generic value is parsed once and serves as the reference: whatever a reader accepts must also
// have parsed there.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::sync;
    using vorlamen::fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = parse_api_json(text);

    if (auto record = read_record_json(text)) {
        require(value.has_value());
        auto again = read_record_json_value(*value);
        require(again && *again == *record);
        require_record(*value, *record);
    } else if (value && read_record_json_value(*value)) {
        // The generic reading may succeed where the text reader refused for one reason only, a key
        // given twice, as in {"name":"a","name":"b"}. The parsed value no longer shows the
        // repetition, while the text does.
        require(vorlamen::fuzz::has_repeated_key(text));
    }
    if (auto records = read_record_json_list(text)) {
        // The sizes must match before the loop, which indexes both lists with the same counter.
        require(value && value->is_array() && value->size() == records->size());
        for (std::size_t i = 0; i < records->size(); ++i) {
            require_record((*value)[i], (*records)[i]);
        }
    }
    if (auto backup = read_backup_json(text)) {
        require(value.has_value());
        require_backup(*value, *backup);
    }
    if (auto groups = read_group_json_list(text)) {
        require(value && value->is_array() && value->size() == groups->size());
        for (std::size_t i = 0; i < groups->size(); ++i) {
            require_group((*value)[i], (*groups)[i]);
        }
        // The same list is passed for both arguments. From the first only groups not marked system
        // are kept, from the second all of them.
        const auto circles = merge_circle_lists(*groups, *groups);
        const auto kept = static_cast<std::size_t>(std::count_if(
            groups->begin(), groups->end(), [](const GroupJson& g) { return !g.system; }));
        require(circles.size() == kept + groups->size());
        for (std::size_t i = 0; i < circles.size(); ++i) {
            // The flag tells which argument a circle came from, not what the group said. With
            // three groups, one of them system, kept is 2 and there are 5 circles: 0 and 1 are not
            // system, 2 to 4 are.
            require(circles[i].system == (i >= kept));
        }
    }
    // For this reader and the next only acceptance is compared, not the members read.
    if (auto invitations = read_invitations_json(text)) {
        require(value.has_value());
    }
    if (auto response = read_backup_invitation_response(text)) {
        require(value.has_value());
    }
    return 0;
}
