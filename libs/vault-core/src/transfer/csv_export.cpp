// The CSV export: rows made from each item's own JSON form, then the file measured and written in
// one buffer of exactly its length.

#include "vault/transfer/csv_export.h"

#include <csv.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>

#include "vault/base/bytes.h"
#include "vault/base/unicode.h"
#include "vault/draft/draft_dates.h"
#include "vault/model/display_text.h"
#include "vault/totp/totp.h"

namespace vorlamen::vault {
namespace {

// These values index the cells of a row, and FileBuilder writes the header from export_csv_columns
// by position. The order here must therefore stay that of export_csv_columns, or values would land
// under the wrong heading.
enum Column : std::size_t {
    Type,
    Title,
    Url,
    Username,
    Password,
    Otpauth,
    Notes,
    Favorite,
    Tags,
    Fields,
    Created,
    Updated,
    Archived,
};

constexpr std::int64_t millis_per_day = 86'400'000;

// The view borrows the buffer. make_row keeps the bytes alive until the row has been built from
// them and clears them only then.
std::string_view view_of(const SecretBytes& bytes) noexcept {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// --- compact JSON ------------------------------------------------------------------------------

void append_escaped(SecretString& out, std::string_view text) {
    constexpr std::string_view hex = "0123456789abcdef";
    out.push_back('"');
    // Start of the run not yet copied. Plain bytes are copied a run at a time: for a"b the quote
    // at index 1 first flushes a, then writes its escape, and the flush after the loop adds b.
    // Bytes from 0x80 up count as plain, so UTF-8 passes through as it is.
    std::size_t plain_from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(text.substr(plain_from, i - plain_from));
        plain_from = i + 1;
        switch (c) {
            case '"':
                out.append("\\\"");
                break;
            case '\\':
                out.append("\\\\");
                break;
            case '\b':
                out.append("\\b");
                break;
            case '\t':
                out.append("\\t");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\f':
                out.append("\\f");
                break;
            case '\r':
                out.append("\\r");
                break;
            default: {
                const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                out.append(std::string_view(escape, sizeof escape));
                break;
            }
        }
    }
    out.append(text.substr(plain_from));
    out.push_back('"');
}

// Writes decimal digits straight into the secret text, without a std::string in between.
template <class Integer>
void append_integer(SecretString& out, Integer value) {
    // The longest 64-bit values take 20 characters (a sign and 19 digits, or 20 digits unsigned),
    // so to_chars cannot run out of room and its error code needs no check.
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
}

// --- removal, value to text, flattening ----------------------------------------------------------

// Takes the first member named `key` out of `object`; the last member moves into its place.
std::optional<JsonValue> remove_member(JsonObject& object, std::string_view key) {
    const auto found = std::find_if(object.begin(), object.end(),
                                    [&](const JsonMember& member) { return member.key == key; });
    if (found == object.end()) {
        return std::nullopt;
    }
    // The value has to leave its slot before the last member is moved into that slot.
    JsonValue value = std::move(found->value);
    // When the match is itself the last member there is nothing to fill, and the test avoids
    // moving a member onto itself. Filling the gap changes the order: taking a from a, b, c leaves
    // c, b. That order decides the order of the extra columns, so ItemText::remove_member must
    // reorder in the same way.
    if (found != object.end() - 1) {
        *found = std::move(object.back());
    }
    object.pop_back();
    return value;
}

// Consumes `value`: its texts are moved, not copied.
SecretString value_text(JsonValue&& value) {
    switch (value.type()) {
        case JsonValue::Type::Null:
            return {};
        case JsonValue::Type::String:
            return std::move(value.as_string());
        case JsonValue::Type::Array: {
            JsonArray& elements = value.as_array();
            // Looks at the direct elements only, and before any of them is moved, so that the
            // compact JSON below still sees the value whole. With no object among them each
            // element takes a line; an inner array that does hold an object becomes compact JSON
            // on its own line.
            const bool has_object = std::any_of(
                elements.begin(), elements.end(),
                [](const JsonValue& element) { return element.type() == JsonValue::Type::Object; });
            if (has_object) {
                break;
            }
            SecretString text;
            for (std::size_t i = 0; i < elements.size(); ++i) {
                if (i > 0) {
                    text.push_back('\n');
                }
                // The recursion joins inner arrays by line feeds too, so [["a","b"],"c"] gives the
                // three lines a, b and c. A null element adds no text but keeps its line.
                text.append(value_text(std::move(elements[i])).view());
            }
            return text;
        }
        default:
            break;
    }
    return compact_json_text(value);
}

// A missing member and a null one both give empty text, so the caller sees no difference between
// them.
SecretString removed_text(JsonObject& object, std::string_view key) {
    auto value = remove_member(object, key);
    return value ? value_text(std::move(*value)) : SecretString();
}

// The whole number as a signed 64-bit value. An unsigned number above 9223372036854775807 gives
// nothing, and flatten then writes its digits instead of a date.
std::optional<std::int64_t> integer_of(const JsonValue& value) noexcept {
    if (value.type() == JsonValue::Type::Signed) {
        return value.as_signed();
    }
    if (value.type() == JsonValue::Type::Unsigned &&
        value.as_unsigned() <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(value.as_unsigned());
    }
    return std::nullopt;
}

// Item JSON nests a few levels only, so the recursion is shallow.
void flatten(const std::string& prefix, JsonObject& object, ExportCsvRow& row) {
    for (JsonMember& member : object) {
        // Nested names are joined by underscores: under the prefix "login", an object "a" with a
        // member "b" yields the column "login_a_b". An empty prefix adds no underscore.
        std::string name = prefix.empty() ? std::string(member.key.view())
                                          : prefix + "_" + std::string(member.key.view());
        JsonValue& value = member.value;
        if (value.is_null()) {
            continue;
        }
        if (value.type() == JsonValue::Type::Object) {
            flatten(name, value.as_object(), row);
            continue;
        }
        SecretString text;
        // The ending is tested on the joined name, so a member "at" inside an object "x" counts as
        // "x_at" and is written as a date. A value under such a name that is no whole number falls
        // through to value_text.
        const std::optional<std::int64_t> time =
            name.size() > 2 && name.ends_with("_at") ? integer_of(value) : std::nullopt;
        if (time) {
            const std::string date = export_date_text(*time);
            text = SecretString(date);
        } else {
            text = value_text(std::move(value));
        }
        // Empty texts are dropped here, so a column comes into being only when at least one record
        // has something to put in it.
        if (!text.empty()) {
            row.extra.emplace_back(std::move(name), std::move(text));
        }
    }
}

// Fills the cells that come from the item's typed fields. Type, Url, Username, Password and
// Otpauth stay empty for the caller, and both ways of building a row start from this, so these
// cells cannot differ between them.
ExportCsvRow record_cells(const Item& item) {
    ExportCsvRow row;
    // A card or identity saved without a title goes by what the lists show for it (its issuer,
    // the person's name); a title is kept as it stands.
    row.cells[Title] = is_blank(item.title.view()) ? display_title(item) : item.title;
    row.cells[Notes] = item.notes;
    if (item.favorite) {
        row.cells[Favorite] = SecretString("1");
    }
    for (std::size_t i = 0; i < item.tags.size(); ++i) {
        if (i > 0) {
            row.cells[Tags].push_back(',');
        }
        row.cells[Tags].append(item.tags[i].view());
    }
    // One field a line; a line feed inside a label or value is followed by a space, which marks
    // the next line as the same field's, so that the import can put the value back whole.
    const auto append_folded = [&](std::string_view text) {
        for (const char c : text) {
            row.cells[Fields].push_back(c);
            if (c == '\n') {
                row.cells[Fields].push_back(' ');
            }
        }
    };
    for (std::size_t i = 0; i < item.fields.size(); ++i) {
        if (i > 0) {
            // Pushed directly and not through append_folded, because a line feed with no space
            // after it is what starts a new field. A field "a" with the value "x", line feed, "y"
            // becomes the lines "a: x" and " y", and the next field then starts at the left edge.
            row.cells[Fields].push_back('\n');
        }
        append_folded(item.fields[i].label.view());
        row.cells[Fields].append(": ");
        append_folded(item.fields[i].value.view());
    }
    row.cells[Created] = SecretString(export_date_text(item.created_at));
    row.cells[Updated] = SecretString(export_date_text(item.updated_at));
    if (item.archived_at) {
        row.cells[Archived] = SecretString(export_date_text(*item.archived_at));
    }
    return row;
}

// --- the item's own JSON, read in place ----------------------------------------------------------

// The code point of "\\uXXXX" at `at`, when it is one and outside the surrogates.
std::optional<std::uint32_t> escaped_point(std::size_t at, std::string_view text) noexcept {
    // The caller has already seen the backslash and the u; this checks that all six characters lie
    // inside the text before the four digits are read.
    if (at + 6 > text.size()) {
        return std::nullopt;
    }
    std::uint32_t point = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const char h = text[i];
        const int digit = h >= '0' && h <= '9'   ? h - '0'
                          : h >= 'a' && h <= 'f' ? h - 'a' + 10
                          : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                 : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        point = point * 16 + static_cast<std::uint32_t>(digit);
    }
    // A surrogate is half of a pair and no character by itself. Refusing it makes the in-place
    // reader give up, so the strict reader decides about the text.
    if (point >= 0xD800 && point <= 0xDFFF) {
        return std::nullopt;
    }
    return point;
}

// A value inside the item's JSON text. Texts stay where they are until a cell takes them, so
// reading an item allocates nothing per value. Children are linked through `next`.
struct TextNode {
    enum class Kind : std::uint8_t { Null, True, False, Integer, String, Array, Object };
    // Marks the end of a child list. read() refuses texts of this length or longer, and a value
    // takes at least one byte, so no offset or node index can be mistaken for it.
    static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

