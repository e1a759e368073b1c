// The import readers and the duplicate pass beside the library calls under them, on the same
// data in the same run:
// - the CSV reader on 10,000 rows under "name,url,username,password,note", beside libcsv's bare
//   split of the same text (callbacks that count fields); rows per second are reported;
// - the JSON export reader on 10,000 logins (two sites, a one-time code and two custom fields
//   each) in 1,000 folders, beside nlohmann::json::parse of the same text, timed in turns inside
//   each iteration ("ratio");
// - the duplicate index over 10,000 vault items and 10,000 imported ones (one in ten an exact
//   duplicate of a vault item, one in ten more under 100 titles that many items share), beside a
//   std::unordered_set of the same title views built and probed the same way, timed in turns
//   ("ratio"); and, for scale, is_duplicate_item walked over 1,000 items for each of 1,000.

#include <benchmark/benchmark.h>
#include <csv.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "bench_check.h"
#include "paired_timing.h"
#include "vault/transfer/csv_import.h"
#include "vault/transfer/duplicate_items.h"
#include "vault/transfer/json_export.h"

namespace {

using namespace vorlamen::vault;
using vorlamen::bench::succeeded;

// Generates CSV, JSON and item corpora in memory and times the import readers and the duplicate
// check over them, mostly beside a plainer library call on the same data. The corpora are
// function-local statics, built on first use and then shared, and each benchmark fetches its
// corpus before its loop so that generation is not timed. The readers, the libcsv split and the
// duplicate checks compare a count with the number generated, and a wrong count stops the
// benchmark with an error. The counts here feed both the generators and those checks, so they must
// change together.
constexpr std::size_t row_count = 10'000;
constexpr std::size_t login_count = 10'000;
constexpr std::size_t folder_count = 1'000;
constexpr std::size_t vault_count = 10'000;
constexpr std::size_t imported_count = 10'000;
constexpr std::size_t shared_titles = 100;
// Kept small because the walk compares items pairwise: 1,000 against 1,000 is up to a million
// comparisons. The expected tenth of duplicates holds while this is a multiple of ten and no
// larger than either set.
constexpr std::size_t walk_count = 1'000;

std::string csv_text() {
    std::string text = "name,url,username,password,note\n";
    for (std::size_t n = 0; n < row_count; ++n) {
        const std::string i = std::to_string(n);
        // The password is quoted because it contains a comma; split naively, the row would have
        // six fields instead of five.
        text += "Site " + i + ",https://login.example" + i + ".com/signin,user" + i +
                "@example.com,\"correct, horse " + i + "\",";
        // Every fourth note holds a line break inside quotes, so 2,500 records span two lines:
        // 12,501 lines of text make 10,001 records with the header. The other rows end right after
        // the comma, which still leaves an empty fifth field.
        text += n % 4 == 0 ? "\"a note\nover two lines\"\n" : "\n";
    }
    return text;
}

std::string json_text() {
    nlohmann::ordered_json folders = nlohmann::ordered_json::array();
    for (std::size_t f = 0; f < folder_count; ++f) {
        // In nlohmann/json, a braced list of pairs that each start with a string becomes an
        // object, so this appends one object with two members.
        folders.push_back(
            {{"id", "folder-" + std::to_string(f)}, {"name", "Folder " + std::to_string(f)}});
    }
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (std::size_t n = 0; n < login_count; ++n) {
        const std::string i = std::to_string(n);
        // Login 1234 gets folder-234, so each folder holds ten logins. The nested braces under
        // fields and uris are lists of objects, not of pairs, and therefore become arrays.
        items.push_back({
            {"passwordHistory", nullptr},
            {"revisionDate", "2024-02-03T04:05:06.789Z"},
            {"creationDate", "2024-01-02T03:04:05.678Z"},
            {"id", "0f8e7d6c-5b4a-4392-8170-" + std::string(12 - i.size(), '0') + i},
            {"organizationId", nullptr},
            {"folderId", "folder-" + std::to_string(n % folder_count)},
            {"type", 1},
            {"reprompt", 0},
            {"name", "Login " + i},
            {"notes", nullptr},
            {"favorite", n % 7 == 0},
            {"fields",
             {{{"name", "Recovery"}, {"value", "code-" + i}, {"type", 1}, {"linkedId", nullptr}},
              {{"name", "Account"}, {"value", "A-" + i}, {"type", 0}, {"linkedId", nullptr}}}},
            {"login",
             {{"fido2Credentials", nlohmann::ordered_json::array()},
              {"uris",
               {{{"match", nullptr}, {"uri", "https://login.example" + i + ".com/signin"}},
                {{"match", nullptr}, {"uri", "https://example" + i + ".com"}}}},
              {"username", "user" + i + "@example.com"},
              {"password", "correct horse battery staple " + i},
              {"totp", "JBSWY3DPEHPK3PXP"}}},
            {"collectionIds", nullptr},
        });
    }
    // ordered_json keeps insertion order, so the folders come before the items in the text.
    nlohmann::ordered_json file = {{"encrypted", false}, {"folders", folders}, {"items", items}};
    return file.dump(2);
}

const std::string& csv_corpus() {
    static const std::string text = csv_text();
    return text;
}

const std::string& json_corpus() {
    static const std::string text = json_text();
    return text;
}

void BM_ImportGenericCsv(benchmark::State& state) {
    const std::string& text = csv_corpus();
    for (auto _ : state) {
        // The result is also destroyed inside the loop, so its teardown counts towards the time.
        auto result = import_generic_csv(text);
        if (!succeeded(state, result, "import_generic_csv")) {
            return;
        }
        // The header row yields no item, so 10,001 records must give 10,000 items.
        if (result->items.size() != row_count) {
            state.SkipWithError("import_generic_csv: not one item per row");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * row_count));
}
BENCHMARK(BM_ImportGenericCsv)->Unit(benchmark::kMillisecond);

// Matches libcsv's field callback; the last argument is the pointer handed to csv_parse and
// csv_fini, here the caller's counter. Field contents are ignored.
void count_field(void*, std::size_t, void* fields) {
    ++*static_cast<std::size_t*>(fields);
}

void BM_LibcsvSplit(benchmark::State& state) {
    const std::string& text = csv_corpus();
    for (auto _ : state) {
        csv_parser parser;
        // With CSV_STRICT a misplaced quote makes csv_parse stop short of the full size; with
        // CSV_STRICT_FINI a quoted field left open makes csv_fini return non-zero. The check below
        // relies on both.
        csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
        std::size_t fields = 0;
        const std::size_t parsed =
            csv_parse(&parser, text.data(), text.size(), count_field, nullptr, &fields);
        const int finished = csv_fini(&parser, count_field, nullptr, &fields);
        // Freed before the check, so the early return does not leak the parser's buffer.
        csv_free(&parser);
        // The header counts here, unlike in the importer's item count: 10,001 rows of five fields
        // make 50,005, empty notes included.
        if (parsed != text.size() || finished != 0 || fields != (row_count + 1) * 5) {
            state.SkipWithError("libcsv: the text did not split into the rows written");
            return;
        }
        benchmark::DoNotOptimize(fields);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * row_count));
}
BENCHMARK(BM_LibcsvSplit)->Unit(benchmark::kMillisecond);

