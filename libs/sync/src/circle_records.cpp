/*
 * Describes, as constant tables, how the JSON fields of key wraps and circle keys map to struct
 * members, and reads a list of circle keys with them. Each entry binds a JSON name to a member and
 * says whether it is required, so a new field needs both a member and an entry here.
 */
#include "sync/circle_records.h"

#include "api_records.h"
#include "record_reader.h"

namespace vorlamen::sync {
namespace detail {
namespace {

constexpr FieldSpec key_wrap_json_fields[] = {
    field<&KeyWrapJson::key_epoch>("keyEpoch", required),
    field<&KeyWrapJson::grantee_key_epoch>("granteeKeyEpoch", optional),
    field<&KeyWrapJson::wrapped_key>("wrappedKey", required),
    field<&KeyWrapJson::wrapped_by>("wrappedBy", required),
    field<&KeyWrapJson::signature>("signature", required),
};

// The two optional fields are also wrapped in refusing_null, unlike granteeKeyEpoch above: leaving
// them out and sending null are different cases.
constexpr FieldSpec circle_key_json_fields[] = {
    field<&CircleKeyJson::id>("id", required),
    field<&CircleKeyJson::name>("name", required),
    field<&CircleKeyJson::key_epoch>("keyEpoch", required),
    field<&CircleKeyJson::public_key>("publicKey", required),
    field<&CircleKeyJson::public_key_signature>("publicKeySignature", required),
    field<&CircleKeyJson::signed_by>("signedBy", required),
    refusing_null(field<&CircleKeyJson::system>("system", optional)),
    refusing_null(field<&CircleKeyJson::members>("members", optional)),
};

}  // namespace

// A grant is a JSON object: its users never read the array form.
const RecordSpec key_wrap_json_spec{"struct KeyWrapJson", key_wrap_json_fields, ArrayForm::Never};
// Names no array form, so it takes the default of RecordSpec, in contrast to the grant above.
const RecordSpec circle_key_json_spec{"struct CircleKeyJson", circle_key_json_fields};

}  // namespace detail

std::expected<std::vector<CircleKeyJson>, vault::ReadError> read_circle_key_list(
    std::string_view text) {
    return detail::read_list<CircleKeyJson>(text, detail::circle_key_json_spec);
}

}  // namespace vorlamen::sync
