/*
 * Checks the short texts and icons that settings rows show: a device's icon, system label and last
 * activity, the command for a toggle shortcut, and the toast after an invitation is answered.
 * Three of the tests walk a table whose rows pair an input with its result, and a trace names the
 * row that fails. Dates come from a formatter passed in, so results don't hang on the clock or the
 * time zone. The current locale is shared state: the expected texts are mostly English, so a test
 * that switches it has to put it back.
 */
#include "settings/pages/row_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "account/texts/settings_texts.h"
#include "base/i18n/translate.h"

namespace vorlamen::settings {
namespace {

struct IconRow {
    const char* platform;
    const char* name;
    std::string_view icon;
};

// The platform decides first, so an android device called "My iPad" stays a phone. On ios and the
// desktops the name is then searched without regard to case, and a name that matches nothing
// leaves the phone icon for ios and the laptop for the others.
TEST(DeviceIcon, PlatformThenModelWords) {
    const IconRow rows[] = {
        {"android", "Pixel 8", "icons/smartphone.svg"},
        {"android", "My iPad", "icons/smartphone.svg"},
        {"ios", "iPad Air", "icons/tablet.svg"},
        {"ios", "IPAD PRO", "icons/tablet.svg"},
        {"ios", "iPhone 15", "icons/smartphone.svg"},
        {"macos", "Mac mini", "icons/monitor.svg"},
        {"macos", "Ana's iMac", "icons/monitor.svg"},
        {"macos", "Mac Studio", "icons/monitor.svg"},
        {"macos", "MAC PRO", "icons/monitor.svg"},
        {"macos", "MacBook Air", "icons/laptop.svg"},
        {"windows", "Desktop", "icons/laptop.svg"},
        {"linux", "mac minimal", "icons/monitor.svg"},  // a plain substring test
        {"Android", "Pixel", "icons/laptop.svg"},       // platforms are exact
        {"ios", "\xff", "icons/smartphone.svg"},
        {"", "", "icons/laptop.svg"},
    };
    for (const IconRow& row : rows) {
        SCOPED_TRACE(std::string(row.platform) + " / " + row.name);
        EXPECT_EQ(device_icon(row.platform, row.name), row.icon);
    }
}

// The version follows the name after one space, and an absent version leaves no trailing space.
TEST(SystemLabel, FiveMappedPlatformsOthersUnchanged) {
    EXPECT_EQ(system_label("ios", "17.2"), "iOS 17.2");
    EXPECT_EQ(system_label("android", std::nullopt), "Android");
    EXPECT_EQ(system_label("windows", "11"), "Windows 11");
    EXPECT_EQ(system_label("macos", "14.3"), "macOS 14.3");
    EXPECT_EQ(system_label("linux", "Debian 12"), "Linux Debian 12");
    EXPECT_EQ(system_label("Windows", "11"), "Windows 11");  // unchanged, not mapped
    EXPECT_EQ(system_label("LINUX", std::nullopt), "LINUX");
    EXPECT_EQ(system_label("freebsd", std::nullopt), "freebsd");
}

// Stands in for the real date format and ignores the second instant, so the expected text shows
// exactly which seconds were passed on.
std::string fixed_date(Instant instant, Instant) {
    return "day " + std::to_string(instant.seconds);
}

class ActivityLineTest : public ::testing::Test {
  protected:
    // Runs after a failed assertion too, so a switched locale can't leak into later tests.
    void TearDown() override { i18n::set_current_locale("en"); }
};

TEST_F(ActivityLineTest, ActiveUnderFiveMinutesElseSeen) {
    // The 500 nanoseconds matter: they let the rows below fall one nanosecond on either side of
    // the 300 second limit.
    const Instant now{1'000'000, 500};
    EXPECT_EQ(activity_line(true, std::nullopt, now, &fixed_date), "Active now");
    EXPECT_EQ(activity_line(false, std::nullopt, now, &fixed_date), "");
    EXPECT_EQ(activity_line(false, Instant{now.seconds - 299, 0}, now, &fixed_date), "Active now");
    // 300 s less a nanosecond is not yet 300 whole seconds.
    EXPECT_EQ(activity_line(false, Instant{now.seconds - 300, 501}, now, &fixed_date),
              "Active now");
    EXPECT_EQ(activity_line(false, Instant{now.seconds - 300, 500}, now, &fixed_date),
              "Seen day 999700");
    // A time ahead of now, as from a clock that runs fast, counts as active.
    EXPECT_EQ(activity_line(false, Instant{now.seconds + 86400, 0}, now, &fixed_date),
              "Active now");
    // The gap between these two doesn't fit in 64 bits, so a plain subtraction of the seconds
    // would overflow. Both directions are checked.
    EXPECT_EQ(activity_line(false, Instant{INT64_MIN, 0}, Instant{INT64_MAX, 0}, &fixed_date),
              "Seen day " + std::to_string(INT64_MIN));
    EXPECT_EQ(activity_line(false, Instant{INT64_MAX, 0}, Instant{INT64_MIN, 0}, &fixed_date),
              "Active now");
    i18n::set_current_locale("pt-BR");
    EXPECT_EQ(activity_line(false, Instant{0, 0}, now, &fixed_date), "Visto em day 0");
}

struct CommandRow {
    const char* name;
    std::optional<std::filesystem::path> path;
    std::string command;
};

// A path is quoted only when it holds a space, quote, backslash, dollar or backquote, and inside
// the quotes all but the space get a backslash. A byte that isn't UTF-8 becomes the replacement
// character U+FFFD, which needs no quotes.
TEST(ShortcutToggleCommand, QuotesWhatKeyboardSettingsWouldSplit) {
    const CommandRow rows[] = {
        {"plain", "/usr/bin/vorlamen", "/usr/bin/vorlamen --toggle"},
        {"no path", std::nullopt, "vorlamen --toggle"},
        {"space", "/opt/My Apps/vorlamen", "\"/opt/My Apps/vorlamen\" --toggle"},
        {"quote", "/opt/a\"b/vorlamen", "\"/opt/a\\\"b/vorlamen\" --toggle"},
        {"backslash", "/opt/a\\b/vorlamen", "\"/opt/a\\\\b/vorlamen\" --toggle"},
        {"dollar", "/opt/$HOME/vorlamen", "\"/opt/\\$HOME/vorlamen\" --toggle"},
        {"backquote", "/opt/`x`/vorlamen", "\"/opt/\\`x\\`/vorlamen\" --toggle"},
        {"not UTF-8", "/opt/\xff/vorlamen", "/opt/\xef\xbf\xbd/vorlamen --toggle"},
        {"accented", "/opt/ação/vorlamen", "/opt/ação/vorlamen --toggle"},
    };
    for (const CommandRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shortcut_toggle_command(row.path), row.command);
    }
}

struct AnswerRow {
    const char* name;
    bool accept;
    std::expected<void, sync::AccountErrorKind> outcome;
    InvitationAnswerText text;
    std::string message;
};

// The flag in the text is true when the invitation leaves the list: after an accepted or declined
// answer, and for the four codes that mean it is gone. A full family or a limited space keeps it.
TEST(InvitationAnswerText, OutcomeGivesToastAndWhetherItLeaves) {
    using Kind = sync::AccountErrorKind;
    const auto server = [](const char* code) {
        return std::expected<void, Kind>(std::unexpected(Kind::Server{code}));
    };
    const std::string gone =
        "This invitation is no longer valid. Ask whoever invited you for a new one.";
    const AnswerRow rows[] = {
        {"joined", true, {}, {"settingsWindow.joinedSpace", true}, "You joined Acme."},
        {"declined", false, {}, {"settingsWindow.declinedSpace", true}, "Invitation declined."},
        {"expired", true, server("expired"), {"settingsWindow.invitationGone", true}, gone},
        {"not found", false, server("not_found"), {"settingsWindow.invitationGone", true}, gone},
        {"stale key", true, server("stale_key"), {"settingsWindow.invitationGone", true}, gone},
        {"already member",
         true,
         server("already_member"),
         {"settingsWindow.invitationGone", true},
         gone},
        {"family full",
         true,
         server("family_full"),
         {"spaceWindow.familyFullJoin", false},
         "This family already has 6 people. Ask whoever runs it to free up a spot."},
        {"space limited",
         true,
         server("space_limited"),
         {"spaceWindow.limitedRefused", false},
         "This space is limited and takes nothing new for now."},
        {"codes are exact",
         true,
         server("Expired"),
         {"", false},
         settings_error_text(Kind::Server{"Expired"})},
        {"offline",
         true,
         std::unexpected(Kind::Offline{}),
         {"", false},
         settings_error_text(Kind::Offline{})},
        {"internal",
         false,
         std::unexpected(Kind::Internal{}),
         {"", false},
         settings_error_text(Kind::Internal{})},
    };
    for (const AnswerRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(invitation_answer_text(row.accept, row.outcome), row.text);
        // An outcome without a key of its own, shown as "", takes its message from the general
        // error text.
        EXPECT_EQ(invitation_answer_message(row.accept, row.outcome, "Acme"), row.message);
    }
}

}  // namespace
}  // namespace vorlamen::settings
