// Drafts of items as the item form and the bulk edit make and save them, beside the work they
// must stay close to: a deep copy of the same items, libphonenumber's own Parse and Format of the
// same phones, and glibc's strptime with timegm on the same time texts. The login round and the
// bulk edit's merge of 1,000 drafts are timed in turns beside a deep copy of the same drafts
// ("ratio" = ours / copy).
#include <benchmark/benchmark.h>
#include <phonenumbers/phonenumberutil.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bench_check.h"
#include "paired_timing.h"
#include "platform/clock.h"
#include "vault/draft/draft.h"
#include "vault/draft/draft_dates.h"
#include "vault/item/totp_record.h"

namespace {

using namespace vorlamen::vault;
namespace pn = i18n::phonenumbers;
using vorlamen::bench::must;
using vorlamen::bench::succeeded;

// Shared by the drafts and the bulk build, so texts are made and read under the same region and
// date style.
const DraftLocale locale{"US", DateStyle::YearFirst};
constexpr std::size_t login_count = 10'000;
constexpr std::size_t bulk_count = 1'000;

Item sample_login(std::size_t n) {
    const std::string suffix = std::to_string(n);
    Login login;
    login.username = SecretString("user" + suffix + "@example.com");
    login.password = SecretString("correct horse battery " + suffix);
    login.urls = {SecretString("https://login.example" + suffix + ".com/sign-in"),
                  SecretString("accounts.example" + suffix + ".com"),
                  SecretString("https://m.example" + suffix + ".com")};
    static constexpr std::uint8_t secret[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    login.totp = must(TotpRecord::make(SecretBytes(std::span<const std::uint8_t>(secret)),
                                       TotpAlgorithm::SHA1, 6, 30),
                      "TotpRecord::make");
    Item item;
    item.title = SecretString("Example " + suffix);
    item.content = std::move(login);
    for (int f = 0; f < 5; ++f) {
        item.fields.push_back(CustomField{SecretString("field " + std::to_string(f)),
                                          SecretString("value " + suffix), FieldKind::Text});
    }
    item.tags = {SecretString("work"), SecretString("mail"), SecretString("tag" + suffix)};
    item.updated_at = 1;
    return item;
}

std::vector<Item> sample_logins(std::size_t count) {
    std::vector<Item> items;
    items.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        items.push_back(sample_login(n));
    }
    return items;
}

// Timed in turns beside a deep copy of the same items. Each round's output is the next round's
// input, so no copy is timed on our side.
void BM_LoginFromItemAndBuildItem(benchmark::State& state) {
    std::vector<Item> items = sample_logins(login_count);
    // A second set, because the round moves its items out and back. The copy side needs input that
    // our side never touches.
    const std::vector<Item> originals = sample_logins(login_count);
    vorlamen::bench::time_in_turns(
        state, "draft_round",
        [&] {
            for (Item& item : items) {
                // The draft must be read from the item before the next line moves the item away.
                const Draft draft = Draft::from_item(item, locale);
                auto built = draft.build_item(std::move(item));
                if (!succeeded(state, built, "build_item")) {
                    // The item was already moved into the failed build, so the round cannot go on
                    // with it.
                    return false;
                }
                // Puts the built item back in its slot, so the next round finds a whole item
                // there.
                item = std::move(*built);
            }
            return true;
        },
        "deep_copy",
        [&] {
            for (const Item& item : originals) {
                Item copy = item;
                benchmark::DoNotOptimize(copy);
            }
        });
    // Counts one turn as 10,000 items although both sides ran over them: 3 iterations report
    // 30,000.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * login_count));
}
BENCHMARK(BM_LoginFromItemAndBuildItem)->Unit(benchmark::kMillisecond)->UseManualTime();

// Every number starts with a plus and its country code, so the library takes the country from the
// number and does not fall back on the "US" passed to Parse. The six calling codes all differ,
// which spreads the work over several countries' formats.
const std::vector<std::string> phones = {"+5511987654321", "+12025550123",  "+442079460958",
                                         "+4930901820",    "+351912345678", "+81312345678"};

// Runs in a plain loop and not in turns. It is compared with the libphonenumber benchmark below by
// items per second, as both count one item per phone.
void BM_IdentityFromItemAndBuildItem(benchmark::State& state) {
    std::vector<Item> items;
    for (const std::string& phone : phones) {
        Identity identity;
        identity.first_name = SecretString("Ana");
        identity.phone = SecretString(phone);
        Item item;
        item.content = std::move(identity);
        items.push_back(std::move(item));
    }
    for (auto _ : state) {
        for (Item& item : items) {
            const Draft draft = Draft::from_item(item, locale);
            // The item is moved in and the result moved back, as in the login round, so no deep
            // copy of ours enters the timed loop.
            auto built = draft.build_item(std::move(item));
            if (!succeeded(state, built, "build_item")) {
                return;
            }
            item = std::move(*built);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items.size()));
}
BENCHMARK(BM_IdentityFromItemAndBuildItem);

// What the two conversions need of the library at the least: read the number and write it, once
// for showing and once for storing.
void BM_LibphonenumberParseAndFormatBaseline(benchmark::State& state) {
    // The library's single instance is fetched before the loop, so setting it up is not timed.
    const pn::PhoneNumberUtil& util = *pn::PhoneNumberUtil::GetInstance();
    std::string shown;
    std::string stored;
    for (auto _ : state) {
        for (const std::string& phone : phones) {
            pn::PhoneNumber number;
            util.Parse(phone, "US", &number);
            // The two formats differ: "+12025550123" is shown as "(202) 555-0123" and stored as
            // "+12025550123". The strings live outside the loop, so their buffers are reused
            // between phones.
            util.Format(number, pn::PhoneNumberUtil::NATIONAL, &shown);
            pn::PhoneNumber again;
            util.Parse(phone, "US", &again);
            util.Format(again, pn::PhoneNumberUtil::E164, &stored);
            benchmark::DoNotOptimize(stored);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * phones.size()));
}
BENCHMARK(BM_LibphonenumberParseAndFormatBaseline);

// Draft n is made from sample login n, so these drafts line up by index with the items of
// `sample_logins`. `BM_BuildBulkItems` uses both lists side by side.
std::vector<Draft> sample_drafts(std::size_t count) {
    std::vector<Draft> drafts;
    drafts.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        drafts.push_back(Draft::from_item(sample_login(n), locale));
    }
    return drafts;
}

