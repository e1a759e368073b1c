#include "vault/base/search_fold.h"

#include <sodium.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "platform/log.h"
#include "vault/base/unicode.h"

namespace vorlamen::vault {

namespace {

constexpr unsigned char lower_ascii(unsigned char byte) noexcept {
    return static_cast<unsigned char>(byte | (static_cast<unsigned>(byte - 'A') < 26u ? 0x20 : 0));
}

// The longest canonical decomposition of one code point is four code points; Hangul gives three.
constexpr int32_t max_decomposition_units = 32;

// The first code point the ASCII path does not cover. U+0080 to U+00BF have neither canonical
// decompositions, marks nor lower-case mappings, so they are copied as they are.
constexpr char32_t first_mapped = 0xC0;

const UNormalizer2* nfd() {
    static const UNormalizer2* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2* n = unorm2_getNFDInstance(&status);
        if (U_FAILURE(status) || n == nullptr) {
            // Only missing ICU data gives this; nothing can be folded without it.
            platform::fatal("search folding", "ICU's canonical decomposition data is missing");
        }
        return n;
    }();
    return instance;
}

constexpr std::uint32_t mark_mask = U_GC_MN_MASK | U_GC_MC_MASK | U_GC_ME_MASK;

// Hangul syllables decompose by arithmetic into two or three jamo, none of them a mark or cased.
constexpr char32_t hangul_first = 0xAC00;
constexpr char32_t hangul_count = 11172;
constexpr char32_t jamo_l = 0x1100, jamo_v = 0x1161, jamo_t = 0x11A7;
constexpr char32_t jamo_t_count = 28, jamo_vt_count = 21 * jamo_t_count;

// Surrogates never come out of decoding, so their values mark the two table entries that are
// not a code point.
constexpr std::uint16_t folds_to_nothing = 0xD800;
constexpr std::uint16_t folds_to_several = 0xD801;

// The folding of one decomposed code point: nothing for a mark, else its lower-case mapping.
std::optional<UChar32> fold_decomposed(UChar32 c) {
    if ((U_GET_GC_MASK(c) & mark_mask) != 0) {
        return std::nullopt;
    }
    return u_tolower(c);
}

// The folding of every BMP code point as one code point, built from ICU's data on first use
// (128 KiB, a few milliseconds), so that folding a text costs one lookup per code point.
// Canonical decompositions and lower-case mappings of BMP code points stay in the BMP.
const std::uint16_t* bmp_table() {
    static const std::unique_ptr<std::uint16_t[]> table = [] {
        auto out = std::make_unique<std::uint16_t[]>(0x10000);
        for (char32_t cp = 0; cp < 0x10000; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                out[cp] = static_cast<std::uint16_t>(0xFFFD);
                continue;
            }
            UChar units[max_decomposition_units];
            UErrorCode status = U_ZERO_ERROR;
            const int32_t count = unorm2_getDecomposition(nfd(), static_cast<UChar32>(cp), units,
                                                          max_decomposition_units, &status);
            std::optional<UChar32> single;
            int found = 0;
            if (U_FAILURE(status) || count < 0) {
                single = fold_decomposed(static_cast<UChar32>(cp));
                found = single ? 1 : 0;
            } else {
                for (int32_t i = 0; i < count;) {
                    UChar32 c;
                    U16_NEXT_UNSAFE(units, i, c);
                    if (std::optional<UChar32> folded = fold_decomposed(c)) {
                        single = folded;
                        ++found;
                    }
                }
            }
            if (found == 0) {
                out[cp] = folds_to_nothing;
            } else if (found > 1 || *single > 0xFFFF || (*single >= 0xD800 && *single <= 0xDFFF)) {
                out[cp] = folds_to_several;
            } else {
                out[cp] = static_cast<std::uint16_t>(*single);
            }
        }
        return out;
    }();
    return table.get();
}

template <typename Sink>
void emit_code_point(UChar32 c, std::size_t source, Sink& sink) {
    char bytes[U8_MAX_LENGTH];
    std::size_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, c);
    sink.put(bytes, length, source);
}

// The general path: ICU's decomposition, marks dropped, each remaining code point lowered.
template <typename Sink>
void fold_by_decomposition(char32_t cp, std::size_t source, Sink& sink) {
    UChar units[max_decomposition_units];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t count = unorm2_getDecomposition(nfd(), static_cast<UChar32>(cp), units,
                                                  max_decomposition_units, &status);
    if (U_FAILURE(status) || count < 0) {
        if (std::optional<UChar32> folded = fold_decomposed(static_cast<UChar32>(cp))) {
            emit_code_point(*folded, source, sink);
        }
        return;
    }
    for (int32_t i = 0; i < count;) {
        UChar32 c;
        U16_NEXT_UNSAFE(units, i, c);
        if (std::optional<UChar32> folded = fold_decomposed(c)) {
            emit_code_point(*folded, source, sink);
        }
    }
}

