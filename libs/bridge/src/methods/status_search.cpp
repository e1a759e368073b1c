// status, search, show_app and show_page.

#include <algorithm>
#include <numeric>
#include <string_view>
#include <vector>

#include "method_table.h"
#include "vault/base/search_fold.h"
#include "vault/base/unicode.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/web/url.h"

namespace vorlamen::bridge::methods {

namespace {

// The folded query's words, split at Unicode white space; empty pieces dropped.
std::vector<std::string_view> query_words(const vault::SecretString& folded) {
    // The words are views into `folded`, so `folded` must outlive them. For "ab  cd", the blank at
    // offset 2 pushes "ab" and sets `start` to 3; the blank at 3 finds `offset == start` and
    // pushes nothing; the tail "cd" is pushed after the loop. An empty or blank query gives no
    // words.
    std::vector<std::string_view> words;
    const std::string_view text = folded.view();
    std::size_t start = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const vault::CodePoint point = vault::code_point_at(text, offset);
        // A reported length of 0 counts as one byte, so that the loop still moves on and ends.
        const std::size_t length = point.length == 0 ? 1 : point.length;
        if (vault::is_white_space(point.value)) {
            if (offset > start) {
                words.push_back(text.substr(start, offset - start));
            }
            start = offset + length;
        }
        offset += length;
    }
    if (text.size() > start) {
        words.push_back(text.substr(start));
    }
    return words;
}

// Every word occurs in `text`; stops at the first missing one.
bool matches(std::string_view text, std::span<const std::string_view> words) {
    // With no words this is true for any text, so a blank query lists every candidate up to the
    // limit.
    return std::ranges::all_of(words,
                               [&](std::string_view word) { return text.find(word) != text.npos; });
}

// Both searches stop at one match over the limit. That extra entry tells a cut list from one that
// fits exactly; it is removed here and does not reach the caller.
Done items_reply(std::vector<ItemSummary> found) {
    const bool truncated = found.size() > max_search_results;
    if (truncated) {
        found.resize(max_search_results);
    }
    return ok(ItemsResult{std::move(found), truncated});
}

// Filters summaries prepared beforehand, taking them in the order of `title_order`, whose values
// are indexes into `entries`. Matches come out in that order, so stopping early keeps the first
// ones.
Done search_cached(const MethodDeps& deps, const VaultView& view,
                   std::span<const std::string_view> words) {
    // `fresh` is given a thumbnailer by dereference, so this one takes its place when `deps` has
    // none.
    NoThumbnailer none;
    auto held = deps.summaries->fresh(view, deps.thumbnailer != nullptr ? *deps.thumbnailer : none);
    if (!held) {
        return fail(held.error());
    }
    const CachedSummaries& cached = **held;
    std::vector<ItemSummary> found;
    for (const std::uint32_t position : cached.title_order) {
        const CachedSummary& entry = cached.entries[position];
        if (matches(entry.search_text.view(), words)) {
            found.push_back(to_item_summary(entry.texts));
            if (found.size() > max_search_results) {
                break;
            }
        }
    }
    return items_reply(std::move(found));
}

// Every listed item summarised on each call, folded while matches are still wanted.
Done search_uncached(const MethodDeps& deps, const VaultView& view,
                     std::span<const std::string_view> words) {
    auto store = require_vault(view);
    if (!store) {
        return fail(store.error());
    }
    // Begun before the icons and items are read and held until return, so that both reads fall
    // inside one transaction.
    auto snapshot = (*store)->read_transaction();
    if (!snapshot) {
        return fail(bridge_error_from_vault(snapshot.error()));
    }
    auto icons = vault::list_site_icons(**store);
    if (!icons) {
        return fail(bridge_error_from_vault(icons.error()));
    }
    auto items = vault::list_items(**store, vault::ItemFilter::Live);
    if (!items) {
        return fail(bridge_error_from_vault(items.error()));
    }
    // The context points at `icons`, which must stay in place while items are summarised.
    SummaryContext context{view, &*icons, deps.thumbnailer, {}, nullptr};
    std::vector<ItemSummary> summaries;
    // `keys[i]` is the lower-case title of `summaries[i]`. An item of a hidden kind is skipped
    // before either vector grows, which keeps the indexes in step.
    std::vector<vault::SecretString> keys;
    for (const vault::SharedItem& item : *items) {
        if (!is_visible_kind(item->content.kind())) {
            continue;
        }
        summaries.push_back(summarize_item(*item, context));
        keys.push_back(vault::to_lower_case(summaries.back().title));
    }
    // Positions are sorted instead of the summaries, so both vectors keep matching indexes. The
    // stable sort leaves items with equal titles in the order `list_items` gave them.
    std::vector<std::size_t> order(summaries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a].view() < keys[b].view(); });
    std::vector<ItemSummary> found;
    for (const std::size_t position : order) {
        ItemSummary& summary = summaries[position];
        if (summary.archived_at) {
            continue;
        }
        // The spaces keep the fields apart: title "ab" and subtitle "cd" become "ab cd", in which
        // the word "bc" is not found.
        std::string joined = summary.title + " " + summary.subtitle;
        for (const std::string& tag : summary.tags) {
            joined += " " + tag;
        }
        for (const std::string& url : summary.urls) {
            joined += " " + url;
        }
        const vault::SecretString folded = vault::fold_for_search(joined);
        std::fill(joined.begin(), joined.end(), '\0');
        if (matches(folded.view(), words)) {
            // Moving out of `summaries` is fine because `order` holds each position once, so the
            // emptied entry is not read again.
            found.push_back(std::move(summary));
            if (found.size() > max_search_results) {
                break;
            }
        }
    }
    return items_reply(std::move(found));
}

}  // namespace

// Answers from the request context alone, without opening the store, so it also works with no
// vault at hand.
Done status(const MethodDeps&, RequestContext& context, const StatusRequest&) {
    BridgeStatus status;
    status.status = vault_state_of(context.vault != nullptr, context.vault_exists);
    status.shortcut = context.shortcut;
    status.theme_light = context.theme_light;
    status.submit_after_fill = context.submit_after_fill;
    return ok(StatusResult{std::move(status)});
}

// `words` points into `folded`, which therefore has to live until the chosen search returns. The
// query goes through the same folding as the item text in `search_uncached`, so the two can be
// compared byte by byte.
Done search(const MethodDeps& deps, RequestContext& context, const SearchRequest& request) {
    const vault::SecretString folded = vault::fold_for_search(request.query);
    const std::vector<std::string_view> words = query_words(folded);
    const VaultView view = view_of(context);
    if (deps.summaries != nullptr) {
        return search_cached(deps, view, words);
    }
    return search_uncached(deps, view, words);
}

Done show_app(const MethodDeps&, RequestContext&, const ShowAppRequest&) {
    return ok(DoneResult{}, ShowAppAction{});
}

// A URL that does not parse, or whose scheme is neither http nor https (ftp, say), leaves
// `action.url` unset, yet the reply still succeeds. An accepted one is passed on as the parser's
// `href()`, not as the request's own text.
Done show_page(const MethodDeps&, RequestContext&, const ShowPageRequest& request) {
    ShowPageAction action;
    auto url = vault::parse_url(request.url);
    if (url && (url->scheme == "http" || url->scheme == "https")) {
        action.url = url->href();
    }
    return ok(DoneResult{}, std::move(action));
}

}  // namespace vorlamen::bridge::methods
