// The strict reading of the JSON export's records from a parsed value tree. The tree comes from
// the stored-JSON parser, which already holds the text rules (UTF-8, no byte-order mark, the
// depth limit over every value, nothing after the top value); this file holds the record rules.
// Texts are moved out of the tree, never copied.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "vault/transfer/json_export.h"

namespace vorlamen::vault {
namespace {

using json_export::CardEntry;
using json_export::Entry;
using json_export::Export;
using json_export::Fido2Credential;
using json_export::Folder;
using json_export::IdentityEntry;
using json_export::LoginEntry;
using json_export::SshKeyEntry;
using json_export::UriEntry;
// The export's own custom field, beside the item model's.
using ExportField = json_export::CustomField;

using Status = std::expected<void, ReadError>;

// Where a value stands: the key and the record holding it, for messages that never quote a value.
struct Where {
    // Both views are borrowed. `read_record` fills them from the key table and `record_name`,
    // which are constants, so they stay valid after the parsed key or value has been moved away.
    std::string_view key;
    std::string_view record;
};

// A `type` of 300 in an entry gives the message "type" of Entry: expected an integer from 0 to
// 255. The last two members of the error stay empty here.
ReadError fault(ReadErrorKind kind, const Where& where, std::string_view expected) {
    std::string message = "\"";
    message.append(where.key).append("\" of ").append(where.record).append(": expected ");
    message.append(expected);
    return ReadError{kind, std::move(message), std::nullopt, std::nullopt};
}

// Null leaves `out` as it stands, so an explicit null ends up the same as a missing key. The
// optional text, flag, list and section readers treat null this way too, but `read_type` refuses
// it.
Status read_text(JsonValue&& value, SecretString& out, const Where& where) {
    if (value.type() == JsonValue::Type::String) {
        out = std::move(value.as_string());
        return {};
    }
    if (value.is_null()) {
        return {};
    }
    return std::unexpected(fault(ReadErrorKind::WrongType, where, "a string or null"));
}

// A string engages the optional even when it is empty, so "" and null stay different here.
// `read_text` has no way to record that difference.
Status read_optional_text(JsonValue&& value, std::optional<SecretString>& out, const Where& where) {
    if (value.type() == JsonValue::Type::String) {
        out = std::move(value.as_string());
        return {};
    }
    if (value.is_null()) {
        return {};
    }
    return std::unexpected(fault(ReadErrorKind::WrongType, where, "a string or null"));
}

// A number that does not fit is told apart from a value of another type: 256 gives OutOfRange,
// while null or the string "1" gives WrongType. When the key is missing this reader is not called
// and the record keeps its default.
Status read_type(JsonValue&& value, std::uint8_t& out, const Where& where) {
    constexpr std::string_view expected = "an integer from 0 to 255";
    if (value.type() == JsonValue::Type::Unsigned) {
        // The range is checked before the cast, which would otherwise wrap: 256 would be stored as
        // 0.
        if (value.as_unsigned() > 255) {
            return std::unexpected(fault(ReadErrorKind::OutOfRange, where, expected));
        }
        out = static_cast<std::uint8_t>(value.as_unsigned());
        return {};
    }
    // Refused whatever its value, so a number in range reads only if the parser holds it as
    // Unsigned.
    if (value.type() == JsonValue::Type::Signed) {
        return std::unexpected(fault(ReadErrorKind::OutOfRange, where, expected));
    }
    return std::unexpected(fault(ReadErrorKind::WrongType, where, expected));
}

// Numbers and strings are not converted: 1 or "true" gives WrongType.
Status read_flag(JsonValue&& value, bool& out, const Where& where) {
    if (value.type() == JsonValue::Type::Boolean) {
        out = value.as_bool();
        return {};
    }
    if (value.is_null()) {
        return {};
    }
    return std::unexpected(fault(ReadErrorKind::WrongType, where, "true, false or null"));
}

// --- records -----------------------------------------------------------------------------------

template <class Record>
constexpr std::string_view record_name = "";
// A record that gets a key table needs a specialization here as well. Without one the primary
// template still compiles, but its empty name leaves a gap in the error messages.
template <>
constexpr std::string_view record_name<Export> = "Export";
template <>
constexpr std::string_view record_name<Entry> = "Entry";
template <>
constexpr std::string_view record_name<ExportField> = "CustomField";
template <>
constexpr std::string_view record_name<LoginEntry> = "LoginEntry";
template <>
constexpr std::string_view record_name<UriEntry> = "UriEntry";
template <>
constexpr std::string_view record_name<Fido2Credential> = "Fido2Credential";
template <>
constexpr std::string_view record_name<CardEntry> = "CardEntry";
template <>
constexpr std::string_view record_name<IdentityEntry> = "IdentityEntry";
template <>
constexpr std::string_view record_name<SshKeyEntry> = "SshKeyEntry";
template <>
constexpr std::string_view record_name<Folder> = "Folder";

// One plain function type per record, whatever the member's own type, lets readers of texts,
// flags, lists and sections sit side by side in one constexpr array.
template <class Record>
using FieldReader = Status (*)(Record&, JsonValue&&, const Where&);

// One row of a key table: the key as spelled in the JSON, matched byte for byte, and the function
// that stores its value into the matching member.
template <class Record>
struct Key {
    std::string_view name;
    FieldReader<Record> read;
};

// A key of `extra` given twice keeps its first place and its last value. Records with more than a
// few such keys are indexed, so that a file of many distinct keys reads in linear time.
class ExtraKeys {
  public:
    // Holds a reference to the record's own list and writes straight into it, so the record must
    // outlive this object. Nothing has to be copied back at the end.
    explicit ExtraKeys(JsonObject& extra) : extra_(extra) {}

