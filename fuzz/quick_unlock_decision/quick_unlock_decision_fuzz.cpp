// The quick-unlock decision on arbitrary input: the clock (before 1970 included), the period, the
// protector's enrolment and the bytes of quick-unlock.json. It ends in yes or no: yes exactly
// when there is an enrolment and the record reads, is of that enrolment, and was confirmed
// neither at 0 nor after now and strictly less than the period before now (seconds, 0 before
// 1970).

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "account/unlock/vault_unlock.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "platform/testing/fixed_clock.h"
#include "sync/account/quick_unlock.h"
#include "vault/base/encoding.h"

namespace {

class FuzzedProtector final : public vorlamen::sync::QuickUnlockProtector {
  public:
    std::optional<vorlamen::vault::Bytes> enrollment() override { return enrolled; }
    std::expected<vorlamen::vault::Bytes, vorlamen::sync::QuickUnlockRefused> create_key()
        override {
        return std::unexpected(vorlamen::sync::QuickUnlockRefused{});
    }
    std::expected<vorlamen::vault::Bytes, vorlamen::sync::QuickUnlockRefused> seal(
        vorlamen::vault::ByteView, vorlamen::vault::ByteView) override {
        return std::unexpected(vorlamen::sync::QuickUnlockRefused{});
    }
    std::expected<vorlamen::vault::SecretBytes, vorlamen::sync::QuickUnlockRefused> open(
        vorlamen::vault::ByteView, vorlamen::vault::ByteView, std::string_view) override {
        return std::unexpected(vorlamen::sync::QuickUnlockRefused{});
    }
    void discard(vorlamen::vault::ByteView) noexcept override {}

    std::optional<vorlamen::vault::Bytes> enrolled;
};

// A folder of this process's own for the record, removed when the process ends.
struct RecordDir {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("quick_unlock_decision_fuzz." + std::to_string(::getpid()));
    RecordDir() { std::filesystem::create_directories(dir); }
    ~RecordDir() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

const std::filesystem::path& record_path() {
    static const RecordDir dir;
    static const std::filesystem::path path = dir.dir / "quick-unlock.json";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorlamen::fuzz::FuzzInput input(data, size);
    const auto clock_millis = static_cast<std::int64_t>(input.u64());
    const std::uint64_t period = input.u64();
    auto protector = std::make_shared<FuzzedProtector>();
    const std::uint8_t has_enrolment = input.byte();
    const vorlamen::vault::ByteView enrolment = input.sized_bytes();
    if ((has_enrolment & 1) != 0) {
        protector->enrolled = vorlamen::vault::Bytes(enrolment.begin(), enrolment.end());
    }
    const std::string_view file = input.rest_text();
    {
        std::ofstream out(record_path(), std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }

    const vorlamen::sync::QuickUnlockStore store(record_path(), protector, period);
    const vorlamen::platform::testing::FixedClock clock(clock_millis);
    const std::uint64_t now = vorlamen::unix_seconds(clock);
    vorlamen::fuzz::require(
        now == (clock_millis < 0 ? 0 : static_cast<std::uint64_t>(clock_millis) / 1000));
    const auto record = store.read_quick_unlock();
    const bool allowed = record.has_value() && protector->enrolled.has_value() &&
                         record->enrolled == vorlamen::vault::encode_base64(*protector->enrolled) &&
                         record->passwordConfirmedAt != 0 && record->passwordConfirmedAt <= now &&
                         now - record->passwordConfirmedAt < period;
    vorlamen::fuzz::require(vorlamen::quick_unlock_allowed(store, now) == allowed);
    return 0;
}
