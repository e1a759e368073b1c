#include "vault/base/search_fold.h"

#include <sodium.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "vault/base/unicode.h"

namespace vorlamen::vault {

namespace {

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
            throw std::bad_alloc();
        }
        return n;
    }();
    return instance;
}

constexpr std::uint32_t mark_mask = U_GC_MN_MASK | U_GC_MC_MASK | U_GC_ME_MASK;

// Appends the folding of one decomposed code point, if it is not a mark.
template <typename Sink>
void emit_decomposed(UChar32 c, std::size_t source, Sink& sink) {
    if ((U_GET_GC_MASK(c) & mark_mask) != 0) {
        return;
    }
    c = u_tolower(c);
    char bytes[U8_MAX_LENGTH];
    std::size_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, c);
    sink.put(bytes, length, source);
}

template <typename Sink>
void fold(std::string_view utf8, Sink& sink) {
    const auto* data = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    std::size_t at = 0;
    while (at < size) {
        const unsigned char byte = data[at];
        if (byte < 0x80) {
            const bool capital = static_cast<unsigned>(byte - 'A') < 26u;
            sink.put_byte(static_cast<char>(byte | (capital ? 0x20 : 0)), at);
            ++at;
            continue;
        }
        const CodePoint cp = code_point_at(utf8, at);
        if (cp.value < first_mapped) {
            sink.put(utf8.data() + at, cp.length, at);
        } else {
            UChar units[max_decomposition_units];
            UErrorCode status = U_ZERO_ERROR;
            const int32_t count = unorm2_getDecomposition(nfd(), static_cast<UChar32>(cp.value),
                                                          units, max_decomposition_units, &status);
            if (U_FAILURE(status) || count < 0) {
                emit_decomposed(static_cast<UChar32>(cp.value), at, sink);
            } else {
                for (int32_t i = 0; i < count;) {
                    UChar32 c;
                    U16_NEXT_UNSAFE(units, i, c);
                    emit_decomposed(c, at, sink);
                }
            }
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
    ~AppendSink() { sodium_memzero(chunk_, sizeof chunk_); }

    void put_byte(char c, std::size_t) {
        if (used_ == sizeof chunk_) {
            flush();
        }
        chunk_[used_++] = c;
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
        used_ = 0;
    }

  private:
    SecretString& out_;
    char chunk_[512];
    std::size_t used_ = 0;
};

class OffsetSink {
  public:
    OffsetSink(SecretString& text, std::vector<std::size_t>& offsets)
        : text_(text), offsets_(offsets) {}

    void put_byte(char c, std::size_t source) { put(&c, 1, source); }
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
