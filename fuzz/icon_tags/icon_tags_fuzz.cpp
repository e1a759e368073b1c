// The tag scan and the icon discovery on any page text: bytes decoded as a fetched page is,
// scanned for "link" and "meta", ranked against a fixed page URL and read for a site name. Every
// candidate must be an https URL met once, in rank order; a name must be short and clean; the
// URLs to try must be at most four with no repeats. The same bytes also write a page of "link"
// and "meta" tags between other markup, each attribute quoted either way with its characters
// escaped or given as references, names in any case and some repeated; the scan must give back
// exactly those tags in order, each attribute under its lower-case name with its first value.

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "icons/icon_discovery.h"
#include "icons/tag_scan.h"
#include "vault/base/unicode.h"

using namespace vorlamen;

namespace {

struct WrittenTag {
    bool meta = false;
    icons::TagAttributes attributes;  // the first value of each name
};

void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One character of a value, as the page writes it: escaped where the scan needs it, and as a
// reference when `form` says so.
void write_character(std::string& page, std::uint32_t c, std::uint8_t form) {
    const bool special = c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
    if (!special && form % 4 != 0) {
        append_utf8(page, c);
        return;
    }
    switch (form / 4 % 3) {
        case 0:
            if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'') {
                page += c == '&'   ? "&amp;"
                        : c == '<' ? "&lt;"
                        : c == '>' ? "&gt;"
                        : c == '"' ? "&quot;"
                                   : "&apos;";
                return;
            }
            [[fallthrough]];
        case 1:
            page += "&#" + std::to_string(c) + ";";
            return;
        default: {
            static constexpr char digits[] = "0123456789aBcDeF";
            std::string hex;
            for (std::uint32_t v = c; v != 0 || hex.empty(); v /= 16) {
                hex.insert(hex.begin(), digits[v % 16]);
            }
            page += "&#x" + hex + ";";
            return;
        }
    }
}

// A page of tags from `input`, and the tags it holds.
std::string written_page(fuzz::FuzzInput& input, std::vector<WrittenTag>& tags) {
    static constexpr std::string_view fillers[] = {
        "<p>text</p>", "<linkage a=b>", "<metal>", "\n", "<!-- x -->", "<div class=\"link\">"};
    static constexpr std::string_view separators[] = {" ", "\t", "\n", "\r", "/", "  "};
    static constexpr std::string_view later_separators[] = {"\u3000", "\u00a0", "\u2028", ""};
    static constexpr char letters[] = "rReLlhHfs-";
    std::string page = "<html><head>";
    for (std::uint8_t count = input.byte() % 6; count > 0; --count) {
        page += fillers[input.byte() % std::size(fillers)];
        WrittenTag tag;
        tag.meta = (input.byte() & 1) != 0;
        const std::uint8_t spelling = input.byte();
        page += tag.meta ? ((spelling & 1) != 0 ? "<META" : "<meta")
                         : ((spelling & 1) != 0 ? "<Link" : "<link");
        for (std::uint8_t attributes = input.byte() % 5; attributes > 0; --attributes) {
            const std::uint8_t gap = input.byte();
            page += separators[gap % std::size(separators)];
            if (attributes % 2 == 0) {
                page += later_separators[gap / 8 % std::size(later_separators)];
            }
            std::string name;
            for (std::uint8_t length = input.byte() % 3 + 1; length > 0; --length) {
                name += letters[input.byte() % (std::size(letters) - 1)];
            }
            page += name;
            const char quote = (input.byte() & 1) != 0 ? '"' : '\'';
            page += '=';
            page += quote;
            std::string value;
            for (const std::uint8_t b : input.sized_bytes()) {
                append_utf8(value, b);
                write_character(page, b, input.byte());
            }
            page += quote;
            for (char& c : name) {
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            }
            tag.attributes.try_emplace(name, value);
            // A second separator, so that the next name never starts against a quote.
            page += ' ';
        }
        page += (input.byte() & 1) != 0 ? "/>" : ">";
        tags.push_back(std::move(tag));
    }
    page += "</head></html>";
    return page;
}

void check_written_page(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    std::vector<WrittenTag> tags;
    const std::string page = written_page(input, tags);
    for (const bool meta : {false, true}) {
        const auto found = icons::find_tags(page, meta ? "meta" : "link");
        std::size_t next = 0;
        for (const WrittenTag& tag : tags) {
            if (tag.meta == meta) {
                fuzz::require(next < found.size() && found[next] == tag.attributes);
                ++next;
            }
        }
        fuzz::require(next == found.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_written_page(data, size);
    static const vault::Url page = *vault::parse_url("https://www.shop.example/home/index.html");
    static const vault::Url site = *vault::parse_url("https://shop.example/");
    const std::string text = icons::decode_utf8_lossy(std::span(data, size));
    const auto links = icons::find_tags(text, "link");
    const auto metas = icons::find_tags(text, "meta");
    const auto ranked = icons::rank_icon_candidates(links, page);
    std::set<std::string> seen;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        fuzz::require(ranked[i].url.scheme == "https");
        fuzz::require(seen.insert(ranked[i].url.href()).second);
        if (i > 0) {
            fuzz::require(std::pair(ranked[i - 1].appearance_rank, ranked[i - 1].size_rank) <=
                          std::pair(ranked[i].appearance_rank, ranked[i].size_rank));
        }
    }
    if (const auto name = icons::site_name_of(metas)) {
        fuzz::require(!name->empty() && name->size() <= 4 * icons::max_site_name_scalars);
        fuzz::require(vault::trim(*name).size() == name->size());
    }
    const auto urls = icons::icon_urls_to_try(site, ranked);
    fuzz::require(urls.size() <= 4);
    std::set<std::string> tried;
    for (const auto& url : urls) {
        fuzz::require(tried.insert(url.href()).second);
    }
    return 0;
}