    Kind kind = Kind::Null;
    bool escaped = false;        // a string holding escapes
    bool key_escaped = false;    // a member's key holding escapes
    bool has_object = false;     // an array with an object among its elements
    std::uint32_t from = 0;      // raw text of a scalar (a string's between its quotes)
    std::uint32_t size = 0;      // a container's: how many children it has
    std::uint32_t key_from = 0;  // a member's raw key, between its quotes
    std::uint32_t key_size = 0;
    std::uint32_t first = none;  // a container's first child
    std::uint32_t next = none;   // the next element or member of the same container
};

// Reads the JSON text an item writes of itself, the common case only: UTF-8 strings with the short
// escapes and \u escapes outside the surrogates, integers, true, false, null, arrays and objects
// no deeper than 64 levels, without white space. Anything else (invalid UTF-8, surrogate escapes,
// fractions, exponents, "-0", deeper nesting, or text that is not such JSON at all) gives false,
// and the caller reads the text with the strict reader, which gives the same value for every text
// this one reads.
class InPlaceJsonReader {
  public:
    // Both arguments are borrowed. The node list is the caller's so that its capacity can serve
    // the next text, and the reader refills it from empty.
    InPlaceJsonReader(std::string_view text, std::vector<TextNode>& nodes) noexcept
        : text_(text), nodes_(nodes) {}

    // The root is node 0.
    bool read() {
        nodes_.clear();
        // The length test comes first because offsets are kept in 32 bits. The last test refuses
        // anything after the root value. at_ is not set back to zero, so one reader serves one
        // read().
        return text_.size() < TextNode::none && read_value(0) && at_ == text_.size();
    }

