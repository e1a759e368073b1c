// The reader of one space in full on arbitrary bytes: a record or a refusal, never a crash. The
// space and each group of a record that reads hold what the JSON says (a group member by member),
// and read back equal from their stored forms. A group handed on keeps its id, name, epoch and
// flag, and exactly its members whose role is "manager" or "member", byte for byte, in order.

#include <cstdint>
#include <string_view>

#include "fuzz_account_json.h"
#include "fuzz_check.h"
#include "sync/client/api_client.h"
#include "sync/records/circle_records.h"
#include "sync/spaces/space_records.h"

namespace {

using namespace vorlamen;
using fuzz::member;
using fuzz::require;

// Runs for each entry of "groups" and for "everyone". The value may be null, as it is when a
// lookup finds no such member, so the first check has to come before any dereference. The group is
// then tested in three steps: against the JSON, through its stored form, and through the
// conversion to GroupDetail.
void check_group(const fuzz::Json* value, const sync::GroupDetailJson& group) {
    require(value != nullptr && value->is_object());
    fuzz::require_id(member(*value, "id", 0), group.id);
    fuzz::require_text(member(*value, "name", 0), group.name);
    fuzz::require_number(member(*value, "keyEpoch", 0), group.key_epoch);
    fuzz::require_flag(member(*value, "rotationPending", 0), group.rotation_pending);
    const fuzz::Json* members = member(*value, "members", 0);
    // Equal sizes are required before the loop, since it indexes the JSON array by positions taken
    // from the record.
    require(members != nullptr && members->is_array() && members->size() == group.members.size());
    for (std::size_t i = 0; i < group.members.size(); ++i) {
        const fuzz::Json& json = (*members)[i];
        require(json.is_object());
        fuzz::require_id(member(json, "userId", 0), group.members[i].user_id);
        // The role is compared as plain text here, so a group with an unknown role still counts as
        // read; such members drop out only in group_from_json.
        fuzz::require_text(member(json, "role", 0), group.members[i].role);
        fuzz::require_flag(member(json, "current", 0), group.members[i].current);
    }

    auto again = sync::read_group_detail_json(sync::write_group_detail_json(group));
    require(again && *again == group);

    const sync::GroupDetail detail = sync::group_from_json(group);
    require(detail.id == group.id && detail.name == group.name);
    require(detail.key_epoch == group.key_epoch &&
            detail.rotation_pending == group.rotation_pending);
    // Position in the filtered list, moved on only for members that should be kept. With roles
    // "manager", "guest", "member" it goes 0, 1, 1, 2, so the third JSON member is compared with
    // detail.members[1].
    std::size_t next = 0;
    for (const sync::GroupMemberJson& json : group.members) {
        if (json.role != "manager" && json.role != "member") {
            continue;
        }
        // Fails when the conversion dropped a member it should keep, and keeps the index below in
        // range.
        require(next < detail.members.size());
        const sync::GroupMember& kept = detail.members[next++];
        require(kept.user_id == json.user_id && kept.current == json.current);
        require(kept.role ==
                (json.role == "manager" ? sync::GroupRole::Manager : sync::GroupRole::Member));
    }
    // Catches surplus entries at the end of the converted list, which the loop would never visit.
    require(next == detail.members.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto detail = sync::read_space_detail_json(text);
    if (!detail) {
        return 0;
    }
    // The same text is parsed a second time into a plain JSON tree, which gives the checks below
    // something to compare the record with. Text the reader accepted must parse here too.
    const auto value = sync::parse_api_json(text);
    require(value && value->is_object());
    const fuzz::Json* space = member(*value, "space", 0);
    require(space != nullptr && space->is_object());
    fuzz::require_id(member(*space, "id", 0), detail->space.id);
    fuzz::require_text(member(*space, "name", 0), detail->space.name);
    fuzz::require_text(member(*space, "role", 0), detail->space.role);
    fuzz::require_number(member(*space, "keyEpoch", 0), detail->space.key_epoch);
    auto space_again = sync::read_space_json(sync::write_space_json(detail->space));
    require(space_again && *space_again == detail->space);

    const fuzz::Json* members = member(*value, "members", 0);
    require(members != nullptr && members->is_array() && members->size() == detail->members.size());
    for (std::size_t i = 0; i < detail->members.size(); ++i) {
        const fuzz::Json& json = (*members)[i];
        fuzz::require_person(&json, detail->members[i].person);
        fuzz::require_text(member(json, "role", 0), detail->members[i].role);
        fuzz::require_flag(member(json, "confirmed", 0), detail->members[i].confirmed);
        fuzz::require_flag(member(json, "needsSpaceKey", 0), detail->members[i].needs_space_key);
    }
    const fuzz::Json* groups = member(*value, "groups", 0);
    require(groups != nullptr && groups->is_array() && groups->size() == detail->groups.size());
    for (std::size_t i = 0; i < detail->groups.size(); ++i) {
        // The element's address is passed because check_group takes a pointer, like the one member
        // returns.
        check_group(&(*groups)[i], detail->groups[i]);
    }
    // This group is optional: when the record has none, "everyone" in the JSON is not looked at.
    if (detail->everyone) {
        check_group(member(*value, "everyone", 0), *detail->everyone);
    }
    return 0;
}
