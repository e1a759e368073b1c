// The zipped export reader beside the library calls under it, on the same archive, timed in turns
// inside each iteration ("ratio"): read_zipped_export of an archive whose deflated "export.data"
// holds 10,000 entries (logins with two sections of three fields, cards, identities and notes in
// turn), beside libarchive's read of that entry plus nlohmann::json::parse of it.

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_check.h"
#include "paired_timing.h"
#include "platform/testing/fake_random.h"
#include "platform/testing/fixed_clock.h"
#include "vault/transfer/zipped_export.h"

namespace {

using namespace vorlamen::vault;
using vorlamen::bench::succeeded;
using Json = nlohmann::ordered_json;

// A multiple of four, so entry() makes 2,500 of each kind. The same count is checked against the
// items read and scales the throughput, so a change here carries through all three.
constexpr std::size_t entry_count = 10'000;

// The value is wrapped in an object whose one key names its type: field("PIN", "pin", "concealed",
// "1234") gives {"title":"PIN","id":"pin","value":{"concealed":"1234"}}. It is taken as Json, so a
// number or a whole object can be passed as well as text.
Json field(const std::string& title, const std::string& id, const std::string& key, Json value) {
    return {{"title", title}, {"id", id}, {"value", {{key, std::move(value)}}}};
}

// The index alone decides the entry: n = 6 gives "uuid-6", createdAt 1700000006 and, as 6 % 4 is
// 2, an identity. No two entries share a uuid or title.
Json entry(std::size_t n) {
    const std::string i = std::to_string(n);
    Json entry = {{"uuid", "uuid-" + i}, {"createdAt", 1700000000 + n}, {"updatedAt", 1700000500}};
    switch (n % 4) {
        case 0:
            entry["categoryUuid"] = "001";
            entry["overview"] = {{"title", "Site " + i},
                                 {"urls", {{{"url", "https://login.example" + i + ".com"}}}},
                                 {"tags", {"work"}}};
            // The brace depth decides the JSON shape: a list made up of pairs that start with a
            // string becomes an object, and one more pair of braces around it makes an array
            // holding that object. Dropping a level turns a list of sections into a single object.
            entry["details"] = {
                {"loginFields",
                 {{{"value", "user" + i + "@example.com"}, {"designation", "username"}},
                  {{"value", "correct horse " + i}, {"designation", "password"}}}},
                {"sections",
                 {{{"title", "Account"},
                   {"fields",
                    {field("PIN", "pin", "concealed", "1234"),
                     field("Recovery", "rec", "url", "https://example.com/r"),
                     field("Member since", "since", "date", 1600000000)}}},
                  {{"title", "More"},
                   {"fields",
                    {field("Plan", "plan", "string", "family"),
                     field("Mail", "mail", "email", "a@example.com"),
                     field("Code", "code", "totp", "JBSWY3DPEHPK3PXP")}}}}}};
            break;
        case 1:
            entry["categoryUuid"] = "002";
            entry["overview"] = {{"title", "Card " + i}};
            entry["details"] = {
                {"sections",
                 {{{"fields",
                    {field("number", "ccnum", "creditCardNumber", "4111 1111 1111 1111"),
                     field("name", "cardholder", "string", "ANA LIMA"),
                     field("expiry", "expiry", "monthYear", 202709)}}}}}};
            break;
        case 2:
            entry["categoryUuid"] = "004";
            entry["overview"] = {{"title", "Identity " + i}};
            // The address is an object inside the field's value, one level deeper than the plain
            // text beside it.
            entry["details"] = {
                {"sections",
                 {{{"fields",
                    {field("first", "firstname", "string", "Ana"),
                     field("last", "lastname", "string", "Lima"),
                     field("address", "address", "address",
                           {{"street", "Rua A"}, {"city", "SP"}, {"country", "br"}})}}}}}};
            break;
        // Takes the remainder 3. The text holds a real line break, which dump() writes as an
        // escape.
        default:
            entry["categoryUuid"] = "003";
            entry["overview"] = {{"title", "Note " + i}};
            entry["details"] = {{"notesPlain", "a note\nover two lines " + i}};
            break;
    }
    return entry;
}

std::string export_text() {
    Json items = Json::array();
    for (std::size_t n = 0; n < entry_count; ++n) {
        items.push_back(entry(n));
    }
    // The entries end up at accounts[0].vaults[0].items. The ordered Json type keeps members in
    // the order they were added, so the text is the same in each run.
    Json data = {
        {"accounts", {{{"vaults", {{{"attrs", {{"name", "Personal"}}}, {"items", items}}}}}}}};
    return data.dump();
}

std::string archive_of(const std::string& text) {
    // libarchive writes into this fixed block and cannot grow it, so it has the full uncompressed
    // size plus 1 MiB for headers and for data that deflate fails to shrink.
    std::vector<char> out(text.size() + (1 << 20));
    std::size_t used = 0;
    struct archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    // The option is addressed to the zip module, so the format has to be set first, and the header
    // written later depends on it.
    archive_write_set_options(writer, "zip:compression=deflate");
    archive_write_open_memory(writer, out.data(), out.size(), &used);
    struct archive_entry* header = archive_entry_new();
    archive_entry_set_pathname(header, "export.data");
    // libarchive accepts no more data for an entry than its declared size, so the full length must
    // be set before the header is written.
    archive_entry_set_size(header, static_cast<la_int64_t>(text.size()));
    archive_entry_set_filetype(header, AE_IFREG);
    archive_entry_set_perm(header, 0644);
    archive_write_header(writer, header);
    archive_write_data(writer, text.data(), text.size());
    archive_entry_free(header);
    // Closing writes the zip's central directory and the last buffered bytes. Only then is the
    // used count final, so the string is cut from the buffer afterwards.
    archive_write_close(writer);
    archive_write_free(writer);
    return std::string(out.data(), used);
}

// Built on the first call and kept, since the library may call the benchmark function several
// times while it settles the iteration count.
const std::string& zipped() {
    static const std::string bytes = archive_of(export_text());
    return bytes;
}

void BM_ReadZippedExport(benchmark::State& state) {
    vorlamen::platform::testing::FixedClock clock(1'750'000'000'000);
    vorlamen::platform::testing::FixedRandom random({0x42});
    // The archive is made here, before anything is timed.
    const std::string& bytes = zipped();
    vorlamen::bench::PairedTiming timing;
    // A return inside the lambda leaves only the lambda, so this flag carries a failure out to the
    // loop.
    bool going = true;
    for (auto _ : state) {
        timing.measured([&] {
            auto result = read_zipped_export(zipped(), clock, random);
            if (!succeeded(state, result, "read_zipped_export")) {
                going = false;
                return;
            }
            // A reader that dropped entries would do less work and look faster, so a wrong count
            // ends the run instead of being timed.
            if (result->items.size() != entry_count) {
                state.SkipWithError("read_zipped_export: not one item per entry");
                going = false;
                return;
            }
            benchmark::DoNotOptimize(result->items.data());
        });
        if (!going) {
            return;
        }
        timing.baseline([&] {
            struct archive* reader = archive_read_new();
            // The seekable reader goes by the central directory, so the entry's size is already
            // known when its header is returned and the buffer can be sized in one step.
            archive_read_support_format_zip_seekable(reader);
            archive_read_open_memory(reader, bytes.data(), bytes.size());
            struct archive_entry* header = nullptr;
            std::string content;
            while (archive_read_next_header(reader, &header) == ARCHIVE_OK) {
                if (std::string_view(archive_entry_pathname(header)) == "export.data") {
                    content.resize(static_cast<std::size_t>(archive_entry_size(header)));
                    archive_read_data(reader, content.data(), content.size());
                    break;
                }
            }
            archive_read_free(reader);
            auto json = nlohmann::json::parse(content);
            benchmark::DoNotOptimize(json.size());
        });
        timing.next(state);
    }
    timing.report(state, "read_zipped_export", "libarchive_read_and_parse");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * entry_count));
}
// With manual time the library counts only the time handed to it per iteration, not the whole
// loop, which also runs the baseline.
BENCHMARK(BM_ReadZippedExport)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