  private:
    // The root container is opened at depth 0 and its content read at depth 1, so 64 containers
    // inside each other pass and the 65th fails. The recursion of the reader, and of ItemText over
    // its nodes, stays within this bound.
    static constexpr int max_depth = 64;

    bool take(char c) noexcept {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool take_word(std::string_view word) noexcept {
        if (text_.substr(at_, word.size()) == word) {
            at_ += word.size();
            return true;
        }
        return false;
    }
    std::uint32_t add(TextNode::Kind kind) {
        // Growing the vector can move the nodes, so callers hold the returned index and look the
        // node up again after reading anything that may add more. A reference kept across
        // read_value would dangle.
        nodes_.push_back(TextNode{});
        nodes_.back().kind = kind;
        return static_cast<std::uint32_t>(nodes_.size() - 1);
    }

    bool read_value(int depth) {
        if (at_ >= text_.size()) {
            return false;
        }
        switch (text_[at_]) {
            case '"': {
                const std::uint32_t node = add(TextNode::Kind::String);
                std::uint32_t from = 0;
                std::uint32_t size = 0;
                bool escaped = false;
                if (!read_string(from, size, escaped)) {
                    return false;
                }
                nodes_[node].from = from;
                nodes_[node].size = size;
                nodes_[node].escaped = escaped;
                return true;
            }
            case '{':
                return depth < max_depth && read_object(depth + 1);
            case '[':
                return depth < max_depth && read_array(depth + 1);
            case 't':
                // The node is added before the word is checked. That is harmless on failure, since
                // false abandons the whole text and the next read() clears the list.
                add(TextNode::Kind::True);
                return take_word("true");
            case 'f':
                add(TextNode::Kind::False);
                return take_word("false");
            case 'n':
                add(TextNode::Kind::Null);
                return take_word("null");
            default:
                // Whatever starts no other value ends up here, and read_integer refuses it for
                // want of digits.
                return read_integer();
        }
    }

    bool read_integer() {
        const std::size_t from = at_;
        const bool negative = take('-');
        const std::size_t digits_from = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            ++at_;
        }
        const std::string_view digits = text_.substr(digits_from, at_ - digits_from);
        // The raw digits are later copied into cells as they stand, so only the plain decimal form
        // may pass: 0 is fine, 007 is not.
        if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) {
            return false;
        }
        if (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E')) {
            return false;
        }
        std::uint64_t magnitude = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
        // Digits beyond the unsigned 64-bit range, from 18446744073709551616 on, fail here and
        // leave the number to the strict reader.
        if (error != std::errc() || end != digits.data() + digits.size()) {
            return false;
        }
        // The limit is 2^63, one more than the largest signed value, since the signed range
        // reaches one further below zero: -9223372036854775808 passes and -9223372036854775809
        // does not.
        const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
        if (negative && (magnitude == 0 || magnitude > limit)) {
            return false;
        }
        const std::uint32_t node = add(TextNode::Kind::Integer);
        nodes_[node].from = static_cast<std::uint32_t>(from);
        nodes_[node].size = static_cast<std::uint32_t>(at_ - from);
        return true;
    }

    // Checks the string at `at_` (its opening quote) and gives its raw text between the quotes.
    bool read_string(std::uint32_t& from, std::uint32_t& size, bool& escaped) {
        // The opening quote is skipped without a look, so the caller must have seen it. On success
        // at_ stands just past the closing quote; on failure it stays wherever the fault was
        // found.
        ++at_;  // the opening quote
        from = static_cast<std::uint32_t>(at_);
        escaped = false;
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                size = static_cast<std::uint32_t>(at_ - from);
                ++at_;
                return true;
            }
            // Raw control characters are not allowed in JSON strings. append_compact_string relies
            // on this when it copies an unescaped string without looking at it.
            if (c < 0x20) {
                return false;
            }
            if (c >= 0x80) {
                const CodePoint point = code_point_at(text_, at_);
                // Length tells the two cases apart: a genuine U+FFFD takes three bytes in UTF-8
                // and passes, while the same value with a length of 1 reports a byte that does not
                // decode.
                if (point.value == 0xFFFD && point.length == 1) {
                    return false;  // not UTF-8
                }
                at_ += point.length;
                continue;
            }
            if (c != '\\') {
                ++at_;
                continue;
            }
            escaped = true;
            if (at_ + 1 >= text_.size()) {
                return false;
            }
            switch (text_[at_ + 1]) {
                case '"':
                case '\\':
                case '/':
                case 'b':
                case 'f':
                case 'n':
                case 'r':
                case 't':
                    at_ += 2;
                    break;
                case 'u':
                    // Checked here so that append_unescaped can later use the result without a
                    // test.
                    if (!escaped_point(at_, text_)) {
                        return false;
                    }
                    at_ += 6;
                    break;
                default:
                    return false;
            }
        }
        return false;
    }

    bool read_array(int depth) {
        ++at_;  // '['
        // The container's node goes in before its children, which is what makes the root node 0
        // and lets each child's index be known ahead of reading it.
        const std::uint32_t array = add(TextNode::Kind::Array);
        if (take(']')) {
            return true;
        }
        std::uint32_t last = TextNode::none;
        for (;;) {
            // read_value adds the value's own node before those of its children, so the list's
            // present size is the index the element will get.
            const auto element = static_cast<std::uint32_t>(nodes_.size());
            if (!read_value(depth)) {
                return false;
            }
            // Linked only after the element has been read: its node does not exist before that.
            link(array, last, element);
            if (nodes_[element].kind == TextNode::Kind::Object) {
                nodes_[array].has_object = true;
            }
            if (take(']')) {
                return true;
            }
            if (!take(',')) {
                return false;
            }
        }
    }

    bool read_object(int depth) {
        ++at_;  // '{'
        const std::uint32_t object = add(TextNode::Kind::Object);
        if (take('}')) {
            return true;
        }
        std::uint32_t last = TextNode::none;
        for (;;) {
            // read_string skips one byte on trust, so the quote is checked first. This is also
            // where a trailing comma, as in {"a":1,}, is refused.
            if (at_ >= text_.size() || text_[at_] != '"') {
                return false;
            }
            // The key is held in locals because the node it belongs to is the value's, and that
            // one is added only after the colon.
            std::uint32_t key_from = 0;
            std::uint32_t key_size = 0;
            bool key_escaped = false;
            if (!read_string(key_from, key_size, key_escaped) || !take(':')) {
                return false;
            }
            const auto member = static_cast<std::uint32_t>(nodes_.size());
            if (!read_value(depth)) {
                return false;
            }
            nodes_[member].key_from = key_from;
            nodes_[member].key_size = key_size;
            nodes_[member].key_escaped = key_escaped;
            link(object, last, member);
            if (take('}')) {
                return true;
            }
            if (!take(',')) {
                return false;
            }
        }
    }

    // Appends `child` to the container's list. `last` belongs to the calling loop and names the
    // list's tail, so adding needs no walk from the first child; `none` means that the list is
    // still empty.
    void link(std::uint32_t container, std::uint32_t& last, std::uint32_t child) noexcept {
        if (last == TextNode::none) {
            nodes_[container].first = child;
        } else {
            nodes_[last].next = child;
        }
        last = child;
        ++nodes_[container].size;
    }

    std::string_view text_;
    std::vector<TextNode>& nodes_;
    std::size_t at_ = 0;
};

