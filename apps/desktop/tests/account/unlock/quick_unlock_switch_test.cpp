/*
 * Checks that turning quick unlock on or off keeps two files in step: the quick-unlock record and
 * the setting in settings.json. A fixture builds an account service over a temporary folder, and a
 * table of cases puts it into a starting state, flips the switch once and looks at the result,
 * both files and standard error. Where the switch fails, settings.json has to be left as it was. A
 * separate test flips the switch on twice to see the confirmation time move with the clock.
 */
#include "account/unlock/quick_unlock_switch.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "base/prefs/prefs.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/stub_programs.h"
#include "sync/account/account_service.h"
#include "sync/testing/memory_sealer.h"
#include "tests/account/unlock/fake_protector.h"
#include "vault/web/url.h"

namespace vorlamen::onboarding {
namespace {

namespace fs = std::filesystem;
using Error = QuickUnlockSwitchError;

// In seconds, as the record keeps it; the fixed clock takes milliseconds, hence the factor of 1000
// where it is set.
constexpr std::int64_t now_seconds = 1700000000;
// Starts as false, so a case that turns quick unlock on has to change the value, while a failed
// one is held to these exact bytes.
constexpr std::string_view old_settings = "{\n  \"quickUnlock\": false\n}";

// Gives nothing when the file can't be opened, which compares unequal to any text, so a missing
// settings.json fails the check instead of passing as empty. Binary mode keeps line endings as
// they are on disk.
std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A service over a fresh data folder whose settings.json holds `old_settings`.
class QuickUnlockSwitch {
  public:
    explicit QuickUnlockSwitch(bool supported_protector) {
        std::shared_ptr<sync::QuickUnlockProtector> protector;
        if (supported_protector) {
            // `fake` and `folder` have member initialisers, so both exist before this constructor
            // body runs.
            protector = fake;
        } else {
            protector = std::make_shared<sync::UnsupportedProtector>();
        }
        auto api = sync::ApiClient::create(*vault::parse_url("http://127.0.0.1:9/"), std::nullopt);
        EXPECT_TRUE(api.has_value());
        sync::AccountServiceParts parts{*api, folder.path(),
                                        std::make_shared<sync::testing::MemorySealer>(), protector};
        // The service is given a pointer to the fixture's clock, so a later `set_millis` changes
        // the time it reads. The clock has to outlive the service.
        parts.clock = &clock;
        auto made = sync::AccountService::create(std::move(parts));
        EXPECT_TRUE(made.has_value());
        accounts = std::move(*made);
        folder.file("settings.json", old_settings);
    }

    sync::AccountService& service() { return *accounts; }
    fs::path record() const { return accounts->quick_unlock().path(); }
    fs::path settings() const { return accounts->settings_path(); }
    // Puts a fixed key in the service's memory, as if a password unlock had just left it there.
    // Without it, turning quick unlock on fails with `Error::Storage`.
    void remember_key() {
        std::array<std::uint8_t, sync::unlock_key_bytes> key{};
        key.fill(7);
        accounts->remember_unlock_key(key);
    }

