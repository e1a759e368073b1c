#include "command/form/address_suggestions.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include <deque>
#include <map>

#include "framework/testing/fake_scheduler.h"

namespace vorlamen::command::form {
namespace {

using namespace std::chrono_literals;
using vault::FieldId;

// A places lookup that records every call and answers when the test says so.
class FakePlaces final : public PlaceLookup {
  public:
    struct Sent {
        std::string text;  // the query or the id
        std::string session;
        std::stop_token stop;
    };

    PlaceCall<PlaceSuggestionsResult> suggest(const vault::SecretString& query,
                                              std::string_view session) override {
        std::stop_source stop;
        // The token is taken before `stop` moves into the returned call; both share one stop
        // state, so the test sees a stop asked for through the call.
        suggests.push_back({std::string(query.view()), std::string(session), stop.get_token()});
        auto [promise, future] = framework::make_promise<PlaceSuggestionsResult>();
        // The promise stays open until a test sets it; entry i answers the request at i in
        // `suggests`.
        suggest_answers.push_back(std::move(promise));
        return PlaceCall<PlaceSuggestionsResult>(std::move(future), std::move(stop));
    }
    PlaceCall<PlaceAddressResult> address(std::string_view id, std::string_view session) override {
        std::stop_source stop;
        addresses.push_back({std::string(id), std::string(session), stop.get_token()});
        auto [promise, future] = framework::make_promise<PlaceAddressResult>();
        address_answers.push_back(std::move(promise));
        return PlaceCall<PlaceAddressResult>(std::move(future), std::move(stop));
    }

    std::vector<Sent> suggests;
    std::vector<Sent> addresses;
    std::deque<framework::Promise<PlaceSuggestionsResult>> suggest_answers;
    std::deque<framework::Promise<PlaceAddressResult>> address_answers;
};

class FakeRows final : public AddressRows {
  public:
    std::optional<std::string_view> text(FieldId field) const override {
        const auto it = texts.find(field);
        return it == texts.end() ? std::nullopt : std::optional<std::string_view>(it->second);
    }
    void set_text(FieldId field, std::string_view text) override {
        texts[field] = std::string(text);
        ++writes;
    }
    std::string_view places_session() const override { return session; }
    void renew_places_session() override { session = "session-" + std::to_string(++renewals); }
    void render() override { ++renders; }
    QObject* owner() override { return &object; }

    std::map<FieldId, std::string> texts{{FieldId::AddressLine1, ""}, {FieldId::AddressLine2, ""},
                                         {FieldId::City, ""},         {FieldId::Region, ""},
                                         {FieldId::PostalCode, ""},   {FieldId::Country, ""}};
    std::string session = "session-0";
    int renewals = 0;
    int renders = 0;
    int writes = 0;
    QObject object;
};

std::vector<sync::PlaceSuggestion> two_streets() {
    return {{"place-4", "Rua Augusta, 1500", "São Paulo - SP, Brasil"},
            {"place-5", "Rua Augusta, 274", "Lisboa, Portugal"}};
}

class AddressSuggestionsTest : public ::testing::Test {
  protected:
    // The user types `text` into line 1.
    void type(std::string_view text) {
        // The row must hold the text as well, since an answer is kept only if the row still
        // matches the text it was asked for.
        rows_.texts[FieldId::AddressLine1] = std::string(text);
        on_address_line_edited(state_, rows_, services(), text);
    }
    // A null lookup stands for a form without one; the services are made anew for each call, so a
    // test can switch `with_places_` midway.
    AddressLookupServices services() { return {scheduler_, with_places_ ? &places_ : nullptr}; }
    // Lets the main thread hand over the answers that arrived.
    static void deliver() { QCoreApplication::sendPostedEvents(); }
    void answer_suggest(std::size_t i, std::vector<sync::PlaceSuggestion> answer) {
        // Setting the value does not reach the state by itself; the posted events have to run
        // first.
        places_.suggest_answers[i].set_value(std::move(answer));
        deliver();
    }