void BM_ImportExportedJson(benchmark::State& state) {
    const std::string& text = json_corpus();
    vorlamen::bench::PairedTiming timing;
    // A return inside the lambda leaves only the lambda, so this flag carries a failure out to the
    // loop, which then stops before the baseline runs or a ratio is reported.
    bool going = true;
    for (auto _ : state) {
        timing.measured([&] {
            auto result = import_exported_json(text);
            if (!succeeded(state, result, "import_exported_json")) {
                going = false;
                return;
            }
            if (result->items.size() != login_count) {
                state.SkipWithError("import_exported_json: not one item per entry");
                going = false;
                return;
            }
            benchmark::DoNotOptimize(result);
        });
        if (!going) {
            return;
        }
        timing.baseline([&] {
            // The parsed value is freed inside this lambda, as the import result is in the other,
            // so both sides include their teardown.
            auto value = nlohmann::json::parse(text);
            benchmark::DoNotOptimize(value);
        });
        timing.next(state);
    }
    timing.report(state, "import_exported_json", "nlohmann_parse");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * login_count));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ImportExportedJson)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- the duplicate pass --------------------------------------------------------------------------

Item login_item(std::string title, std::size_t n) {
    // Everything but the title comes from n, so two items with the same title and different n
    // still differ in username, password and address.
    Item item;
    item.title = SecretString(title);
    Login login;
    login.username = SecretString("user" + std::to_string(n) + "@example.com");
    login.password = SecretString("correct horse battery staple " + std::to_string(n));
    login.urls.emplace_back("https://login.example" + std::to_string(n) + ".com/signin");
    item.content = std::move(login);
    item.notes = SecretString(n % 3 == 0 ? "a note" : "");
    return item;
}

struct DuplicateSets {
    std::vector<Item> vault;
    std::vector<Item> imported;
    std::size_t duplicates = 0;