    platform::testing::StubFolder folder;
    std::shared_ptr<testing::FakeProtector> fake = std::make_shared<testing::FakeProtector>();
    platform::testing::FixedClock clock{now_seconds * 1000};
    // Declared last and so destroyed first, while the folder and the clock it was built with still
    // exist.
    sync::Accounts accounts;
};

// What lies in the data folder before the switch is flipped. The last two put a folder where a
// file operation needs a file, to make that step fail.
enum class Setup { Nothing, Record, UndeletableRecord, SettingsTmpFolder };

// One flip of the switch with its starting state and outcome. The defaults describe a working
// setup that ends without a record, so a case names only what differs.
struct SwitchCase {
    const char* name;
    bool enabled;
    bool supported_protector = true;
    bool key_remembered = true;
    Setup setup = Setup::Nothing;
    std::optional<Error> error = std::nullopt;
    bool record_after = false;
    std::optional<bool> setting_after =
        std::nullopt;  // none: settings.json byte for byte as it was
    bool logs_settings = false;
};

class SetQuickUnlockTest : public ::testing::TestWithParam<SwitchCase> {};

// The steps run in a fixed order: remember the key, prepare the folder, flip the switch under
// capture, then compare. The prepared state is built by other calls than the one under test.
TEST_P(SetQuickUnlockTest, RecordAndSettingAgree) {
    const SwitchCase& c = GetParam();
    QuickUnlockSwitch fixture(c.supported_protector);
    if (c.key_remembered) {
        fixture.remember_key();
    }
    switch (c.setup) {
        case Setup::Nothing:
            break;
        case Setup::Record:
            // Enrolling takes the remembered key, so it is set here whatever `key_remembered`
            // says. The setting stays false, which makes `on_again` start with a record that the
            // settings don't mention yet.
            fixture.remember_key();
            ASSERT_EQ(fixture.service().enroll_remembered_key(),
                      sync::RememberedKeyEnrollment::Saved);
            break;
        case Setup::UndeletableRecord:
            // A folder with something in it: no process, root's included, removes it as a file.
            fs::create_directories(fixture.record() / "inside");
            break;
        case Setup::SettingsTmpFolder:
            // Occupies the name settings.tmp with a folder that isn't empty, so saving the
            // settings fails and the error is logged.
            fs::create_directories(fixture.folder.path() / "settings.tmp" / "inside");
            break;
    }

    ::testing::internal::CaptureStderr();
    const auto result = set_quick_unlock(fixture.service(), c.enabled);
    // Capture ends before the first `ASSERT`, which could leave the test early and keep standard
    // error redirected.
    const std::string log = ::testing::internal::GetCapturedStderr();

    if (c.error) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), *c.error);
    } else {
        EXPECT_TRUE(result.has_value());
    }
    // For `on_without_settings` this shows that a record doesn't stay behind when the setting
    // could not be saved. For the undeletable record the folder itself counts as existing.
    EXPECT_EQ(fs::exists(fixture.record()), c.record_after);
    if (c.setting_after) {
        // Compares the value read back, not the text, since a successful save may lay the file out
        // differently.
        EXPECT_EQ(load_prefs(fixture.settings()).quick_unlock, *c.setting_after);
    } else {
        EXPECT_EQ(read_file(fixture.settings()), old_settings);
    }
    // Both sides are truth values, so a log line that appears without being expected fails as well
    // as one that is missing.
    EXPECT_EQ(log.find("vorlamen: could not save the settings: ") != std::string::npos,
              c.logs_settings)
        << log;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetQuickUnlockTest,
    ::testing::Values(
        SwitchCase{.name = "on_without_a_key",
                   .enabled = true,
                   .key_remembered = false,
                   .error = Error::Storage},
        SwitchCase{.name = "on_without_a_protector",
                   .enabled = true,
                   .supported_protector = false,
                   .error = Error::NotSaved},
        SwitchCase{.name = "on", .enabled = true, .record_after = true, .setting_after = true},
        SwitchCase{.name = "on_again",
                   .enabled = true,
                   .setup = Setup::Record,
                   .record_after = true,
                   .setting_after = true},
        SwitchCase{.name = "off_without_a_record", .enabled = false, .setting_after = false},
        SwitchCase{.name = "off_with_a_record",
                   .enabled = false,
                   .setup = Setup::Record,
                   .setting_after = false},
        SwitchCase{.name = "off_with_an_undeletable_record",
                   .enabled = false,
                   .setup = Setup::UndeletableRecord,
                   .error = Error::Storage,
                   .record_after = true},
        SwitchCase{.name = "on_without_settings",
                   .enabled = true,
                   .setup = Setup::SettingsTmpFolder,
                   .error = Error::Storage,
                   .logs_settings = true},
        SwitchCase{.name = "off_without_settings",
                   .enabled = false,
                   .setup = Setup::SettingsTmpFolder,
                   .error = Error::Storage,
                   .logs_settings = true}),
    [](const auto& info) { return std::string(info.param.name); });

// Turning the switch on while it is already on must renew the record, not leave the first
// confirmation time in place.
TEST(SetQuickUnlock, OnTwiceConfirmsAtTheNewTime) {
    QuickUnlockSwitch fixture(true);
    fixture.remember_key();
    ASSERT_TRUE(set_quick_unlock(fixture.service(), true).has_value());
    const auto first = fixture.service().quick_unlock().read_quick_unlock();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->passwordConfirmedAt, static_cast<std::uint64_t>(now_seconds));

    // 90 seconds and 999 milliseconds later. The expected value is `now_seconds + 90`, so the part
    // below a second is cut off, not rounded up to 91.
    fixture.clock.set_millis((now_seconds + 90) * 1000 + 999);
    ASSERT_TRUE(set_quick_unlock(fixture.service(), true).has_value());
    const auto second = fixture.service().quick_unlock().read_quick_unlock();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->passwordConfirmedAt, static_cast<std::uint64_t>(now_seconds + 90));
}

}  // namespace
}  // namespace vorlamen::onboarding
