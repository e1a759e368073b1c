/*
 * Turns bytes into base64url, padded base64, base32 and hexadecimal text and back. An encoder
 * computes the exact text length first, then has one routine fill a buffer of that length. A
 * decoder runs in two steps: a plan judges the text by its length, then a body reads the symbols
 * and gives the byte count or an error, inside a wrapper that wipes the output on failure. Plain
 * and secret variants share these routines and differ only in the type that owns the result. Bad
 * text comes back as a `DecodeError`, while a wrong encoding buffer or base32 alphabet ends the
 * process.
 */
#include "vault/base/encoding.h"

#include <sodium.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/log.h"

namespace vorlamen::vault {
namespace {

// The codecs carry keys, so symbols are mapped with masks instead of branches or tables: a table
// index or a branch taken would let the secret show through cache or branch timing. Every mask
// helper takes small values (0 to 255) and gives -1 (all ones) or 0.

constexpr int mask_in_range(int c, int low, int high) noexcept {
    // Both differences are negative only when low <= c <= high, so their AND has the sign bit set
    // exactly then, and the shift spreads it. For '0' to '9' and c = '5' (53) they are -6 and -5,
    // which gives -1.
    return ((low - 1 - c) & (c - high - 1)) >> 8;
}
constexpr int mask_equal(int c, int k) noexcept {
    // The XOR is 0 only for equal values, and only then does subtracting 1 go negative.
    return ((c ^ k) - 1) >> 8;
}
// -1 when value > limit, for value and limit from 0 to 255.
constexpr int mask_above(int value, int limit) noexcept {
    return (limit - value) >> 8;
}

// For mistakes of the calling code, which have no error value to return. Text that cannot be
// decoded never comes here.
[[noreturn]] void misuse(std::string_view what) noexcept {
    platform::fatal("a codec was misused", what);
}

// The length must match exactly, not just suffice: the encoders that fill a caller's buffer return
// no count, so a longer buffer would leave the caller with an unwritten tail.
void require_output_size(std::span<char> out, std::size_t expected) noexcept {
    if (out.size() != expected) {
        misuse("the output buffer does not have the encoded length");
    }
}

std::unexpected<DecodeError> fail(DecodeError::Reason reason, std::size_t position) {
    return std::unexpected(DecodeError{reason, position});
}

// Reports the index of the last character. The text must not be empty, or the subtraction would
// wrap. Callers keep to this: an empty text passes every length rule and needs no output room.
std::unexpected<DecodeError> wrong_length(std::string_view text) {
    return fail(DecodeError::Reason::WrongLength, text.size() - 1);
}

const unsigned char* bytes_of(std::string_view text) noexcept {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// The index of the first character `value_of` refuses; called only once a refusal is known.
template <class ValueOf>
std::unexpected<DecodeError> first_outside(std::string_view text, const ValueOf& value_of) {
    // This second pass stops at the first bad character, so its running time depends on the text.
    // That is why the bodies read everything with masks first and come here only for a text they
    // already refuse.
    const unsigned char* in = bytes_of(text);
    std::size_t i = 0;
    while (i < text.size() && value_of(in[i]) >= 0) {
        ++i;
    }
    return fail(DecodeError::Reason::OutsideAlphabet, i);
}

// What a text's length says before any character is read: how many bytes it decodes to, and the
// part of it that holds symbols (all of it, except base64's padding).
struct Plan {
    // This is the exact count the body writes, not just a bound, so an owned result can be
    // allocated at this size and returned without trimming.
    std::size_t decoded_length;
    std::string_view symbols;
};

using PlanResult = std::expected<Plan, DecodeError>;
using DecodeResult = std::expected<std::size_t, DecodeError>;

// Decodes `plan.symbols` into `out` (at least `plan.decoded_length` long) and wipes `out` whole
// on failure.
template <class Body>
DecodeResult decode_into(const PlanResult& plan, std::string_view text, std::span<std::uint8_t> out,
                         const Body& body) noexcept {
    DecodeResult result = [&]() -> DecodeResult {
        if (!plan) {
            return std::unexpected(plan.error());
        }
        // A buffer that is too short is reported as a wrong length of the text. This must be
        // checked before the body runs, because the body writes through a bare pointer and knows
        // no limit.
        if (out.size() < plan->decoded_length) {
            return wrong_length(text);
        }
        return body(plan->symbols, out.data());
    }();
    // One exit for all three failures, so the buffer is wiped even when the body never ran. The
    // body writes bytes before it knows whether the text is valid, and those must not reach the
    // caller.
    if (!result) {
        sodium_memzero(out.data(), out.size());
    }
    return result;
}

// The counterpart of `decode_into` that allocates the result itself. The bytes of a refused text
// are wiped here before `out` is destroyed, so this does not depend on whether `Owned` wipes its
// own memory.
template <class Owned, class Body>
std::expected<Owned, DecodeError> decode_owned(const PlanResult& plan, const Body& body) {
    if (!plan) {
        return std::unexpected(plan.error());
    }
    Owned out(plan->decoded_length);
    if (auto result = body(plan->symbols, out.data()); !result) {
        sodium_memzero(out.data(), out.size());
        return std::unexpected(result.error());
    }
    return out;
}

// --- base64 and base64url ----------------------------------------------------------------------

template <bool Url>
constexpr char base64_symbol(int value) noexcept {
    // Starts as if every value were a capital letter, then each line corrects the offset for
    // values past the end of one range, and the corrections add up. Value 52 gives 117, then +6 is
    // 123, then -75 is 48, which is '0'.
    int c = value + 'A';
    c += mask_above(value, 25) & ('a' - 26 - 'A');
    c -= mask_above(value, 51) & ('a' - 26 - ('0' - 52));
    c -= mask_above(value, 61) & ('0' - 52 - ((Url ? '-' : '+') - 62));
    c += mask_above(value, 62) & ((Url ? '_' : '/') - 63 - ((Url ? '-' : '+') - 62));
    return static_cast<char>(c);
}

// The value 0 to 63 of a symbol, or -1.
template <bool Url>
constexpr int base64_value(int c) noexcept {
    // Starts at -1, and at most one mask is set, because the ranges and the two single symbols do
    // not overlap. Each term is therefore the value plus one: 'a' adds 27 and gives 26, while an
    // unknown character adds nothing and stays -1.
    int value = -1;
    value += mask_in_range(c, 'A', 'Z') & (c - 'A' + 1);
    value += mask_in_range(c, 'a', 'z') & (c - 'a' + 27);
    value += mask_in_range(c, '0', '9') & (c - '0' + 53);
    value += mask_equal(c, Url ? '-' : '+') & 63;
    value += mask_equal(c, Url ? '_' : '/') & 64;
    return value;
}

// Used at compile time: checks for both alphabets that decoding undoes encoding for all 64 values,
// so a wrong offset in either function stops the build.
constexpr bool base64_alphabet_maps_back(bool url) noexcept {
    for (int value = 0; value < 64; ++value) {
        const int symbol = static_cast<unsigned char>(url ? base64_symbol<true>(value)
                                                          : base64_symbol<false>(value));
        if ((url ? base64_value<true>(symbol) : base64_value<false>(symbol)) != value) {
            return false;
        }
    }
    return true;
}
static_assert(base64_alphabet_maps_back(true) && base64_alphabet_maps_back(false));
static_assert(base64_symbol<true>(62) == '-' && base64_symbol<false>(63) == '/');

// Symbols are made a block at a time: the 6-bit values first, then one mapping over all of them,
// a loop of fixed length the compiler turns into vector instructions (still masks, no table).
constexpr std::size_t base64_block_bytes = 48;
// 48 bytes are 16 whole groups of three and give 64 symbols, so no bits carry over from one block
// to the next.
constexpr std::size_t base64_block_symbols = base64_block_bytes / 3 * 4;

// Writes the unpadded symbols of `bytes`; returns the number written.
template <bool Url>
std::size_t write_base64_symbols(ByteView bytes, char* out) noexcept {
    const std::uint8_t* in = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    char* o = out;
    // The test is written as `n - i` because `i` never passes `n`, so it cannot wrap.
    for (; n - i >= base64_block_bytes; i += base64_block_bytes, o += base64_block_symbols) {
        std::array<int, base64_block_symbols> values;
        for (std::size_t b = 0, v = 0; b < base64_block_bytes; b += 3, v += 4) {
            const std::uint32_t w = (std::uint32_t{in[i + b]} << 16) |
                                    (std::uint32_t{in[i + b + 1]} << 8) |
                                    std::uint32_t{in[i + b + 2]};
            // `w` holds 24 bits, so the top six need no mask.
            values[v] = static_cast<int>(w >> 18);
            values[v + 1] = static_cast<int>((w >> 12) & 63);
            values[v + 2] = static_cast<int>((w >> 6) & 63);
            values[v + 3] = static_cast<int>(w & 63);
        }
        for (std::size_t v = 0; v < base64_block_symbols; ++v) {
            o[v] = base64_symbol<Url>(values[v]);
        }
    }
    for (; n - i >= 3; i += 3, o += 4) {
        const std::uint32_t w = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) |
                                std::uint32_t{in[i + 2]};
        o[0] = base64_symbol<Url>(static_cast<int>(w >> 18));
        o[1] = base64_symbol<Url>(static_cast<int>((w >> 12) & 63));
        o[2] = base64_symbol<Url>(static_cast<int>((w >> 6) & 63));
        o[3] = base64_symbol<Url>(static_cast<int>(w & 63));
    }
    // One leftover byte gives two symbols and two give three, with the unused low bits set to
    // zero, as the decoder demands. The byte 0xFF gives the values 63 and 48, "_w" in base64url.
    if (n - i == 1) {
        o[0] = base64_symbol<Url>(in[i] >> 2);
        o[1] = base64_symbol<Url>((in[i] & 3) << 4);
        o += 2;
    } else if (n - i == 2) {
        o[0] = base64_symbol<Url>(in[i] >> 2);
        o[1] = base64_symbol<Url>(((in[i] & 3) << 4) | (in[i + 1] >> 4));
        o[2] = base64_symbol<Url>((in[i + 1] & 15) << 2);
        o += 3;
    }
    return static_cast<std::size_t>(o - out);
}

// Decodes symbols whose count is not 4k+1 into `out`.
template <bool Url>
DecodeResult decode_base64_symbols(std::string_view symbols, std::uint8_t* out) noexcept {
    const unsigned char* in = bytes_of(symbols);
    const std::size_t n = symbols.size();
    // The symbols in full groups of four; the two or three after them are handled apart, since
    // they give fewer than three bytes.
    const std::size_t whole = n - n % 4;
    int refused = 0;
    std::uint8_t* o = out;
    std::size_t i = 0;
    for (; whole - i >= base64_block_symbols; i += base64_block_symbols) {
        std::array<int, base64_block_symbols> values;
        for (std::size_t v = 0; v < base64_block_symbols; ++v) {
            values[v] = base64_value<Url>(in[i + v]);
            // Values are -1 or 0 to 63, so the OR turns negative as soon as one symbol is refused
            // and stays so. Collecting it this way avoids a branch per symbol.
            refused |= values[v];
        }
        for (std::size_t v = 0; v < base64_block_symbols; v += 4, o += 3) {
            // A refused symbol is -1 and reads as 63 here. The bytes made from it are meaningless,
            // but the failure path wipes them.
            const std::uint32_t w = (static_cast<std::uint32_t>(values[v] & 63) << 18) |
                                    (static_cast<std::uint32_t>(values[v + 1] & 63) << 12) |
                                    (static_cast<std::uint32_t>(values[v + 2] & 63) << 6) |
                                    static_cast<std::uint32_t>(values[v + 3] & 63);
            o[0] = static_cast<std::uint8_t>(w >> 16);
            o[1] = static_cast<std::uint8_t>(w >> 8);
            o[2] = static_cast<std::uint8_t>(w);
        }
    }
    for (; i < whole; i += 4, o += 3) {
        const int a = base64_value<Url>(in[i]);
        const int b = base64_value<Url>(in[i + 1]);
        const int c = base64_value<Url>(in[i + 2]);
        const int d = base64_value<Url>(in[i + 3]);
        refused |= a | b | c | d;
        const std::uint32_t w = (static_cast<std::uint32_t>(a & 63) << 18) |
                                (static_cast<std::uint32_t>(b & 63) << 12) |
                                (static_cast<std::uint32_t>(c & 63) << 6) |
                                static_cast<std::uint32_t>(d & 63);
        o[0] = static_cast<std::uint8_t>(w >> 16);
        o[1] = static_cast<std::uint8_t>(w >> 8);
        o[2] = static_cast<std::uint8_t>(w);
    }
    // Two symbols hold 12 bits for one byte and leave 4; three hold 18 bits for two bytes and
    // leave 2. These leftover bits are kept for the check below.
    int trailing = 0;
    if (n % 4 >= 2) {
        const int a = base64_value<Url>(in[whole]);
        const int b = base64_value<Url>(in[whole + 1]);
        refused |= a | b;
        *o++ = static_cast<std::uint8_t>(((a & 63) << 2) | ((b & 63) >> 4));
        if (n % 4 == 2) {
            trailing = b & 15;
        } else {
            const int c = base64_value<Url>(in[whole + 2]);
            refused |= c;
            *o++ = static_cast<std::uint8_t>(((b & 15) << 4) | ((c & 63) >> 2));
            trailing = c & 3;
        }
    }
    // This must come before the test of the trailing bits: a refused last symbol is -1, whose low
    // bits are all ones, and would otherwise be reported as trailing bits.
    if (refused < 0) {
        return first_outside(symbols, base64_value<Url>);
    }
    // Without this check several texts would decode to the same bytes. In base64url "_w" and "_x"
    // both hold 0xFF, but "_x" leaves the bits 0001 and is refused at index 1.
    if (trailing != 0) {
        return fail(DecodeError::Reason::NonZeroTrailingBits, n - 1);
    }
    return static_cast<std::size_t>(o - out);
}

PlanResult plan_base64url(std::string_view text) {
    // A single symbol after the full groups carries 6 bits, too few for a byte.
    if (text.size() % 4 == 1) {
        return wrong_length(text);
    }
    return Plan{base64url_max_decoded_length(text.size()), text};
}

PlanResult plan_base64(std::string_view text) {
    const std::size_t n = text.size();
    // Padding is required here: a text whose "=" signs were left off fails on its length.
    if (n % 4 != 0) {
        return wrong_length(text);
    }
    std::size_t padding = 0;
    // A non-empty text has at least four characters here, so `n - 2` is in range. At most two "="
    // are taken off; any other stays among the symbols and is refused there, so "A===" fails at
    // index 1.
    if (n > 0 && text[n - 1] == '=') {
        padding = text[n - 2] == '=' ? 2 : 1;
    }
    return Plan{n / 4 * 3 - padding, text.substr(0, n - padding)};
}

const auto base64url_body = decode_base64_symbols<true>;
const auto base64_body = decode_base64_symbols<false>;

// --- base32 ------------------------------------------------------------------------------------

class Base32Codec {
  public:
    explicit Base32Codec(const Base32Alphabet& alphabet) noexcept
        : extra_count_(alphabet.read_from.size()),
          ignore_trailing_bits_(alphabet.ignore_trailing_bits) {
        // Checked before the loops below index into the alphabet's texts.
        if (!is_valid_base32_alphabet(alphabet)) {
            misuse("not a valid base32 specification");
        }
        for (std::size_t i = 0; i < 32; ++i) {
            symbols_[i] = static_cast<unsigned char>(alphabet.symbols[i]);
        }
        for (std::size_t i = 0; i < extra_count_; ++i) {
            extra_from_[i] = static_cast<unsigned char>(alphabet.read_from[i]);
            // An extra reading takes the value of the symbol paired with it at the same index:
            // with '0' in `read_from` and 'O' in `read_as`, '0' decodes to whatever 'O' does.
            extra_value_[i] = static_cast<int>(alphabet.symbols.find(alphabet.read_as[i]));
        }
    }