    framework::testing::FakeScheduler scheduler_;
    FakePlaces places_;
    FakeRows rows_;
    AddressSuggestionState state_;
    bool with_places_ = true;
};

TEST_F(AddressSuggestionsTest, ShortTextSendsNothingAndClears) {
    // Old suggestions are put in by hand so that the clearing can be seen; it costs a single
    // render.
    state_.suggestions = take_suggestions(two_streets());
    type("Rua ");  // three code points after trimming
    scheduler_.advance(1s);
    EXPECT_TRUE(places_.suggests.empty());
    EXPECT_TRUE(state_.suggestions.empty());
    EXPECT_EQ(rows_.renders, 1);
    // Three code points but four bytes in UTF-8, so a count of bytes would give a different
    // length.
    type("São");
    scheduler_.advance(1s);
    EXPECT_TRUE(places_.suggests.empty());
}

TEST_F(AddressSuggestionsTest, OneRequestAfterThePauseWithTheUntrimmedText) {
    type("Rua A");
    scheduler_.advance(299ms);
    EXPECT_TRUE(places_.suggests.empty());
    // Typing at 299 ms starts the pause again: nothing at 598 ms, one request at 599 ms.
    type("Rua Au ");
    scheduler_.advance(299ms);
    EXPECT_TRUE(places_.suggests.empty());
    scheduler_.advance(1ms);
    ASSERT_EQ(places_.suggests.size(), 1u);
    // Trimming serves the length check; the request keeps the trailing space.
    EXPECT_EQ(places_.suggests[0].text, "Rua Au ");
    EXPECT_EQ(places_.suggests[0].session, "session-0");

    answer_suggest(0, two_streets());
    ASSERT_EQ(state_.suggestions.size(), 2u);
    EXPECT_EQ(state_.suggestions[1].main, std::string_view("Rua Augusta, 274"));
    EXPECT_EQ(state_.choice, 0u);
}

TEST_F(AddressSuggestionsTest, AnAnswerForAnOlderTextIsDropped) {
    type("Rua A");
    scheduler_.advance(300ms);
    ASSERT_EQ(places_.suggests.size(), 1u);
    // Typed on while the request runs: the text no longer matches.
    rows_.texts[FieldId::AddressLine1] = "Rua Ab";
    // The row was changed without the handler, so the call was not stopped and the answer is
    // turned away by the comparison of texts.
    answer_suggest(0, two_streets());
    EXPECT_TRUE(state_.suggestions.empty());
}

TEST_F(AddressSuggestionsTest, ClearingStopsTheWaitingAndTheRunningCall) {
    type("Rua A");
    clear_address_suggestions(state_, rows_);
    scheduler_.advance(1s);
    EXPECT_TRUE(places_.suggests.empty());

    type("Rua A");
    scheduler_.advance(300ms);
    ASSERT_EQ(places_.suggests.size(), 1u);
    EXPECT_FALSE(places_.suggests[0].stop.stop_requested());
    clear_address_suggestions(state_, rows_);
    EXPECT_TRUE(places_.suggests[0].stop.stop_requested());
    // The stopped call can still be answered, and that answer must change nothing.
    answer_suggest(0, two_streets());
    EXPECT_TRUE(state_.suggestions.empty());

    // A newer change stops the older call as well.
    type("Rua B");
    scheduler_.advance(300ms);
    type("Rua Bo");
    // The stop comes with the edit itself, before the new pause has run out.
    EXPECT_TRUE(places_.suggests[1].stop.stop_requested());
}

TEST_F(AddressSuggestionsTest, NothingIsAskedWithoutSessionOrLookupOrWhileFilling) {
    // Each of the three cases breaks one condition with the others met, and the single check at
    // the end covers them all.
    rows_.session.clear();
    type("Rua A");
    scheduler_.advance(1s);
    rows_.session = "s";
    with_places_ = false;
    type("Rua A");
    scheduler_.advance(1s);
    with_places_ = true;
    state_.filling = true;
    type("Rua A");
    scheduler_.advance(1s);
    EXPECT_TRUE(places_.suggests.empty());
}

TEST_F(AddressSuggestionsTest, KeysMoveOnlyWithoutModifiers) {
    EXPECT_FALSE(address_key_down(state_, rows_, Qt::Key_Down, Qt::NoModifier));
    state_.suggestions = take_suggestions(two_streets());
    struct Row {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool taken;
        std::size_t choice;
    };
    // The rows run in order, each starting from the choice the one before left. With two
    // suggestions Up from 0 wraps to 1 and Down from 1 wraps to 0; a key that is not taken leaves
    // the choice as it was.
    const Row keys[] = {
        {Qt::Key_Up, Qt::NoModifier, true, 1},       {Qt::Key_Down, Qt::NoModifier, true, 0},
        {Qt::Key_Down, Qt::ShiftModifier, false, 0}, {Qt::Key_Down, Qt::NoModifier, true, 1},
        {Qt::Key_Down, Qt::NoModifier, true, 0},     {Qt::Key_Left, Qt::NoModifier, false, 0},
    };
    for (const Row& row : keys) {
        EXPECT_EQ(address_key_down(state_, rows_, row.key, row.modifiers), row.taken);
        EXPECT_EQ(state_.choice, row.choice);
    }
}

TEST_F(AddressSuggestionsTest, PicksFillTheRowsAndRenewTheSession) {
    type("Rua A");
    scheduler_.advance(300ms);
    answer_suggest(0, two_streets());

    pick_address_suggestion(state_, rows_, services(), 5);  // outside the list
    EXPECT_TRUE(places_.addresses.empty());

    pick_address_suggestion(state_, rows_, services(), 0);
    EXPECT_TRUE(state_.suggestions.empty());
    ASSERT_EQ(places_.addresses.size(), 1u);
    EXPECT_EQ(places_.addresses[0].text, "place-4");
    // The request carries the session the suggestions were asked with; the rows get a new one for
    // the next lookup in the same step.
    EXPECT_EQ(places_.addresses[0].session, "session-0");
    EXPECT_EQ(rows_.session, "session-1");
    rows_.texts[FieldId::PostalCode] = "04000-000";
    places_.address_answers[0].set_value(sync::PlaceAddress{
        "Rua Augusta, 1500", "Consolação", "São Paulo", "SP", "01304-001", "Brasil", "BR"});
    deliver();
    EXPECT_EQ(rows_.texts[FieldId::AddressLine2], "Consolação");
    EXPECT_EQ(rows_.texts[FieldId::PostalCode], "01304-001");
    EXPECT_EQ(rows_.texts[FieldId::City], "São Paulo");

    // The fill's own line 1 write started no lookup; a second pick replaces the district.
    scheduler_.advance(1s);
    EXPECT_EQ(places_.suggests.size(), 1u);
    type("Rua Aug");
    scheduler_.advance(300ms);
    ASSERT_EQ(places_.suggests.size(), 2u);
    EXPECT_EQ(places_.suggests[1].session, "session-1");
    answer_suggest(1, two_streets());
    pick_address_suggestion(state_, rows_, services(), 1);
    places_.address_answers[1].set_value(
        sync::PlaceAddress{"Rua Augusta, 274", "Baixa", "Lisboa", "Lisboa", "", "Portugal", "PT"});
    deliver();
    EXPECT_EQ(rows_.texts[FieldId::AddressLine2], "Baixa");
    EXPECT_EQ(rows_.texts[FieldId::PostalCode], "01304-001");  // an empty value clears nothing
    EXPECT_EQ(rows_.texts[FieldId::Country], "Portugal");
}

TEST_F(AddressSuggestionsTest, ALineTwoTypedInBetweenStays) {
    state_.suggestions = take_suggestions(two_streets());
    pick_address_suggestion(state_, rows_, services(), 0);
    places_.address_answers[0].set_value(
        sync::PlaceAddress{"Rua Augusta, 1500", "Consolação", "São Paulo", "SP", "1", "BR", "BR"});
    deliver();
    rows_.texts[FieldId::AddressLine2] = "apto 12";
    state_.suggestions = take_suggestions(two_streets());
    pick_address_suggestion(state_, rows_, services(), 1);
    places_.address_answers[1].set_value(
        sync::PlaceAddress{"Rua Augusta, 274", "Baixa", "Lisboa", "Lisboa", "", "Portugal", "PT"});
    deliver();
    EXPECT_EQ(rows_.texts[FieldId::AddressLine2], "apto 12");
}

TEST_F(AddressSuggestionsTest, ALateAnswerForAClosedFormIsDropped) {
    // This form has rows and state of its own, so that the rows can be destroyed while the request
    // is out.
    auto rows = std::make_unique<FakeRows>();
    AddressSuggestionState state;
    rows->texts[FieldId::AddressLine1] = "Rua A";
    on_address_line_edited(state, *rows, services(), "Rua A");
    scheduler_.advance(300ms);
    ASSERT_EQ(places_.suggests.size(), 1u);
    // The slot is emptied before the rows are destroyed, and by the check below the running call
    // has been asked to stop.
    state.lookup = {};  // the form closing drops its slot
    rows.reset();
    EXPECT_TRUE(places_.suggests[0].stop.stop_requested());
    // The promise outlives the form, so it can still be answered, and the answer must not reach
    // the destroyed rows.
    places_.suggest_answers[0].set_value(two_streets());
    deliver();
    EXPECT_TRUE(state.suggestions.empty());
}

}  // namespace
}  // namespace vorlamen::command::form
