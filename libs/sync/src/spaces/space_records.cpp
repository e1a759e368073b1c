/*
 * Holds the tables that say which JSON keys of a space answer fill which struct members, and the
 * functions that read text through them. Each field row ties a key to a member and marks it
 * required or optional, and a record spec groups the rows, with a finishing function where some
 * keys need more work. Nested specs stand before the tables that point to them. Four specs are
 * visible outside, so a text reader here and a network call elsewhere can apply the same table.
 */
#include "sync/spaces/space_records.h"

#include <utility>

#include "space_specs.h"
#include "sync/client/api_records.h"
#include "sync/client/record_reader.h"

namespace vorlamen::sync {
namespace detail {
namespace {

// Owners and members carry a person's profile among the keys their tables do not list.
template <class R, PersonProfile R::*Profile>
std::expected<void, vault::ReadError> finish_profile(void* record, SetAside&& entries) {
    // `entries` holds the keys that no row of the table claimed; the profile is picked out of
    // those after the listed fields.
    auto profile = read_person_profile(entries);
    if (!profile) {
        return std::unexpected(std::move(profile.error()));
    }
    // The record arrives untyped, so this cast holds only while the spec naming this function is
    // used to read an R.
    static_cast<R*>(record)->*Profile = std::move(*profile);
    return {};
}

// Does the work of finish_profile for a profile that sits one level deeper, inside `person`, where
// a single member pointer of MemberJson cannot reach.
std::expected<void, vault::ReadError> finish_member(void* record, SetAside&& entries) {
    auto profile = read_person_profile(entries);
    if (!profile) {
        return std::unexpected(std::move(profile.error()));
    }
    static_cast<MemberJson*>(record)->person.profile = std::move(*profile);
    return {};
}

constexpr FieldSpec space_owner_fields[] = {
    field<&SpaceOwner::id>("id", required),
    field<&SpaceOwner::email>("email", required),
};
constexpr RecordSpec space_owner_spec{"struct SpaceOwner", space_owner_fields, ArrayForm::Never,
                                      &finish_profile<SpaceOwner, &SpaceOwner::profile>};

// `plan` and `owner` may be absent; the other four keys must be there.
constexpr FieldSpec space_summary_fields[] = {
    field<&SpaceSummaryJson::id>("id", required),
    field<&SpaceSummaryJson::name>("name", required),
    field<&SpaceSummaryJson::role>("role", required),
    field<&SpaceSummaryJson::members>("members", required),
    field<&SpaceSummaryJson::plan>("plan", optional),
    optional_record_field<&SpaceSummaryJson::owner>("owner", space_owner_spec),
};
constexpr RecordSpec space_summary_spec{"struct SpaceSummaryJson", space_summary_fields,
                                        ArrayForm::Never};

constexpr FieldSpec space_list_fields[] = {
    list_field<&SpaceListJson::spaces>("spaces", space_summary_spec, required),
};

// A member's person keys go into its `person`.
template <auto PersonMember>
constexpr FieldSpec person_key(std::string_view key, bool is_required) {
    using M = MemberOf<decltype(PersonMember)>;
    // The lambda needs no captures because PersonMember is a template argument. It returns the
    // address inside `person`, and the field type comes from that same member, so the address and
    // the type written through it cannot drift apart.
    return FieldSpec{key, field_type_of<typename M::Member>(), is_required,
                     [](void* record) -> void* {
                         return &(static_cast<MemberJson*>(record)->person.*PersonMember);
                     }};
}

// In the JSON a member is flat: "email" and "role" stand side by side. In the struct "email" lands
// in `person` and "role" in MemberJson itself, so a new key must use person_key or field according
// to where its member lives.
constexpr FieldSpec member_fields[] = {
    person_key<&PersonJson::id>("id", required),
    person_key<&PersonJson::email>("email", required),
    refusing_null(person_key<&PersonJson::deleted>("deleted", optional)),
    person_key<&PersonJson::identity_epoch>("identityEpoch", required),
    person_key<&PersonJson::encryption_public_key>("encryptionPublicKey", required),
    person_key<&PersonJson::signing_public_key>("signingPublicKey", required),
    person_key<&PersonJson::identity_signature>("identitySignature", required),
    person_key<&PersonJson::member>("member", optional),
    field<&MemberJson::role>("role", required),
    refusing_null(field<&MemberJson::confirmed>("confirmed", optional)),
    refusing_null(field<&MemberJson::needs_space_key>("needsSpaceKey", optional)),
};
constexpr RecordSpec member_spec{"struct MemberJson", member_fields, ArrayForm::Never,
                                 &finish_member};

constexpr FieldSpec sent_invitation_fields[] = {
    field<&SentInvitationJson::id>("id", required),
    field<&SentInvitationJson::email>("email", required),
    field<&SentInvitationJson::role>("role", required),
    field<&SentInvitationJson::expires_at>("expiresAt", required),
};
constexpr RecordSpec sent_invitation_spec{"struct SentInvitationJson", sent_invitation_fields,
                                          ArrayForm::Never};

constexpr FieldSpec outside_item_fields[] = {
    field<&OutsideItemJson::item_id>("itemId", required),
    field<&OutsideItemJson::permission>("permission", required),
};
constexpr RecordSpec outside_item_spec{"struct OutsideItemJson", outside_item_fields,
                                       ArrayForm::Never};

// Here the person is a nested object under its own key, so the shared person_json_spec serves
// directly, without person_key.
constexpr FieldSpec outside_fields[] = {
    record_field<&OutsideJson::person>("person", person_json_spec, required),
    list_field<&OutsideJson::items>("items", outside_item_spec, required),
};
constexpr RecordSpec outside_spec{"struct OutsideJson", outside_fields, ArrayForm::Never};

constexpr FieldSpec outside_list_fields[] = {
    list_field<&OutsideListJson::outside>("outside", outside_spec, required),
};

// "keyEpoch" is what sets these rows apart from outside_item_fields: catch_up_listed_items
// compares it with the stored row to find items to fetch.
constexpr FieldSpec listed_item_fields[] = {
    field<&ListedItemJson::item_id>("itemId", required),
    field<&ListedItemJson::key_epoch>("keyEpoch", required),
    field<&ListedItemJson::permission>("permission", required),
};
constexpr RecordSpec listed_item_spec{"struct ListedItemJson", listed_item_fields,
                                      ArrayForm::Never};

constexpr FieldSpec listed_items_fields[] = {
    list_field<&ListedItemsJson::items>("items", listed_item_spec, required),
};

// `everyone` has the same shape as an entry of `groups` but travels under its own key and may be
// absent, so code walking the groups has to visit it separately.
constexpr FieldSpec space_detail_fields[] = {
    record_field<&SpaceDetailJson::space>("space", space_json_spec, required),
    list_field<&SpaceDetailJson::members>("members", member_spec, required),
    list_field<&SpaceDetailJson::groups>("groups", group_detail_json_spec, required),
    optional_record_field<&SpaceDetailJson::everyone>("everyone", group_detail_json_spec),
    list_field<&SpaceDetailJson::invitations>("invitations", sent_invitation_spec, required),
};

}  // namespace

// A const at namespace scope is normally private to its source file. The extern declarations in
// space_specs.h, included above, give these four external linkage, so that include must stay. This
// spec names no ArrayForm and takes the default, unlike the others.
const RecordSpec space_list_json_spec{"struct SpaceListJson", space_list_fields};
const RecordSpec space_detail_json_spec =
    unique_keys({"struct SpaceDetailJson", space_detail_fields, ArrayForm::Never});
const RecordSpec outside_list_json_spec =
    unique_keys({"struct OutsideListJson", outside_list_fields, ArrayForm::Never});
const RecordSpec listed_items_json_spec{"struct ListedItemsJson", listed_items_fields,
                                        ArrayForm::Never};

}  // namespace detail

// Works on text already in hand. A caller that sends a request hands the spec to send_for_record
// instead, as fetch_space does with the detail spec.
std::expected<SpaceListJson, vault::ReadError> read_space_list_json(std::string_view text) {
    return detail::read_record<SpaceListJson>(text, detail::space_list_json_spec);
}

std::expected<SpaceDetailJson, vault::ReadError> read_space_detail_json(std::string_view text) {
    return detail::read_record<SpaceDetailJson>(text, detail::space_detail_json_spec);
}

std::expected<OutsideListJson, vault::ReadError> read_outside_list_json(std::string_view text) {
    return detail::read_record<OutsideListJson>(text, detail::outside_list_json_spec);
}

std::expected<ListedItemsJson, vault::ReadError> read_listed_items_json(std::string_view text) {
    return detail::read_record<ListedItemsJson>(text, detail::listed_items_json_spec);
}

}  // namespace vorlamen::sync