    char symbol(int value) const noexcept {
        // Visits all 32 entries whatever the value, so neither the time nor the memory touched
        // depends on it. One mask at most is set, so the OR yields that symbol.
        int c = 0;
        for (int i = 0; i < 32; ++i) {
            c |= mask_equal(value, i) & symbols_[i];
        }
        return static_cast<char>(c);
    }

    // The value 0 to 31 of a symbol or extra reading, or -1.
    int value(int c) const noexcept {
        // Adds index plus one to -1 for the matching entry, so the symbol at index 5 gives 5. The
        // sum holds only while a character occurs once across the symbols and the extra readings
        // together; two matches would add up to a wrong value.
        int value = -1;
        for (int i = 0; i < 32; ++i) {
            value += mask_equal(c, symbols_[i]) & (i + 1);
        }
        for (std::size_t i = 0; i < extra_count_; ++i) {
            value += mask_equal(c, extra_from_[i]) & (extra_value_[i] + 1);
        }
        return value;
    }

    void encode(ByteView bytes, char* out) const noexcept {
        const std::uint8_t* in = bytes.data();
        const std::size_t n = bytes.size();
        for (std::size_t i = 0; i < n; i += 5) {
            // The last group may be short. Missing bytes are shifted in as zeros without reading
            // past the input, which keeps the shifts below the same for every group.
            const std::size_t take = n - i < 5 ? n - i : 5;
            std::uint64_t w = 0;
            for (std::size_t k = 0; k < 5; ++k) {
                w = (w << 8) | (k < take ? in[i + k] : 0);
            }
            // The bits rounded up to whole symbols: 1 to 5 bytes give 2, 4, 5, 7 and 8 symbols. No
            // padding is written. The single byte 0xFF gives the values 31 and 28.
            const std::size_t count = (take * 8 + 4) / 5;
            for (std::size_t k = 0; k < count; ++k) {
                *out++ = symbol(static_cast<int>((w >> (35 - 5 * k)) & 31));
            }
        }
    }