    // Adds one unknown member. For a:1, b:2, a:3 the list ends as a:3, b:2, because the second `a`
    // replaces the value in the place of the first.
    void add(JsonMember&& member) {
        if (JsonMember* held = find(member.key.view())) {
            held->value = std::move(member.value);
            return;
        }
        extra_.push_back(std::move(member));
        // A filled index must learn of each new key at once, since `find` stops scanning the list
        // as soon as the index is in use. The view is taken from the element in the list and not
        // from `member`, which has been moved from.
        if (!index_.empty()) {
            index_.emplace(extra_.back().key.view(), extra_.size() - 1);
        } else if (extra_.size() > linear_limit) {
            // Reached when the 17th distinct key has just been added. The loop indexes the whole
            // list, including that new key, and from then on keys are added one at a time by the
            // branch above.
            index_.reserve(extra_.size() * 2);
            for (std::size_t i = 0; i < extra_.size(); ++i) {
                index_.emplace(extra_[i].key.view(), i);
            }
        }
    }

  private:
    static constexpr std::size_t linear_limit = 16;

    // An empty index means the list is still short and is scanned in order. The returned pointer
    // is good only until the next push_back, which may move the elements; `add` uses it at once.
    JsonMember* find(std::string_view key) {
        if (!index_.empty()) {
            // The index stores positions and not pointers, because positions stay right when the
            // vector reallocates.
            const auto found = index_.find(key);
            return found == index_.end() ? nullptr : &extra_[found->second];
        }
        for (JsonMember& held : extra_) {
            if (held.key.view() == key) {
                return &held;
            }
        }
        return nullptr;
    }