// Appends the text of a string the reader has checked, escapes undone.
void append_unescaped(SecretString& out, std::string_view raw) {
    // Works like append_escaped in reverse, copying plain runs whole and starting a new run after
    // each escape. It needs text that read_string has accepted: the byte after a backslash is read
    // without a bounds check.
    std::size_t plain_from = 0;
    std::size_t at = 0;
    while (at < raw.size()) {
        if (raw[at] != '\\') {
            ++at;
            continue;
        }
        out.append(raw.substr(plain_from, at - plain_from));
        const char kind = raw[at + 1];
        if (kind == 'u') {
            // The reader has already refused bad digits and surrogates, so the optional holds a
            // value.
            const std::uint32_t point = *escaped_point(at, raw);
            // Encodes the code point as UTF-8. 0xE9 takes the second branch and gives C3 A9;
            // 0x20AC takes the third and gives E2 82 AC. Four hex digits end at 0xFFFF, so no
            // four-byte form is needed.
            if (point < 0x80) {
                out.push_back(static_cast<char>(point));
            } else if (point < 0x800) {
                out.push_back(static_cast<char>(0xC0 | (point >> 6)));
                out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
            } else {
                out.push_back(static_cast<char>(0xE0 | (point >> 12)));
                out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
            }
            at += 6;
        } else {
            const char unescaped = kind == 'b'   ? '\b'
                                   : kind == 'f' ? '\f'
                                   : kind == 'n' ? '\n'
                                   : kind == 'r' ? '\r'
                                   : kind == 't' ? '\t'
                                                 : kind;  // " \ /
            out.push_back(unescaped);
            at += 2;
        }
        plain_from = at;
    }
    out.append(raw.substr(plain_from));
}

// One item's JSON text read in place, with the row's steps over it.
class ItemText {
  public:
    // Only references are kept: the text and the nodes must outlive this object, and the nodes
    // must be those read from this very text.
    ItemText(std::string_view text, const std::vector<TextNode>& nodes) noexcept
        : text_(text), nodes_(nodes) {}

    const TextNode& node(std::uint32_t at) const noexcept { return nodes_[at]; }

    // The members of an object, in document order.
    std::vector<std::uint32_t> members(std::uint32_t object) const {
        // The indices go into a list of their own, so that remove_member can drop and reorder
        // entries while the nodes stay as read.
        std::vector<std::uint32_t> out;
        out.reserve(nodes_[object].size);
        for (std::uint32_t at = nodes_[object].first; at != TextNode::none; at = nodes_[at].next) {
            out.push_back(at);
        }
        return out;
    }

    // The key of member `at`; `scratch` holds it when it has escapes.
    std::string_view key(std::uint32_t at, SecretString& scratch) const {
        // The result points into the JSON text or into `scratch`, so it holds only until `scratch`
        // is next changed.
        const TextNode& member = nodes_[at];
        const std::string_view raw = text_.substr(member.key_from, member.key_size);
        if (!member.key_escaped) {
            return raw;
        }
        scratch.clear();
        append_unescaped(scratch, raw);
        return scratch.view();
    }

    // Takes the first member named `key` out of `members`; the last member moves into its place.
    std::optional<std::uint32_t> remove_member(std::vector<std::uint32_t>& members,
                                               std::string_view key) const {
        SecretString scratch;
        const auto found = std::find_if(members.begin(), members.end(), [&](std::uint32_t at) {
            return this->key(at, scratch) == key;
        });
        if (found == members.end()) {
            return std::nullopt;
        }
        // Takes the index out before the slot is overwritten. The last entry fills the gap just as
        // in the JsonObject version, which keeps the extra columns in the same order whichever
        // reader handled the item.
        const std::uint32_t value = *found;
        *found = members.back();
        members.pop_back();
        return value;
    }

