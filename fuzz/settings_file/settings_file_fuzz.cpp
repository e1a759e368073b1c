// The settings reader on arbitrary bytes: it gives a record or "no usable file", never crashes;
// a record that reads saves to text that reads back to the same record, and that text is a fixed
// point of reading and writing. A record made from the input's bytes (every switch, choice and
// optional value), saved, reads back whole.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/prefs/prefs.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_text.h"

namespace {

using namespace vorlamen;
using fuzz::require;

void made_record_reads_back(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint64_t bits = input.u64();
    const auto bit = [&](int n) { return ((bits >> n) & 1U) != 0; };
    Prefs made;
    made.quick_unlock = bit(0);
    made.automatic_updates = bit(1);
    made.beta_updates = bit(2);
    made.lock_with_computer = bit(3);
    made.clear_clipboard = bit(4);
    made.submit_after_fill = bit(5);
    made.usage_analytics = bit(6);
    made.crash_reports = bit(7);
    made.onboarding_pending = bit(8);
    made.open_at_login_set = bit(9);
    if (bit(10)) {
        made.pinned = bit(11);
    }
    made.lock_after = static_cast<LockAfter>((bits >> 16) % 7);
    made.password_every = static_cast<PasswordEvery>((bits >> 24) % 3);
    if (bit(12)) {
        std::array<std::uint8_t, vault::item_id_bytes> id{};
        const vault::ByteView taken = input.bytes(id.size());
        std::copy(taken.begin(), taken.end(), id.begin());
        made.install_id = vault::ItemId(id);
    }
    if (bit(13)) {
        made.language = std::string(input.sized_text());
        if (!fuzz::valid_utf8(*made.language)) {
            return;
        }
    }
    const auto read = parse_prefs(format_prefs(made));
    require(read.has_value() && *read == made);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    made_record_reads_back(data, size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto prefs = parse_prefs(bytes);
    if (!prefs) {
        return 0;
    }
    const std::string saved = format_prefs(*prefs);
    const auto again = parse_prefs(saved);
    require(again.has_value() && *again == *prefs);
    require(format_prefs(*again) == saved);
    return 0;
}
