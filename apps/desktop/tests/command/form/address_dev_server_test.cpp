// The address list over the real places lookup against the dev server, signed in on device A:
// typing, the list and its footer, picks that fill the rows, and the session handed to each call.

#include <gtest/gtest.h>

#include <QTest>

#include <map>
#include <optional>
#include <regex>

#include "account/accounts.h"
#include "command/form/address_suggestions.h"
#include "command/form/suggestion_lists.h"
#include "design/start_up.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "platform/random_bytes.h"
#include "sync/testing/two_device_fixture.h"

namespace vorlamen::command::form {
namespace {

using namespace std::chrono_literals;
using vault::FieldId;

// A fresh version-4 token in hyphenated lower-case hexadecimal, as the form's token step makes.
std::string new_token() {
    vault::IdBytes bytes{};
    EXPECT_TRUE(platform::random_bytes(bytes));
    // Byte 6 gets the version in its high half, 0xAB becoming 0x4B, and byte 8 the two top bits
    // 10, 0xFF becoming 0xBF. Hence the 4 and the one of 8, 9, a or b in the pattern further down.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return sync::uuid_text(bytes);
}

// The form's address rows as a map, with sessions that are real tokens, because they go out to the
// server.
class Rows final : public AddressRows {
  public:
    std::optional<std::string_view> text(FieldId field) const override {
        const auto it = texts.find(field);
        // A field with no entry is absent, which is not the same as empty. The view points into
        // the map and is good until that text is written again.
        return it == texts.end() ? std::nullopt : std::optional<std::string_view>(it->second);
    }
    void set_text(FieldId field, std::string_view text) override {
        texts[field] = std::string(text);
    }
    std::string_view places_session() const override { return session; }
    void renew_places_session() override { session = new_token(); }
    void render() override { ++renders; }
    QObject* owner() override { return &object; }

    std::map<FieldId, std::string> texts{{FieldId::AddressLine1, ""}, {FieldId::AddressLine2, ""},
                                         {FieldId::City, ""},         {FieldId::Region, ""},
                                         {FieldId::PostalCode, ""},   {FieldId::Country, ""}};
    std::string session = new_token();
    int renders = 0;
    QObject object;
};

class AddressDevServerTest : public sync::testing::TwoDeviceTest {
  protected:
    void SetUp() override {
        TwoDeviceTest::SetUp();
        // A fatal failure in the base `SetUp` returns from that function alone; without this check
        // the lines below would go on to use a device that was never set up.
        if (HasFatalFailure()) {
            return;
        }
        context_.emplace(*framework::Application::instance(), scheduler_);
        design::start_design(*context_);
        // The accounts go into the globals before the lookup is installed, since that call is
        // given nothing but the context.
        context_->globals().set(Accounts{a_.local->accounts});
        install_place_lookup(*context_);
    }
    void TearDown() override {
        // The state with its lookup slot goes first, then the rows it fills, then the context with
        // the installed lookup; the base fixture is torn down last.
        state_.reset();
        rows_.reset();
        context_.reset();
        TwoDeviceTest::TearDown();
    }

    AddressLookupServices services() {
        // The pointer is borrowed from the globals, so this works only while the installed lookup
        // is there.
        return {scheduler_, context_->globals().find<Places>()->lookup.get()};
    }
    void type(std::string_view text) {
        // The row takes the text before the handler runs, as in a form where the edit has already
        // happened.
        rows_->texts[FieldId::AddressLine1] = std::string(text);
        on_address_line_edited(*state_, *rows_, services(), text);
    }
    // The sessions of the requests to `path`, in order.
    std::vector<std::string> sessions_to(const std::string& path) {
        std::vector<std::string> sessions;
        for (const auto& request : server_->requests()) {
            if (request["path"] == path) {
                // The recorded body is itself JSON text and has to be parsed before its session
                // can be read.
                sessions.push_back(
                    nlohmann::json::parse(request["body"].get<std::string>())["session"]);
            }
        }
        return sessions;
    }