    SecretString string_text(std::uint32_t at) const {
        const TextNode& string = nodes_[at];
        const std::string_view raw = text_.substr(string.from, string.size);
        if (!string.escaped) {
            return SecretString(raw);
        }
        SecretString out;
        // Undoing escapes makes text shorter, from two bytes to one or from six to at most three,
        // so the raw length is enough room.
        out.reserve(raw.size());
        append_unescaped(out, raw);
        return out;
    }

    // A cell's text of a value: a string as it stands, an array of no objects one element a line,
    // null nothing, anything else its compact JSON.
    void append_value_text(SecretString& out, std::uint32_t at) const {
        const TextNode& value = nodes_[at];
        switch (value.kind) {
            case TextNode::Kind::Null:
                return;
            case TextNode::Kind::String:
                // Needs no look at `escaped`: without a backslash the whole text is copied as one
                // run.
                append_unescaped(out, text_.substr(value.from, value.size));
                return;
            case TextNode::Kind::Array:
                if (!value.has_object) {
                    for (std::uint32_t element = value.first; element != TextNode::none;
                         element = nodes_[element].next) {
                        if (element != value.first) {
                            out.push_back('\n');
                        }
                        append_value_text(out, element);
                    }
                    return;
                }
                break;
            default:
                break;
        }
        // Reached by true, false, integers, objects and arrays with an object among their
        // elements.
        append_compact(out, at);
    }

    SecretString value_text(std::uint32_t at) const {
        SecretString out;
        append_value_text(out, at);
        return out;
    }

    SecretString removed_text(std::vector<std::uint32_t>& members, std::string_view key) const {
        const auto value = remove_member(members, key);
        return value ? value_text(*value) : SecretString();
    }

    // Item JSON nests a few levels only, so the recursion is shallow.
    void flatten(const std::string& prefix, std::uint32_t at, ExportCsvRow& row) const {
        // A fresh scratch for each call. The key may point into it, and it is copied into `name`
        // before the recursion begins.
        SecretString scratch;
        const std::string_view key = this->key(at, scratch);
        std::string name;
        if (prefix.empty()) {
            name = key;
        } else {
            name.reserve(prefix.size() + 1 + key.size());
            name.append(prefix).append("_").append(key);
        }
        const TextNode& value = nodes_[at];
        if (value.kind == TextNode::Kind::Null) {
            return;
        }
        if (value.kind == TextNode::Kind::Object) {
            for (std::uint32_t member = value.first; member != TextNode::none;
                 member = nodes_[member].next) {
                flatten(name, member, row);
            }
            return;
        }
        SecretString text;
        std::int64_t time = 0;
        // The same rule as in the JsonObject flatten, and the two must stay alike, or a cell would
        // depend on which reader took the item. Integers outside the signed range fail integer_of
        // and are written as digits.
        if (value.kind == TextNode::Kind::Integer && name.size() > 2 && name.ends_with("_at") &&
            integer_of(value, time)) {
            text = SecretString(export_date_text(time));
        } else {
            append_value_text(text, at);
        }
        if (!text.empty()) {
            row.extra.emplace_back(std::move(name), std::move(text));
        }
    }

  private:
    // An integer that fits the signed 64-bit range.
    bool integer_of(const TextNode& value, std::int64_t& out) const noexcept {
        const std::string_view digits = text_.substr(value.from, value.size);
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), out);
        return error == std::errc() && end == digits.data() + digits.size();
    }

    void append_compact_string(SecretString& out, std::string_view raw, bool escaped) const {
        if (!escaped) {
            // Unescaped, a checked string holds no quote, backslash or control character.
            out.push_back('"');
            out.append(raw);
            out.push_back('"');
            return;
        }
        SecretString text;
        append_unescaped(text, raw);
        append_escaped(out, text.view());
    }

    // As compact_json_text writes the value the strict reader makes of the same text.
    void append_compact(SecretString& out, std::uint32_t at) const {
        const TextNode& value = nodes_[at];
        switch (value.kind) {
            case TextNode::Kind::Null:
                out.append("null");
                return;
            case TextNode::Kind::True:
                out.append("true");
                return;
            case TextNode::Kind::False:
                out.append("false");
                return;
            case TextNode::Kind::Integer:
                // Copied raw, which is right because read_integer accepts no other spelling of a
                // number than the plain decimal one.
                out.append(text_.substr(value.from, value.size));
                return;
            case TextNode::Kind::String:
                append_compact_string(out, text_.substr(value.from, value.size), value.escaped);
                return;
            case TextNode::Kind::Array:
            case TextNode::Kind::Object: {
                const bool object = value.kind == TextNode::Kind::Object;
                out.push_back(object ? '{' : '[');
                for (std::uint32_t child = value.first; child != TextNode::none;
                     child = nodes_[child].next) {
                    if (child != value.first) {
                        out.push_back(',');
                    }
                    if (object) {
                        const TextNode& member = nodes_[child];
                        // The key sits on the child's own node, so it is written here, before the
                        // call that writes the value.
                        append_compact_string(out, text_.substr(member.key_from, member.key_size),
                                              member.key_escaped);
                        out.push_back(':');
                    }
                    append_compact(out, child);
                }
                out.push_back(object ? '}' : ']');
                return;
            }
        }
    }

    std::string_view text_;
    const std::vector<TextNode>& nodes_;
};

// Top-level members that must not turn into extra columns. Apart from the id, which gets no cell,
// record_cells or the content's own steps deal with them; what remains in the object after their
// removal is flattened under its own name.
constexpr std::array<std::string_view, 10> record_keys{
    "id",       "title",  "content",    "notes",      "tags",
    "favorite", "fields", "created_at", "updated_at", "archived_at"};