    JsonObject& extra_;
    // Views of the keys held in `extra_`: a key's buffer stays put when the list grows.
    std::unordered_map<std::string_view, std::size_t> index_;
};

// Declared ahead because the readers nest: `read_record` calls a reader from the key table, and
// `read_list` and `read_section` call `read_record` again for the objects inside.
template <class Record>
Status read_record(JsonValue&& value, Record& record);

// A list of records: an array of objects, or null for none.
template <class Record>
Status read_list(JsonValue&& value, std::vector<Record>& out, const Where& where) {
    if (value.is_null()) {
        return {};
    }
    // Built once and used by both checks below, so a wrong element is reported under the list's
    // own key, without its position.
    const std::string expected = "an array of " + std::string(record_name<Record>) + " objects";
    if (value.type() != JsonValue::Type::Array) {
        return std::unexpected(fault(ReadErrorKind::WrongType, where, expected));
    }
    JsonArray& elements = value.as_array();
    // The final size is known, so the records do not have to be moved while the list fills.
    out.reserve(elements.size());
    for (JsonValue& element : elements) {
        // A null element fails here too: null stands for an empty list, not for an empty record.
        // The check also meets the precondition of `read_record`, which takes an object for
        // granted.
        if (element.type() != JsonValue::Type::Object) {
            return std::unexpected(fault(ReadErrorKind::WrongType, where, expected));
        }
        // Each record is created in the list first and filled in place. On failure the list keeps
        // the half-read record; the error travels up to `read_json_export`, which drops the whole
        // export.
        if (Status read = read_record(std::move(element), out.emplace_back()); !read) {
            return read;
        }
    }
    return {};
}

// A section: its record as an object, or null for none.
template <class Record>
Status read_section(JsonValue&& value, std::optional<Record>& out, const Where& where) {
    if (value.is_null()) {
        return {};
    }
    if (value.type() != JsonValue::Type::Object) {
        return std::unexpected(fault(ReadErrorKind::WrongType, where,
                                     "a " + std::string(record_name<Record>) + " object or null"));
    }
    // The optional is engaged before reading, so an empty object {} gives a present section with
    // default members, while null leaves the section absent.
    return read_record(std::move(value), out.emplace());
}

// Splits a pointer to member into the record and the member's type, so a table row needs to name
// only the member: &Entry::name gives Entry as the record. The primary is left undefined, so
// another kind of argument does not compile.
template <class T>
struct MemberOf;
template <class R, class M>
struct MemberOf<M R::*> {
    using Record = R;
    using Type = M;
};

// Matches a bare vector only. An optional vector does not count, which is why `read_member` has a
// separate branch for it.
template <class T>
constexpr bool is_vector = false;
template <class T>
constexpr bool is_vector<std::vector<T>> = true;

// The reader of one member, chosen by the member's type.
template <auto member>
Status read_member(typename MemberOf<decltype(member)>::Record& record, JsonValue&& value,
                   const Where& where) {
    using Type = typename MemberOf<decltype(member)>::Type;
    // The member pointer is a template argument, so each member gets its own function and the type
    // is resolved while compiling. The final branch takes what is left to be an optional record; a
    // member of an unsupported type fails to compile there.
    Type& out = record.*member;
    if constexpr (std::is_same_v<Type, SecretString>) {
        return read_text(std::move(value), out, where);
    } else if constexpr (std::is_same_v<Type, std::optional<SecretString>>) {
        return read_optional_text(std::move(value), out, where);
    } else if constexpr (std::is_same_v<Type, std::uint8_t>) {
        return read_type(std::move(value), out, where);
    } else if constexpr (std::is_same_v<Type, bool>) {
        return read_flag(std::move(value), out, where);
    } else if constexpr (std::is_same_v<Type, JsonValue>) {
        // Kept as parsed, with no check of its type; a null is stored as a null value.
        out = std::move(value);
        return {};
    } else if constexpr (is_vector<Type>) {
        return read_list(std::move(value), out, where);
    } else if constexpr (std::is_same_v<Type, std::optional<std::vector<Entry>>>) {
        // Null leaves the list absent, which differs from an empty one.
        if (value.is_null()) {
            return {};
        }
        // The null case is handled before this point because `emplace` engages the optional: []
        // gives a present, empty list.
        return read_list(std::move(value), out.emplace(), where);
    } else {
        return read_section(std::move(value), out, where);
    }
}

// Builds a table row. The record type follows from the member pointer, so rows of different
// records cannot be mixed in one array.
template <auto member>
constexpr Key<typename MemberOf<decltype(member)>::Record> key(std::string_view name) {
    return {name, &read_member<member>};
}

// --- the key tables, in the order of the records' fields ----------------------------------------

constexpr auto keys_for(const ExportField*) {
    // The pointer parameter only selects the overload and is never read; `read_record` passes
    // null. The rows share one type, so the array's type and length are deduced and a new row
    // needs no count to be updated.
    return std::array{
        key<&ExportField::name>("name"),
        key<&ExportField::value>("value"),
        key<&ExportField::type>("type"),
    };
}
constexpr auto keys_for(const UriEntry*) {
    // A key that is not listed here, in this or another nested record, is accepted and dropped by
    // `read_record`, not reported.
    return std::array{
        key<&UriEntry::uri>("uri"),
    };
}
constexpr auto keys_for(const Fido2Credential*) {
    return std::array{
        key<&Fido2Credential::credential_id>("credentialId"),
        key<&Fido2Credential::key_algorithm>("keyAlgorithm"),
        key<&Fido2Credential::key_curve>("keyCurve"),
        key<&Fido2Credential::key_value>("keyValue"),
        key<&Fido2Credential::rp_id>("rpId"),
        key<&Fido2Credential::user_handle>("userHandle"),
        key<&Fido2Credential::user_name>("userName"),
        key<&Fido2Credential::user_display_name>("userDisplayName"),
        key<&Fido2Credential::counter>("counter"),
        key<&Fido2Credential::creation_date>("creationDate"),
    };
}
constexpr auto keys_for(const LoginEntry*) {
    // `uris` and `fido2Credentials` lead to further records, so one call for a login may run
    // `read_record` several levels deep.
    return std::array{
        key<&LoginEntry::uris>("uris"),
        key<&LoginEntry::username>("username"),
        key<&LoginEntry::password>("password"),
        key<&LoginEntry::totp>("totp"),
        key<&LoginEntry::fido2_credentials>("fido2Credentials"),
    };
}
constexpr auto keys_for(const CardEntry*) {
    return std::array{
        key<&CardEntry::cardholder_name>("cardholderName"),
        key<&CardEntry::number>("number"),
        key<&CardEntry::exp_month>("expMonth"),
        key<&CardEntry::exp_year>("expYear"),
        key<&CardEntry::code>("code"),
    };
}
constexpr auto keys_for(const IdentityEntry*) {
    // The longest table, with 17 rows; it stays below the 32 keys that `read_record` can track.
    return std::array{
        key<&IdentityEntry::first_name>("firstName"),
        key<&IdentityEntry::middle_name>("middleName"),
        key<&IdentityEntry::last_name>("lastName"),
        key<&IdentityEntry::address1>("address1"),
        key<&IdentityEntry::address2>("address2"),
        key<&IdentityEntry::address3>("address3"),
        key<&IdentityEntry::city>("city"),
        key<&IdentityEntry::state>("state"),
        key<&IdentityEntry::postal_code>("postalCode"),
        key<&IdentityEntry::country>("country"),
        key<&IdentityEntry::company>("company"),
        key<&IdentityEntry::email>("email"),
        key<&IdentityEntry::phone>("phone"),
        key<&IdentityEntry::ssn>("ssn"),
        key<&IdentityEntry::username>("username"),
        key<&IdentityEntry::passport_number>("passportNumber"),
        key<&IdentityEntry::license_number>("licenseNumber"),
    };
}
constexpr auto keys_for(const SshKeyEntry*) {
    return std::array{
        key<&SshKeyEntry::private_key>("privateKey"),
        key<&SshKeyEntry::public_key>("publicKey"),
        key<&SshKeyEntry::key_fingerprint>("keyFingerprint"),
        key<&SshKeyEntry::fingerprint>("fingerprint"),
    };
}
constexpr auto keys_for(const Folder*) {
    return std::array{
        key<&Folder::id>("id"),
        key<&Folder::name>("name"),
    };
}
constexpr auto keys_for(const Entry*) {
    // `login`, `card`, `identity` and `sshKey` are read independently of `type`. Nothing here
    // checks that the section present fits the type number.
    return std::array{
        key<&Entry::name>("name"),
        key<&Entry::notes>("notes"),
        key<&Entry::type>("type"),
        key<&Entry::favorite>("favorite"),
        key<&Entry::folder_id>("folderId"),
        key<&Entry::creation_date>("creationDate"),
        key<&Entry::revision_date>("revisionDate"),
        key<&Entry::fields>("fields"),
        key<&Entry::login>("login"),
        key<&Entry::card>("card"),
        key<&Entry::identity>("identity"),
        key<&Entry::ssh_key>("sshKey"),
    };
}
constexpr auto keys_for(const Export*) {
    // The top of the nesting: `items` brings in the entries, and through them the sections and
    // their lists.
    return std::array{
        key<&Export::items>("items"),
        key<&Export::folders>("folders"),
        key<&Export::encrypted>("encrypted"),
        key<&Export::password_protected>("passwordProtected"),
    };
}

// Only a record with an `extra` member may be named here, since `read_record` uses that member
// when this is true.
template <class Record>
constexpr bool keeps_extra = std::is_same_v<Record, Export> || std::is_same_v<Record, Entry>;

// Reads one object into `record` by its key table. Keys outside the table go to `extra` in the
// two records that have one and are dropped with their value in the others.
template <class Record>
Status read_record(JsonValue&& value, Record& record) {
    static constexpr auto keys = keys_for(static_cast<const Record*>(nullptr));
    // `seen` has one bit per key, and shifting a 32-bit one by 32 or more is undefined. A longer
    // table needs a wider mask.
    static_assert(keys.size() <= 32);
    std::uint32_t seen = 0;
    std::optional<ExtraKeys> kept;
    // Has to be `if constexpr`, because the other records have no `extra` member to compile
    // against.
    if constexpr (keeps_extra<Record>) {
        kept.emplace(record.extra);
    }
    // The caller must have checked that the value is an object. Members are read in file order, so
    // the first fault in the file is the one reported.
    for (JsonMember& member : value.as_object()) {
        const std::string_view name = member.key.view();
        std::size_t index = 0;
        // Ends with `index` equal to the table's size when no key matches, which is the mark of an
        // unknown key.
        while (index < keys.size() && keys[index].name != name) {
            ++index;
        }
        if (index == keys.size()) {
            if (kept) {
                kept->add(std::move(member));
            }
            continue;
        }
        // Uses the table's spelling and not `name`, which looks into the parsed tree.
        const Where where{keys[index].name, record_name<Record>};
        const std::uint32_t bit = std::uint32_t{1} << index;
        if ((seen & bit) != 0) {
            return std::unexpected(fault(ReadErrorKind::DuplicateField, where, "the key once"));
        }
        // Marked before the value is read and whatever it is, so "name": null followed by "name":
        // "x" is still a duplicate. Unknown keys have no bit and may repeat.
        seen |= bit;
        if (Status read = keys[index].read(record, std::move(member.value), where); !read) {
            return read;
        }
    }
    return {};
}

}  // namespace

// Parses the text into a value tree, then moves its contents into the record. Parser errors are
// passed on unchanged, and a fault in any record gives up the whole export, so a caller never sees
// a partly read one.
std::expected<Export, ReadError> read_json_export(std::string_view text) {
    auto root = parse_json_value(text);
    if (!root) {
        return std::unexpected(std::move(root.error()));
    }
    // `read_record` calls `as_object` without a check of its own. This message is written out
    // because the top value has no key for `fault` to name.
    if (root->type() != JsonValue::Type::Object) {
        return std::unexpected(ReadError{ReadErrorKind::WrongType,
                                         "the export: expected an Export object", std::nullopt,
                                         std::nullopt});
    }
    Export record;
    if (Status read = read_record(std::move(*root), record); !read) {
        return std::unexpected(std::move(read.error()));
    }
    return record;
}

}  // namespace vorlamen::vault