    framework::testing::FakeScheduler scheduler_;
    std::optional<framework::AppContext> context_;
    std::optional<Rows> rows_{std::in_place};
    std::optional<AddressSuggestionState> state_{std::in_place};
};

TEST_F(AddressDevServerTest, TypingPickingAndFilling) {
    // Kept because picking gives the rows a new session.
    const std::string first_session = rows_->session;
    server_->clear_requests();
    type("Rua ");
    scheduler_.advance(1s);
    EXPECT_TRUE(sessions_to("/v1/places/suggest").empty());
    type("Rua A");
    // The pause runs on the fake clock, but the answer comes from the server in real time, hence
    // the wait of up to 20 seconds in which events are handled.
    scheduler_.advance(300ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state_->suggestions.size() == 2; }, 20000));

    AddressSuggestionList list(*context_, nullptr);
    std::vector<AddressSuggestionEntry> entries;
    for (const auto& s : state_->suggestions) {
        entries.push_back({QString::fromUtf8(s.main.data(), qsizetype(s.main.size())),
                           QString::fromUtf8(s.secondary.data(), qsizetype(s.secondary.size()))});
    }
    list.refresh(entries, state_->choice);
    list.show();
    EXPECT_EQ(list.rows_in_view().front()->main_text(), "Rua Augusta, 1500");
    EXPECT_EQ(list.findChild<QWidget*>("addresses-from-google")->property("text").toString(),
              "Addresses from Google Maps");

    // A value already in the row, to show that a postal code in the answer replaces it.
    rows_->texts[FieldId::PostalCode] = "04000-000";
    pick_address_suggestion(*state_, *rows_, services(), 0);
    EXPECT_TRUE(state_->suggestions.empty());  // at once
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows_->texts[FieldId::City] == "São Paulo"; }, 20000));
    EXPECT_EQ(rows_->texts[FieldId::Region], "SP");
    EXPECT_EQ(rows_->texts[FieldId::PostalCode], "01304-001");
    EXPECT_EQ(rows_->texts[FieldId::AddressLine2], "Consolação");
    // The address request goes out with the session of the suggestions before it, although the
    // rows have a new one by now.
    EXPECT_EQ(sessions_to("/v1/places/address"), std::vector<std::string>{first_session});

    // The next lookup carries a new version-4 session; a second pick replaces the district and
    // keeps the postal code the answer leaves empty.
    EXPECT_NE(rows_->session, first_session);
    EXPECT_TRUE(std::regex_match(
        rows_->session,
        std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    type("Rua Aug");
    scheduler_.advance(300ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state_->suggestions.size() == 2; }, 20000));
    EXPECT_EQ(sessions_to("/v1/places/suggest").back(), rows_->session);
    pick_address_suggestion(*state_, *rows_, services(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows_->texts[FieldId::City] == "Lisboa"; }, 20000));
    // The district was still what the first pick wrote, so the second may replace it.
    EXPECT_EQ(rows_->texts[FieldId::AddressLine2], "Baixa");
    EXPECT_EQ(rows_->texts[FieldId::PostalCode], "01304-001");
}

TEST_F(AddressDevServerTest, ALineTwoTypedInBetweenStays) {
    type("Rua A");
    scheduler_.advance(300ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state_->suggestions.size() == 2; }, 20000));
    pick_address_suggestion(*state_, *rows_, services(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rows_->texts[FieldId::City].empty(); }, 20000));
    // This is no longer the district the first pick filled in, so the second pick leaves it alone
    // instead of writing Baixa.
    rows_->texts[FieldId::AddressLine2] = "apto 12";
    type("Rua Au");
    scheduler_.advance(300ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state_->suggestions.size() == 2; }, 20000));
    pick_address_suggestion(*state_, *rows_, services(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows_->texts[FieldId::City] == "Lisboa"; }, 20000));
    EXPECT_EQ(rows_->texts[FieldId::AddressLine2], "apto 12");
}

}  // namespace
}  // namespace vorlamen::command::form