void add_otpauth(const Item& item, ExportCsvRow& row) {
    if (const Login* content_login = item.content.login(); content_login && content_login->totp) {
        // The label is the item's own title, even where record_cells has put the display title
        // into the Title cell.
        row.cells[Otpauth] = otpauth_uri(*content_login->totp, item.title.view());
    }
}

// The row from the item's JSON read in place; nothing when the text is not of the common case.
std::optional<std::expected<ExportCsvRow, VaultError>> row_in_place(const Item& item,
                                                                    std::string_view json) {
    // Offsets only, no text: kept from item to item so that reading one allocates nothing.
    thread_local std::vector<TextNode> nodes;
    // Three outcomes leave this function: nothing sends the caller to the strict reader, an error
    // ends the matter, and a row is final. Only a text the reader could not take gives nothing.
    if (!InPlaceJsonReader(json, nodes).read()) {
        return std::nullopt;
    }
    const ItemText text(json, nodes);
    // The text was read in full here, so the strict reader would come to the same value; the error
    // is given without asking it.
    if (text.node(0).kind != TextNode::Kind::Object) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    std::vector<std::uint32_t> object = text.members(0);
    const auto content = text.remove_member(object, "content");
    if (!content || text.node(*content).kind != TextNode::Kind::Object) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    std::vector<std::uint32_t> held = text.members(*content);
    ExportCsvRow row = record_cells(item);
    // Removed even when it is not a string. The Type cell is then empty, and the content's members
    // are flattened without a prefix.
    if (auto kind = text.remove_member(held, "kind");
        kind && text.node(*kind).kind == TextNode::Kind::String) {
        row.cells[Type] = text.string_text(*kind);
    }
    // Compares the cell just filled, so it has to come after the kind is taken.
    const bool login = row.cells[Type] == std::string_view("login");
    if (login) {
        // Only a login has cells of its own for these. In other kinds a member stays in `held` and
        // becomes a prefixed column: "username" in a content of kind "x" would be written under
        // "x_username".
        row.cells[Url] = text.removed_text(held, "urls");
        row.cells[Username] = text.removed_text(held, "username");
        row.cells[Password] = text.removed_text(held, "password");
        // Taken out so that flatten does not write them as columns. The totp member reaches the
        // row as the Otpauth cell instead.
        for (const std::string_view key : {"totp", "passkeys"}) {
            (void)text.remove_member(held, key);
        }
    }
    add_otpauth(item, row);
    for (const std::string_view key : record_keys) {
        (void)text.remove_member(object, key);
    }
    // A cell a member, more only when one nests.
    row.extra.reserve(held.size() + object.size());
    const std::string type(row.cells[Type].view());
    // The content comes before the rest of the item. Where both yield the same column name,
    // FileBuilder keeps the earlier cell, which is then the content's.
    for (const std::uint32_t member : held) {
        text.flatten(type, member, row);
    }
    for (const std::uint32_t member : object) {
        text.flatten(std::string(), member, row);
    }
    return row;
}

// The row from the strict reader's value of the item's JSON.
std::expected<ExportCsvRow, VaultError> row_of_value(const Item& item, std::string_view json) {
    // Follows row_in_place step for step. The removals must run in the same order on each object,
    // since every removal reorders what is left and so the extra cells.
    auto parsed = parse_json_value(json);
    if (!parsed || parsed->type() != JsonValue::Type::Object) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    JsonObject& object = parsed->as_object();
    auto content = remove_member(object, "content");
    if (!content || content->type() != JsonValue::Type::Object) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    JsonObject& held = content->as_object();
    ExportCsvRow row = record_cells(item);
    // The value was moved out of `held` by the removal, so its text can be moved on into the cell.
    if (auto kind = remove_member(held, "kind"); kind && kind->type() == JsonValue::Type::String) {
        row.cells[Type] = std::move(kind->as_string());
    }
    const bool login = row.cells[Type] == std::string_view("login");
    if (login) {
        row.cells[Url] = removed_text(held, "urls");
        row.cells[Username] = removed_text(held, "username");
        row.cells[Password] = removed_text(held, "password");
        for (const std::string_view key : {"totp", "passkeys"}) {
            (void)remove_member(held, key);
        }
    }
    add_otpauth(item, row);
    flatten(std::string(row.cells[Type].view()), held, row);
    for (const std::string_view key : record_keys) {
        (void)remove_member(object, key);
    }
    flatten(std::string(), object, row);
    return row;
}

std::expected<ExportCsvRow, VaultError> make_row(const Item& item) {
    auto json = item.to_json();
    if (!json) {
        return std::unexpected(json.error());
    }
    // Tries the reader that makes no value tree first. The strict one runs only when that gave
    // nothing, not when it gave an error.
    auto row = row_in_place(item, view_of(*json));
    if (!row) {
        row = row_of_value(item, view_of(*json));
    }
    // Only after the row is complete, since both readers work on views of these bytes. The row
    // holds its own copies by now.
    json->clear();
    return std::move(*row);
}

// --- the file ------------------------------------------------------------------------------------