    // Decodes symbols whose count is not 8k+1, 8k+3 or 8k+6 into `out`.
    DecodeResult decode(std::string_view symbols, std::uint8_t* out) const noexcept {
        const unsigned char* in = bytes_of(symbols);
        const std::size_t n = symbols.size();
        int refused = 0;
        int trailing = 0;
        std::uint8_t* o = out;
        for (std::size_t i = 0; i < n; i += 8) {
            const std::size_t take = n - i < 8 ? n - i : 8;
            std::uint64_t w = 0;
            for (std::size_t k = 0; k < take; ++k) {
                const int v = value(in[i + k]);
                refused |= v;
                w = (w << 5) | static_cast<std::uint64_t>(v & 31);
            }
            // Two symbols hold 10 bits, that is one byte and 2 spare bits. For the values 31 and
            // 28, `w` is 1020; its two low bits are 0, and shifting them out leaves 255.
            const std::size_t bits = take * 5;
            const std::size_t count = bits / 8;
            const std::size_t spare = bits - count * 8;
            // Overwritten by every group, which is enough: only the last group can be short, and a
            // full one has no spare bits.
            trailing = static_cast<int>(w & ((std::uint64_t{1} << spare) - 1));
            w >>= spare;
            // The first byte sits highest in `w`, so bytes are taken from the top down.
            for (std::size_t k = count; k > 0; --k) {
                *o++ = static_cast<std::uint8_t>(w >> (8 * (k - 1)));
            }
        }
        if (refused < 0) {
            return first_outside(symbols, [this](int c) { return value(c); });
        }
        // Refused characters are reported before this point, so an alphabet that ignores trailing
        // bits still rejects anything it cannot read.
        if (trailing != 0 && !ignore_trailing_bits_) {
            return fail(DecodeError::Reason::NonZeroTrailingBits, n - 1);
        }
        return static_cast<std::size_t>(o - out);
    }

