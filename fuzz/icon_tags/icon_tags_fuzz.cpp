// The tag scan and the icon discovery on any page text: bytes decoded as a fetched page is,
// scanned for "link" and "meta", ranked against a fixed page URL and read for a site name. Every
// candidate must be an https URL met once, in rank order; a name must be short and clean; the
// URLs to try must be at most four with no repeats.

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>

#include "fuzz_check.h"
#include "icons/icon_discovery.h"
#include "icons/tag_scan.h"
#include "vault/base/unicode.h"

using namespace vorlamen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