    DuplicateSets() {
        vault.reserve(vault_count);
        // Items 0 to 8,999 have titles of their own. Items 9,000 to 9,999 take n % 100, so "Shared
        // 5" covers 9005, 9105 and so on up to 9905.
        for (std::size_t n = 0; n < vault_count; ++n) {
            // The last tenth shares 100 titles, ten items each.
            vault.push_back(login_item(n < vault_count - vault_count / 10
                                           ? "Site " + std::to_string(n)
                                           : "Shared " + std::to_string(n % shared_titles),
                                       n));
        }
        imported.reserve(imported_count);
        for (std::size_t n = 0; n < imported_count; ++n) {
            if (n % 10 == 0) {
                // A copy of the vault item at the same position, hence 1,000 duplicates in all;
                // those from 9,000 on carry shared titles, so the index must find them among items
                // that match by title alone.
                imported.push_back(vault[n % vault_count]);
                imported.back().favorite = true;  // not compared: still a duplicate
                ++duplicates;
            } else if (n % 10 == 1) {
                // Ten more under each shared title.
                imported.push_back(login_item("Shared " + std::to_string(n / 10 % shared_titles),
                                              vault_count + n));
            } else {
                // Numbers from 10,000 up are not used in the vault, so these logins match nothing
                // there, and the new titles do not recur within the import either.
                imported.push_back(login_item("New " + std::to_string(n), vault_count + n));
            }
        }
    }
};

const DuplicateSets& duplicate_sets() {
    static const DuplicateSets sets;
    return sets;
}

void BM_DuplicateIndex(benchmark::State& state) {
    const DuplicateSets& sets = duplicate_sets();
    vorlamen::bench::PairedTiming timing;
    bool going = true;
    for (auto _ : state) {
        timing.measured([&] {
            // Built anew in each round, since adding the imported items changes it; construction
            // and destruction are part of the measured work.
            DuplicateIndex index(vault_count + imported_count);
            for (const Item& item : sets.vault) {
                index.add(item);
            }
            std::size_t dropped = 0;
            for (const Item& item : sets.imported) {
                if (index.has_duplicate(item)) {
                    ++dropped;
                } else {
                    // An item that is kept joins the index, so later imported items are checked
                    // against it too. The index ends up having taken in 19,000 items: 10,000 from
                    // the vault and 9,000 imported.
                    index.add(item);
                }
            }
            if (dropped != sets.duplicates) {
                state.SkipWithError("DuplicateIndex: not the duplicates made");
                going = false;
                return;
            }
            benchmark::DoNotOptimize(dropped);
        });
        if (!going) {
            return;
        }
        timing.baseline([&] {
            // The views borrow the titles of the static sets, which outlive this set, so no text
            // is copied.
            std::unordered_set<std::string_view> titles;
            titles.reserve(vault_count + imported_count);
            for (const Item& item : sets.vault) {
                titles.insert(item.title.view());
            }
            std::size_t found = 0;
            for (const Item& item : sets.imported) {
                // A title match is weaker than a duplicate: the 1,000 copies and the 1,000 shared
                // titles both hit, giving 2,000 where the index drops 1,000. That is why found is
                // not checked against sets.duplicates.
                if (titles.contains(item.title.view())) {
                    ++found;
                } else {
                    titles.insert(item.title.view());
                }
            }
            benchmark::DoNotOptimize(found);
        });
        timing.next(state);
    }
    timing.report(state, "duplicate_index", "title_set");
    // Vault and imported items both count, 20,000 a round, as both pass through the index.
    state.SetItemsProcessed(
        static_cast<std::int64_t>(state.iterations() * (vault_count + imported_count)));
}
BENCHMARK(BM_DuplicateIndex)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IsDuplicateItemWalk(benchmark::State& state) {
    const DuplicateSets& sets = duplicate_sets();
    // Covers vault items 0 to 999, all with titles of their own; the copies among the first 1,000
    // imported items have their originals in this range.
    const std::span<const Item> vault(sets.vault.data(), walk_count);
    for (auto _ : state) {
        std::size_t dropped = 0;
        for (std::size_t n = 0; n < walk_count; ++n) {
            // Items that are not duplicates are not added to the span, so unlike the index pass
            // this compares with vault items only.
            dropped += is_duplicate_item(sets.imported[n], vault) ? 1 : 0;
        }
        // Imported items 0, 10, 20 up to 990 are the copies, which makes 100.
        if (dropped != walk_count / 10) {
            state.SkipWithError("is_duplicate_item: not the duplicates made");
            return;
        }
        benchmark::DoNotOptimize(dropped);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * walk_count));
}
BENCHMARK(BM_IsDuplicateItemWalk)->Unit(benchmark::kMillisecond);

}  // namespace