template <typename Sink>
void fold(std::string_view utf8, Sink& sink) {
    const auto* data = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    const std::uint16_t* table = nullptr;
    std::size_t at = 0;
    while (at < size) {
        if (data[at] < 0x80) {
            std::size_t end = at + 1;
            while (end < size && data[end] < 0x80) {
                ++end;
            }
            sink.put_ascii(data + at, end - at, at);
            at = end;
            continue;
        }
        const CodePoint cp = code_point_at(utf8, at);
        if (cp.value < first_mapped) {
            sink.put(utf8.data() + at, cp.length, at);
        } else if (cp.value - hangul_first < hangul_count) {
            const char32_t index = cp.value - hangul_first;
            emit_code_point(static_cast<UChar32>(jamo_l + index / jamo_vt_count), at, sink);
            emit_code_point(static_cast<UChar32>(jamo_v + index % jamo_vt_count / jamo_t_count), at,
                            sink);
            if (index % jamo_t_count != 0) {
                emit_code_point(static_cast<UChar32>(jamo_t + index % jamo_t_count), at, sink);
            }
        } else if (cp.value < 0x10000) {
            if (table == nullptr) {
                table = bmp_table();
            }
            const std::uint16_t folded = table[cp.value];
            if (cp.length == 1) {
                emit_code_point(0xFFFD, at, sink);  // an invalid byte, read as U+FFFD
            } else if (folded == cp.value) {
                sink.put(utf8.data() + at, cp.length, at);
            } else if (folded == folds_to_several) {
                fold_by_decomposition(cp.value, at, sink);
            } else if (folded != folds_to_nothing) {
                emit_code_point(folded, at, sink);
            }
        } else {
            fold_by_decomposition(cp.value, at, sink);
        }
        at += cp.length;
    }
}

// Collects output in a wiped stack chunk and appends it to the text in pieces.
class AppendSink {
  public:
    explicit AppendSink(SecretString& out) : out_(out) {}
    AppendSink(const AppendSink&) = delete;
    AppendSink& operator=(const AppendSink&) = delete;
    // Only the bytes written are wiped: most texts are far shorter than the chunk.
    ~AppendSink() { sodium_memzero(chunk_, std::max(written_, used_)); }

    void put_ascii(const unsigned char* bytes, std::size_t length, std::size_t) {
        while (length > 0) {
            if (used_ == sizeof chunk_) {
                flush();
            }
            const std::size_t take = std::min(length, sizeof chunk_ - used_);
            for (std::size_t i = 0; i < take; ++i) {
                chunk_[used_ + i] = static_cast<char>(lower_ascii(bytes[i]));
            }
            used_ += take;
            bytes += take;
            length -= take;
        }
    }
    void put(const char* bytes, std::size_t length, std::size_t) {
        if (used_ + length > sizeof chunk_) {
            flush();
        }
        std::memcpy(chunk_ + used_, bytes, length);
        used_ += length;
    }
    void flush() {
        out_.append(std::string_view(chunk_, used_));
        written_ = std::max(written_, used_);
        used_ = 0;
    }

  private:
    SecretString& out_;
    char chunk_[512];
    std::size_t used_ = 0;
    std::size_t written_ = 0;  // the most bytes the chunk has held
};

class OffsetSink {
  public:
    OffsetSink(SecretString& text, std::vector<std::size_t>& offsets)
        : text_(text), offsets_(offsets) {}

    void put_ascii(const unsigned char* bytes, std::size_t length, std::size_t source) {
        for (std::size_t i = 0; i < length; ++i) {
            const char c = static_cast<char>(lower_ascii(bytes[i]));
            put(&c, 1, source + i);
        }
    }
    void put(const char* bytes, std::size_t length, std::size_t source) {
        text_.append(std::string_view(bytes, length));
        offsets_.insert(offsets_.end(), length, source);
    }

  private:
    SecretString& text_;
    std::vector<std::size_t>& offsets_;
};

}  // namespace

void fold_for_search_into(std::string_view utf8, SecretString& out) {
    // No reserve here: callers append many texts to one buffer, which then grows geometrically.
    AppendSink sink(out);
    fold(utf8, sink);
    sink.flush();
}

SecretString fold_for_search(std::string_view utf8) {
    SecretString out;
    out.reserve(utf8.size());  // folding keeps ASCII lengths, which most texts are
    fold_for_search_into(utf8, out);
    return out;
}

void fold_with_offsets(std::string_view utf8, FoldedText& out) {
    out.text.clear();
    out.offsets.clear();
    out.text.reserve(utf8.size());
    out.offsets.reserve(utf8.size() + 1);
    OffsetSink sink(out.text, out.offsets);
    fold(utf8, sink);
    out.offsets.push_back(utf8.size());
}

FoldedText fold_with_offsets(std::string_view utf8) {
    FoldedText out;
    fold_with_offsets(utf8, out);
    return out;
}

}  // namespace vorlamen::vault