bool is_formula_trigger(char c) noexcept {
    // A spreadsheet may take a cell that starts with one of these for a formula. Ordinary values
    // are caught as well: -5 is written as '-5.
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// Any leading apostrophes, then a character that starts a formula.
bool needs_guard(std::string_view text) noexcept {
    // Leading apostrophes are looked through so that two values cannot be written alike: =1
    // becomes '=1, and a value that already reads '=1 becomes ''=1. A text of apostrophes alone,
    // or an empty one, needs no guard.
    const std::size_t first = text.find_first_not_of('\'');
    return first != std::string_view::npos && is_formula_trigger(text[first]);
}

// One pass over the text: a set's find_first_of searches the set once per character.
bool needs_quotes(std::string_view text) noexcept {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
}

// Appends `text` quoted as the dialect wants: in quotes, inner quotes doubled.
void append_quoted(SecretString& out, std::string_view text) {
    // With no buffer csv_write only counts, and the second call fills exactly that room. For a"b
    // the count is 6: two outer quotes, two letters and the doubled inner quote.
    const std::size_t quoted = csv_write(nullptr, 0, text.data(), text.size());
    const std::size_t at = out.size();
    out.resize(at + quoted);
    csv_write(out.data() + at, quoted, text.data(), text.size());
}

// Appends `text` as one field: the guard's apostrophe first when it needs one, the whole quoted
// when it holds a separator, a quote or a line break.
void append_field(SecretString& out, std::string_view text, bool guarded) {
    const bool guard = guarded && needs_guard(text);
    if (!needs_quotes(text)) {
        if (guard) {
            out.push_back('\'');
        }
        out.append(text);
        return;
    }
    if (!guard) {
        append_quoted(out, text);
        return;
    }
    // The apostrophe has to go inside the quotes, so it is put before the text first and the whole
    // is quoted after: =a,b is written as "'=a,b".
    SecretString with_guard;
    with_guard.reserve(text.size() + 1);
    with_guard.push_back('\'');
    with_guard.append(text);
    append_quoted(out, with_guard.view());
}

// A row's extra cell, written, in the body.
struct ExtraCell {
    // Counted among the extra columns alone, so 0 is the first one after the fixed columns.
    std::size_t column;
    // An offset and not a view, because the body may move in memory as later records are added.
    std::size_t from;
    std::size_t size;
};

// A record's fixed cells, written, in the body, and its extra cells.
struct RecordPlace {
    std::size_t from;
    std::size_t size;
    // A range in extras_, the end not included; equal ends mean a record without extra cells.
    std::size_t extras_from;
    std::size_t extras_to;
};

// Every record written once as it comes, its row freed at once; the extra columns are known only
// at the end, so the file is put together from the pieces in a buffer of exactly its length.
class FileBuilder {
  public:
    // First guesses of the room needed, four extra cells and 256 bytes a record. The containers
    // grow past them when a record needs more.
    explicit FileBuilder(std::size_t records) {
        places_.reserve(records);
        extras_.reserve(records * 4);
        body_.reserve(records * 256);
    }

    void add(const ExportCsvRow& row) {
        RecordPlace place{body_.size(), 0, extras_.size(), 0};
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            if (i > 0) {
                body_.push_back(',');
            }
            append_field(body_, row.cells[i].view(), true);
        }
        // Taken before the extra cells are written into the same body, so that the place covers
        // the fixed cells and the commas between them and nothing else.
        place.size = body_.size() - place.from;
        for (const auto& [name, text] : row.extra) {
            const std::size_t column = column_of(name);
            // Searches only this row's cells, which start at extras_from. Two members can share a
            // name: a member "b" in a content of kind "a" and a top-level "a_b" both give "a_b".
            const bool taken = std::any_of(
                extras_.begin() + static_cast<std::ptrdiff_t>(place.extras_from), extras_.end(),
                [&](const ExtraCell& cell) { return cell.column == column; });
            if (taken) {
                continue;  // the row's first cell of a name is the one written
            }
            const std::size_t from = body_.size();
            append_field(body_, text.view(), true);
            extras_.push_back({column, from, body_.size() - from});
        }
        place.extras_to = extras_.size();
        places_.push_back(place);
    }

    SecretBytes file() const {
        SecretString header;
        for (std::size_t i = 0; i < export_csv_columns.size(); ++i) {
            if (i > 0) {
                header.push_back(',');
            }
            // Column names go in without the guard, so a heading is quoted where needed but
            // otherwise stands as it is.
            append_field(header, export_csv_columns[i], false);
        }
        for (const std::string& name : names_) {
            header.push_back(',');
            append_field(header, name, false);
        }
        header.push_back('\n');
        const std::size_t columns = names_.size();
        std::size_t length = header.size();
        for (const RecordPlace& place : places_) {
            // The fixed cells, one comma for each extra column and the line feed. With 20 bytes of
            // fixed cells, two extra columns and one extra cell of 5 bytes, a record takes 20 + 2
            // + 1 + 5 = 28 bytes.
            length += place.size + columns + 1;
        }
        for (const ExtraCell& cell : extras_) {
            length += cell.size;
        }
        // The loops below write through a bare pointer with no check against the end, so each byte
        // they put out must have been counted above. A change to one side needs the same change on
        // the other.
        SecretBytes file(length);
        std::uint8_t* out = file.data();
        const auto put = [&](std::string_view text) {
            // An empty view may hold a null pointer, which memcpy does not allow even for a length
            // of zero.
            if (!text.empty()) {
                std::memcpy(out, text.data(), text.size());
                out += text.size();
            }
        };
        put(header.view());
        const std::string_view body = body_.view();
        // One slot for each extra column, shared by all records. Cells are stored in the order the
        // row gave them; the slots bring them into column order.
        std::vector<const ExtraCell*> cells(columns, nullptr);
        for (const RecordPlace& place : places_) {
            put(body.substr(place.from, place.size));
            for (std::size_t e = place.extras_from; e < place.extras_to; ++e) {
                cells[extras_[e].column] = &extras_[e];
            }
            // The comma is written for empty slots too, which gives every record as many fields as
            // the header.
            for (const ExtraCell*& cell : cells) {
                *out++ = ',';
                if (cell != nullptr) {
                    put(body.substr(cell->from, cell->size));
                    // Emptied for the next record, which would otherwise repeat this one's cell in
                    // any column it lacks.
                    cell = nullptr;
                }
            }
            *out++ = '\n';
        }
        return file;
    }

  private:
    std::size_t column_of(const std::string& name) {
        // A new name gets the present count as its number and is then pushed at just that
        // position, so names_[n] is the name of column n. Columns thus appear in the order in
        // which their names are first met.
        const auto [found, added] = columns_.emplace(name, names_.size());
        if (added) {
            names_.push_back(name);
        }
        return found->second;
    }

    SecretString body_;
    std::vector<RecordPlace> places_;
    std::vector<ExtraCell> extras_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::size_t> columns_;
};

}  // namespace