// The merge only reads the constant drafts, so every turn works on the same input, and the other
// side copies those very drafts.
void BM_MergeForBulkEdit(benchmark::State& state) {
    const std::vector<Draft> drafts = sample_drafts(bulk_count);
    vorlamen::bench::time_in_turns(
        state, "merge", [&] { benchmark::DoNotOptimize(Draft::merge_for_bulk_edit(drafts)); },
        "deep_copy",
        [&] {
            std::vector<Draft> copy = drafts;
            benchmark::DoNotOptimize(copy);
        });
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * bulk_count));
}
BENCHMARK(BM_MergeForBulkEdit)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same copy as in the merge benchmark, but timed alone. It gives a figure to hold
// `BM_BuildBulkItems` against, which has no paired side of its own.
void BM_DraftCopyBaseline(benchmark::State& state) {
    const std::vector<Draft> drafts = sample_drafts(bulk_count);
    for (auto _ : state) {
        std::vector<Draft> copy = drafts;
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * bulk_count));
}
BENCHMARK(BM_DraftCopyBaseline)->Unit(benchmark::kMillisecond);

void BM_BuildBulkItems(benchmark::State& state) {
    std::vector<Item> items = sample_logins(bulk_count);
    const std::vector<Draft> drafts = sample_drafts(bulk_count);
    const Draft merged = *Draft::merge_for_bulk_edit(drafts);
    // `merged` stays as it was before the edit and `edited` gets one more tag and new notes. Both
    // are passed on, so the build can tell what the edit changed from what merely differs between
    // the items.
    Draft edited = merged;
    edited.tags.emplace_back("bulk");
    edited.set(FieldId::Notes, "edited in bulk");
    for (auto _ : state) {
        // The items are moved in and come back as the result, so from the second round on the
        // input has already been through this edit.
        auto built = build_bulk_items(std::move(items), edited, merged, locale);
        if (!succeeded(state, built, "build_bulk_items")) {
            // The items were moved into the failed call, so there is nothing left to run another
            // round on.
            break;
        }
        items = std::move(*built);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * bulk_count));
}
BENCHMARK(BM_BuildBulkItems)->Unit(benchmark::kMillisecond);

// RFC 3339 texts without fractions, which strptime cannot read.
std::vector<std::string> sample_times() {
    std::vector<std::string> texts;
    texts.reserve(login_count);
    for (std::size_t n = 0; n < login_count; ++n) {
        char text[40];
        // Each part stays in a range that makes a real date: days run from 1 to 28 and so fit any
        // month, years from 1970 to 2069, offsets up to 13 hours with minutes in quarters. For n =
        // 1 the text is "1971-02-02T01:01:07+01:15". A text is 25 characters long, which fits the
        // buffer with its ending zero.
        std::snprintf(text, sizeof text, "%04zu-%02zu-%02zuT%02zu:%02zu:%02zu%c%02zu:%02zu",
                      1970 + n % 100, 1 + n % 12, 1 + n % 28, n % 24, n % 60, (n * 7) % 60,
                      n % 2 ? '+' : '-', n % 14, (n * 15) % 60);
        texts.emplace_back(text);
    }
    return texts;
}

// The texts are made before the loop, so building them is not timed. One iteration parses all
// 10,000, the same count as the strptime benchmark, and the two rates compare directly.
void BM_ParseTimestamp(benchmark::State& state) {
    const std::vector<std::string> texts = sample_times();
    for (auto _ : state) {
        for (const std::string& text : texts) {
            benchmark::DoNotOptimize(parse_timestamp(text));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_ParseTimestamp);

void BM_StrptimeTimegmBaseline(benchmark::State& state) {
    const std::vector<std::string> texts = sample_times();
    for (auto _ : state) {
        for (const std::string& text : texts) {
            // Cleared for each text, because strptime sets just the fields its format names and
            // would leave the others as they were.
            std::tm fields{};
            if (strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S%z", &fields) != nullptr) {
                // Read before timegm, which takes the fields as UTC and resets the offset in the
                // struct. For "1971-02-02T01:01:07+01:15" the offset is 4500 seconds, and
                // subtracting it gives 23:46:07 UTC on the day before. The factor of 1000 turns
                // seconds into milliseconds.
                const long offset = fields.tm_gmtoff;
                benchmark::DoNotOptimize((timegm(&fields) - offset) * 1000);
            }
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_StrptimeTimegmBaseline);

}  // namespace