  private:
    int symbols_[32] = {};
    int extra_from_[32] = {};
    int extra_value_[32] = {};
    std::size_t extra_count_;
    bool ignore_trailing_bits_;
};

PlanResult plan_base32(std::string_view text) {
    // After full groups of eight, 1, 3 or 6 symbols leave 5, 7 or 6 bits over. That is at least
    // one whole symbol that would add nothing to any byte, so no encoder output has such a length.
    switch (text.size() % 8) {
        case 1:
        case 3:
        case 6:
            return wrong_length(text);
        default:
            return Plan{base32_max_decoded_length(text.size()), text};
    }
}

// --- hexadecimal -------------------------------------------------------------------------------

constexpr char hex_symbol(int value) noexcept {
    // Letters lie 39 further on than digits would: 10 gives 48 + 10 + 39 = 97, which is 'a'.
    return static_cast<char>(value + '0' + (mask_above(value, 9) & ('a' - 10 - '0')));
}

// Only lower-case letters are read; 'A' to 'F' give -1 and make the whole text fail.
constexpr int hex_value(int c) noexcept {
    int value = -1;
    value += mask_in_range(c, '0', '9') & (c - '0' + 1);
    value += mask_in_range(c, 'a', 'f') & (c - 'a' + 11);
    return value;
}

DecodeResult hex_body(std::string_view symbols, std::uint8_t* out) noexcept {
    const unsigned char* in = bytes_of(symbols);
    const std::size_t n = symbols.size();
    int refused = 0;
    for (std::size_t i = 0; i < n; i += 2) {
        const int high = hex_value(in[i]);
        // Reading a pair stays in range because the plan has already refused odd lengths.
        const int low = hex_value(in[i + 1]);
        refused |= high | low;
        out[i / 2] = static_cast<std::uint8_t>(((high & 15) << 4) | (low & 15));
    }
    if (refused < 0) {
        return first_outside(symbols, hex_value);
    }
    return n / 2;
}

PlanResult plan_hex(std::string_view text) {
    if (text.size() % 2 != 0) {
        return wrong_length(text);
    }
    return Plan{text.size() / 2, text};
}

// The text gets its final size first and is then written in place, so a `SecretString` result
// never passes through a plain string.
template <class Text, class Encode>
Text encoded(std::size_t length, const Encode& encode) {
    Text text;
    text.resize(length);
    encode(std::span<char>(text.data(), text.size()));
    return text;
}

}  // namespace

// The message holds the reason and a zero-based index, never a character of the text, which may be
// part of a key.
std::string DecodeError::text() const {
    const char* what = "wrong length at ";
    switch (reason) {
        case Reason::WrongLength:
            break;
        case Reason::OutsideAlphabet:
            what = "a character outside the alphabet at ";
            break;
        case Reason::NonZeroTrailingBits:
            what = "non-zero trailing bits at ";
            break;
    }
    return what + std::to_string(position);
}

// --- base64url ---------------------------------------------------------------------------------

std::size_t base64url_encoded_length(std::size_t byte_count) noexcept {
    const std::size_t rest = byte_count % 3;
    // One leftover byte takes two symbols and two take three, without padding: 4 bytes give 4 + 2
    // = 6.
    return byte_count / 3 * 4 + (rest == 0 ? 0 : rest + 1);
}

void encode_base64url_into(ByteView bytes, std::span<char> out) noexcept {
    require_output_size(out, base64url_encoded_length(bytes.size()));
    write_base64_symbols<true>(bytes, out.data());
}

std::string encode_base64url(ByteView bytes) {
    return encoded<std::string>(base64url_encoded_length(bytes.size()),
                                [&](std::span<char> out) { encode_base64url_into(bytes, out); });
}

SecretString encode_base64url_secret(ByteView bytes) {
    return encoded<SecretString>(base64url_encoded_length(bytes.size()),
                                 [&](std::span<char> out) { encode_base64url_into(bytes, out); });
}

std::size_t base64url_max_decoded_length(std::size_t text_length) noexcept {
    const std::size_t rest = text_length % 4;
    // The reverse count: 6 characters give 3 + 1 = 4 bytes. `plan_base64url` relies on it being
    // exact for every length it accepts.
    return text_length / 4 * 3 + (rest == 0 ? 0 : rest - 1);
}

std::expected<std::size_t, DecodeError> decode_base64url_into(
    std::string_view text, std::span<std::uint8_t> out) noexcept {
    return decode_into(plan_base64url(text), text, out, base64url_body);
}

std::expected<Bytes, DecodeError> decode_base64url(std::string_view text) {
    return decode_owned<Bytes>(plan_base64url(text), base64url_body);
}

std::expected<SecretBytes, DecodeError> decode_base64url_secret(std::string_view text) {
    return decode_owned<SecretBytes>(plan_base64url(text), base64url_body);
}

// --- base64 ------------------------------------------------------------------------------------

std::size_t base64_encoded_length(std::size_t byte_count) noexcept {
    // Any leftover bytes take a full group of four, padding included, so 4 bytes give 8
    // characters.
    return (byte_count / 3 + (byte_count % 3 == 0 ? 0 : 1)) * 4;
}

void encode_base64_into(ByteView bytes, std::span<char> out) noexcept {
    require_output_size(out, base64_encoded_length(bytes.size()));
    // The symbols stop short of the buffer by the number of "=" needed: for one byte two symbols
    // are written and two signs follow.
    for (std::size_t i = write_base64_symbols<false>(bytes, out.data()); i < out.size(); ++i) {
        out[i] = '=';
    }
}

std::string encode_base64(ByteView bytes) {
    return encoded<std::string>(base64_encoded_length(bytes.size()),
                                [&](std::span<char> out) { encode_base64_into(bytes, out); });
}

SecretString encode_base64_secret(ByteView bytes) {
    return encoded<SecretString>(base64_encoded_length(bytes.size()),
                                 [&](std::span<char> out) { encode_base64_into(bytes, out); });
}

std::size_t base64_max_decoded_length(std::size_t text_length) noexcept {
    // Counts padding as if it were data, so the real result can be up to two bytes shorter;
    // `plan_base64` looks at the text to get the exact number.
    return text_length / 4 * 3;
}

std::expected<std::size_t, DecodeError> decode_base64_into(std::string_view text,
                                                           std::span<std::uint8_t> out) noexcept {
    return decode_into(plan_base64(text), text, out, base64_body);
}

std::expected<Bytes, DecodeError> decode_base64(std::string_view text) {
    return decode_owned<Bytes>(plan_base64(text), base64_body);
}

std::expected<SecretBytes, DecodeError> decode_base64_secret(std::string_view text) {
    return decode_owned<SecretBytes>(plan_base64(text), base64_body);
}

// --- base32 ------------------------------------------------------------------------------------

std::size_t base32_encoded_length(std::size_t byte_count) noexcept {
    // Works on full groups of five and the rest separately: 6 bytes give 8 + (8 + 4) / 5 = 10
    // symbols.
    return byte_count / 5 * 8 + (byte_count % 5 * 8 + 4) / 5;
}

void encode_base32_into(const Base32Alphabet& alphabet, ByteView bytes,
                        std::span<char> out) noexcept {
    const Base32Codec codec(alphabet);
    require_output_size(out, base32_encoded_length(bytes.size()));
    codec.encode(bytes, out.data());
}

std::string encode_base32(const Base32Alphabet& alphabet, ByteView bytes) {
    return encoded<std::string>(base32_encoded_length(bytes.size()), [&](std::span<char> out) {
        encode_base32_into(alphabet, bytes, out);
    });
}

SecretString encode_base32_secret(const Base32Alphabet& alphabet, ByteView bytes) {
    return encoded<SecretString>(base32_encoded_length(bytes.size()), [&](std::span<char> out) {
        encode_base32_into(alphabet, bytes, out);
    });
}

std::size_t base32_max_decoded_length(std::size_t text_length) noexcept {
    // Rounds the rest down to whole bytes: 10 symbols give 5 + 10 / 8 = 6.
    return text_length / 8 * 5 + text_length % 8 * 5 / 8;
}

std::expected<std::size_t, DecodeError> decode_base32_into(const Base32Alphabet& alphabet,
                                                           std::string_view text,
                                                           std::span<std::uint8_t> out) noexcept {
    // Built before the text is looked at, so an invalid alphabet ends the process even when the
    // text would be refused for its length.
    const Base32Codec codec(alphabet);
    return decode_into(
        plan_base32(text), text, out,
        [&](std::string_view symbols, std::uint8_t* o) { return codec.decode(symbols, o); });
}

std::expected<Bytes, DecodeError> decode_base32(const Base32Alphabet& alphabet,
                                                std::string_view text) {
    const Base32Codec codec(alphabet);
    return decode_owned<Bytes>(plan_base32(text), [&](std::string_view symbols, std::uint8_t* o) {
        return codec.decode(symbols, o);
    });
}

std::expected<SecretBytes, DecodeError> decode_base32_secret(const Base32Alphabet& alphabet,
                                                             std::string_view text) {
    const Base32Codec codec(alphabet);
    return decode_owned<SecretBytes>(
        plan_base32(text),
        [&](std::string_view symbols, std::uint8_t* o) { return codec.decode(symbols, o); });
}

// --- hexadecimal -------------------------------------------------------------------------------

void encode_hex_into(ByteView bytes, std::span<char> out) noexcept {
    // The loops below write two characters per byte without further checks and rely on this one.
    require_output_size(out, hex_encoded_length(bytes.size()));
    std::size_t i = 0;
    // The block loop depends on the lowest byte of a word coming first in memory. On other
    // machines it is left out, `i` stays 0, and the loop at the end encodes everything.
    if constexpr (std::endian::native == std::endian::little) {
        // Four bytes at a time: each byte spread over a 16-bit lane, its high nibble in the lane's
        // first (lower) byte, then every symbol made by the same masks as hex_symbol at once.
        constexpr std::uint64_t nibbles = 0x000F000F000F000F;
        constexpr std::uint64_t lanes = 0x0101010101010101;
        for (; i + 4 <= bytes.size(); i += 4) {
            std::uint32_t word = 0;
            // Copying avoids an aligned load, as `bytes` may start at any address.
            std::memcpy(&word, bytes.data() + i, sizeof word);
            std::uint64_t v = word;
            v = (v | v << 16) & 0x0000FFFF0000FFFF;
            v = (v | v << 8) & 0x00FF00FF00FF00FF;
            // Puts each byte's high nibble in front of its low one: a lane holding 0x003C becomes
            // 0x0C03, and with the symbols added 0x6333, stored as "3c".
            v = ((v >> 4) & nibbles) | ((v & nibbles) << 8);
            // A lane holds 0 to 15, so adding 6 sets its bit 4 exactly when it is above 9.
            const std::uint64_t above_nine = ((v + 6 * lanes) >> 4) & lanes;
            // No byte carries into the next: the largest sum is 15 + 48 + 39 = 102, which is 'f'.
            const std::uint64_t symbols = v + '0' * lanes + above_nine * ('a' - 10 - '0');
            std::memcpy(out.data() + 2 * i, &symbols, sizeof symbols);
        }
    }
    // Continues from where the block loop stopped, with at most three bytes left after it.
    for (; i < bytes.size(); ++i) {
        out[2 * i] = hex_symbol(bytes[i] >> 4);
        out[2 * i + 1] = hex_symbol(bytes[i] & 15);
    }
}

std::string encode_hex(ByteView bytes) {
    return encoded<std::string>(hex_encoded_length(bytes.size()),
                                [&](std::span<char> out) { encode_hex_into(bytes, out); });
}

SecretString encode_hex_secret(ByteView bytes) {
    return encoded<SecretString>(hex_encoded_length(bytes.size()),
                                 [&](std::span<char> out) { encode_hex_into(bytes, out); });
}

std::expected<std::size_t, DecodeError> decode_hex_into(std::string_view text,
                                                        std::span<std::uint8_t> out) noexcept {
    return decode_into(plan_hex(text), text, out, hex_body);
}

std::expected<Bytes, DecodeError> decode_hex(std::string_view text) {
    return decode_owned<Bytes>(plan_hex(text), hex_body);
}

std::expected<SecretBytes, DecodeError> decode_hex_secret(std::string_view text) {
    return decode_owned<SecretBytes>(plan_hex(text), hex_body);
}

}  // namespace vorlamen::vault