std::expected<std::optional<ExportCsvRow>, VaultError> ExportCsvRows::next() {
    // Skips first, so that items left out at the very end lead to the plain end of the rows and
    // not to an empty one.
    while (next_ < items_.size() && left_out_of_csv(items_[next_])) {
        ++next_;
    }
    // An empty optional is the end, and further calls repeat it. After an error it is also all
    // that follows, so no row can come after a gap.
    if (failed_ || next_ == items_.size()) {
        return std::nullopt;
    }
    auto row = make_row(items_[next_]);
    if (!row) {
        failed_ = true;
        return std::unexpected(row.error());
    }
    // Reached only for a row that was made; after a failure the position stays at the item that
    // caused it.
    ++next_;
    return std::move(*row);
}

bool left_out_of_csv(const Item& item) noexcept {
    // An account item gets no row at all, and next() passes over it without reporting it.
    return item.content.kind() == ContentKind::Account;
}

std::string export_date_text(std::int64_t millis) {
    // The remainder is taken towards the earlier second; the day is format_day's, which floors
    // the same way, so no step leaves the 64-bit range.
    std::int64_t rest = millis % millis_per_day;
    // The remainder of a negative time is negative in C++. For -1 it is -1, which becomes 86399999
    // and so 23:59:59 of the day before.
    if (rest < 0) {
        rest += millis_per_day;
    }
    const std::int64_t seconds = rest / 1000;
    // Writes exactly two digits, so the value must lie within 0 to 99; the calls below stay within
    // 0 to 59.
    const auto two = [](std::int64_t value, char* out) {
        out[0] = static_cast<char>('0' + value / 10);
        out[1] = static_cast<char>('0' + value % 10);
    };
    // A pattern whose digits are overwritten in place, at offsets 1, 4 and 7. With 3661 seconds
    // into the day it becomes T01:01:01Z. Parts of a second were dropped by the division above.
    char time[] = "T00:00:00Z";
    two(seconds / 3600, time + 1);
    two(seconds / 60 % 60, time + 4);
    two(seconds % 60, time + 7);
    return format_day(millis, DateStyle::YearFirst) + time;
}

SecretString compact_json_text(const JsonValue& root) {
    SecretString out;
    struct Frame {
        const JsonValue* value;
        std::size_t next;
    };
    // A stack of its own takes the place of recursion, so deep nesting costs heap memory and not
    // call stack. The frames point into `root`, which must stay unchanged meanwhile.
    std::vector<Frame> open;
    // Writes a scalar whole, or opens a container and leaves it on the stack.
    const auto start = [&](const JsonValue& value) {
        switch (value.type()) {
            case JsonValue::Type::Null:
                out.append("null");
                break;
            case JsonValue::Type::Boolean:
                out.append(value.as_bool() ? "true" : "false");
                break;
            case JsonValue::Type::Unsigned:
                append_integer(out, value.as_unsigned());
                break;
            case JsonValue::Type::Signed:
                append_integer(out, value.as_signed());
                break;
            case JsonValue::Type::Float:
                // The JSON library picks the number's text; a value that is not finite comes out
                // as null.
                out.append(nlohmann::json(value.as_float()).dump());
                break;
            case JsonValue::Type::String:
                append_escaped(out, value.as_string().view());
                break;
            case JsonValue::Type::Array:
                out.push_back('[');
                open.push_back({&value, 0});
                break;
            case JsonValue::Type::Object:
                out.push_back('{');
                open.push_back({&value, 0});
                break;
        }
    };
    start(root);
    while (!open.empty()) {
        const JsonValue& container = *open.back().value;
        // The index is copied and the frame advanced before start() runs, because start() may push
        // a frame and move the others. For [1,2] the loop sees the indices 0, 1 and 2, and the
        // last one closes the array.
        const std::size_t index = open.back().next++;
        if (container.type() == JsonValue::Type::Array) {
            const JsonArray& elements = container.as_array();
            // Tested before the comma, so an empty array is closed at once as [].
            if (index == elements.size()) {
                out.push_back(']');
                open.pop_back();
                continue;
            }
            if (index > 0) {
                out.push_back(',');
            }
            start(elements[index]);
            continue;
        }
        const JsonObject& members = container.as_object();
        if (index == members.size()) {
            out.push_back('}');
            open.pop_back();
            continue;
        }
        if (index > 0) {
            out.push_back(',');
        }
        append_escaped(out, members[index].key.view());
        out.push_back(':');
        start(members[index].value);
    }
    return out;
}

std::expected<SecretBytes, VaultError> encode_csv_export(std::span<const Item> items) {
    FileBuilder builder(items.size());
    // Rows are pulled one at a time and handed straight to the builder, so there is no moment at
    // which all of them are held.
    ExportCsvRows producer = write_export_csv(items);
    while (true) {
        auto row = producer.next();
        if (!row) {
            // One item that cannot be written fails the whole export; what the builder holds so
            // far is dropped and no shortened file is returned.
            return std::unexpected(row.error());
        }
        if (!*row) {
            break;
        }
        builder.add(**row);
    }
    // The length can be measured only now, once the last row has settled which extra columns there
    // are. With no rows the file is the header line alone.
    return builder.file();
}

}  // namespace vorlamen::vault
