/*
 * Runs requests from JSON bytes to reply bytes through handle, with lambdas in place of the real
 * methods. A lambda gets the shared state as a context and returns a finished result, perhaps with
 * an action to follow, or asks for a confirmation and hands over a continuation. Events sent on
 * the way land in a recording sink, which also plays the person answering the in-app question, so
 * a test can compare the reply with the events in their order. Where a verified user is needed, a
 * fake system verifier takes the place of that question.
 */
#include "bridge/request_entry.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "bridge/testing/request_writer.h"
#include "sync/records/shared_vault.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::bridge {
namespace {

using namespace std::chrono_literals;

std::string text_of(const vault::SecretBytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
// Only a view: the text has to outlive the span. handle_text keeps to this, since its argument
// lives until handle returns.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The id is 0 even when the refused text has a readable id, such as the 1 in the call to "Search"
// below.
constexpr std::string_view invalid_request =
    R"({"type":"failure","id":0,"error":{"code":"invalid_input","field":"request"}})";

// Keeps every event; answers a `Confirm` as told.
class RecordingSink final : public BridgeEventSink {
  public:
    // Drop lets the sender go unanswered with the event. Hold keeps it alive in held, so the asker
    // waits until its time runs out.
    enum class Answer { Yes, No, Drop, Hold };
    Answer answer = Answer::Yes;

    std::function<void()> on_confirm;  // runs before a `Confirm` is answered

    void send_bridge_event(BridgeEvent event) override {
        // Held through on_confirm and the answer, so on_confirm must not send an event to this
        // same sink: one thread can't lock a std::mutex twice.
        std::lock_guard lock(mutex_);
        if (auto* confirm = std::get_if<ConfirmEvent>(&event)) {
            if (on_confirm) {
                on_confirm();
            }
            confirms.push_back({confirm->kind, confirm->site});
            switch (answer) {
                case Answer::Yes:
                    confirm->answer.send(true);
                    break;
                case Answer::No:
                    confirm->answer.send(false);
                    break;
                case Answer::Drop:
                    break;
                case Answer::Hold:
                    held.push_back(std::move(confirm->answer));
                    break;
            }
            // Recorded after the answer but under the same lock, so an event that the answer sets
            // off on another thread can't get in front of it.
            kinds.push_back(event.index());
            return;
        }
        kinds.push_back(event.index());
        if (auto* copy = std::get_if<CopyEvent>(&event)) {
            copies.push_back({std::string(copy->text.view()), copy->secret});
        }
        if (auto* page = std::get_if<ShowPageEvent>(&event)) {
            pages.push_back({page->url, page->connection_id});
        }
    }

    std::vector<std::size_t> kinds;  // the events' positions, in order
    std::vector<std::pair<ConfirmKind, std::string>> confirms;
    std::vector<std::pair<std::string, bool>> copies;
    std::vector<std::pair<std::optional<std::string>, std::uint32_t>> pages;
    std::vector<ConfirmAnswerSender> held;

  private:
    std::mutex mutex_;
};

// Positions in the BridgeEvent variant, written as numbers: a change to the order of its
// alternatives has to be followed here.
constexpr std::size_t activity = 0;
constexpr std::size_t copy_event = 1;
constexpr std::size_t show_page_event = 3;
constexpr std::size_t confirm_event = 6;

class FunctionRunner final : public MethodRunner {
  public:
    // Has to be set before a readable request is handled, since calling an empty std::function
    // throws.
    std::function<MethodOutcome(RequestContext&, const BridgeRequest&)> run;
    MethodOutcome run_method(RequestContext& context, const BridgeRequest& request) override {
        return run(context, request);
    }
};

// Gives the preset availability and result at once, whatever time is passed in, and keeps each
// prompt for the test to compare.
class FakeVerifier final : public platform::UserVerifier {
  public:
    platform::UserVerifierAvailability available = platform::UserVerifierAvailability::Available;
    std::expected<platform::UserVerification, std::error_code> result =
        platform::UserVerification::Verified;
    std::vector<std::string> prompts;

    platform::UserVerifierAvailability availability(
        std::chrono::steady_clock::time_point) override {
        return available;
    }
    std::expected<platform::UserVerification, std::error_code> verify(
        std::string_view prompt, std::chrono::steady_clock::time_point) override {
        prompts.emplace_back(prompt);
        return result;
    }
};

class RequestEntryTest : public ::testing::Test {
  protected:
    std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
    // The state asks for this through the lambda below, so a test can change it between two
    // requests and the next context shows it.
    bool local_account_ = true;
    // These values give a locked vault, a dark theme, submit_after_fill on and English prompts.
    HandlerState state_{HandlerStateInit{
        [this] { return local_account_; }, sink_, nullptr, {"Ctrl", "K"}, false, false, true}};
    FunctionRunner runner_;
    // Built from state_ and runner_, so it is declared after them: members are initialized in the
    // order of declaration.
    RequestEntry entry_{state_, runner_, platform::no_user_verifier(), {2000ms, 3000ms}};

    std::string handle_text(std::string_view text, std::uint32_t connection = 1) {
        return text_of(handle(entry_, connection, bytes_of(text)));
    }
};

// Every text here is refused while it is being read, so the method never runs and no activity is
// sent, whether the JSON is broken, a key is repeated or a value doesn't fit. 4294967296 is one
// past the largest 32-bit id, and method 22 is one past passkey_create at 21.
TEST_F(RequestEntryTest, TextThatIsNotACallGetsTheInvalidRequestFailure) {
    bool ran = false;
    runner_.run = [&](RequestContext&, const BridgeRequest&) -> MethodOutcome {
        ran = true;
        return Done{DoneResult{}, std::nullopt};
    };
    const std::vector<std::string_view> texts = {
        "",
        "[]",
        "{",
        R"({"method":"status"})",
        R"({"id":1,"method":"search"} 1)",
        R"("status")",
        R"({"id":1,"id":2,"method":"status"})",
        R"({"id":4294967296,"method":"status"})",
        R"({"id":1,"method":"status","method":"status"})",
        R"({"id":1})",
        R"({"id":1,"method":"Search","query":"x"})",
        R"({"id":1,"method":22})",
        R"({"id":1,"method":-1})",
        R"({"id":1,"method":0.5})",
        R"({"id":1,"method":"search","query":1})",
        R"({"id":1,"method":"search","query":"a","query":"b"})",
        R"({"id":1,"method":"copy_field","item":"i","field":"nope"})",
        R"({"id":1,"method":"copy_field","item":"i","field":"custom"})",
        R"({"id":1,"method":"copy_field","item":"i","field":{}})",
        R"({"id":1,"method":"copy_field","item":"i","field":{"url":1,"pin":null}})",
        R"({"id":1,"method":"generate_password","options":[1,true]})",
        R"({"id":1,"method":"generate_password","options":{"length":1}})",
    };
    for (const std::string_view text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(handle_text(text), invalid_request);
    }
    EXPECT_FALSE(ran);
    EXPECT_TRUE(sink_->kinds.empty());
}

TEST_F(RequestEntryTest, OnlyUserDrivenMethodsCountAsActivity) {
    runner_.run = [](RequestContext&, const BridgeRequest&) -> MethodOutcome {
        return Done{DoneResult{}, std::nullopt};
    };
    // Positions of the methods that send no activity by themselves, such as 0 for status. 19 and
    // 21 are the passkey sign-in and create calls: here the runner finishes them at once, while a
    // sign-in that goes through a confirmation does send activity.
    const std::set<std::size_t> silent = {0, 5, 6, 7, 11, 15, 18, 19, 20, 21};
    for (std::size_t method = 0; method < bridge_method_count; ++method) {
        SCOPED_TRACE(bridge_method_names[method]);
        // kinds gathers across requests, so without this a silent method would inherit the
        // activity of the one before.
        sink_->kinds.clear();
        const std::string text = testing::write_bridge_call({9, testing::sample_request(method)});
        EXPECT_EQ(handle_text(text), R"({"type":"reply","id":9,"result":{"kind":"done"}})");
        EXPECT_EQ(sink_->kinds, silent.contains(method) ? std::vector<std::size_t>{}
                                                        : std::vector<std::size_t>{activity});
    }
}

TEST_F(RequestEntryTest, TheContextCarriesTheSharedState) {
    std::optional<RequestContext> seen;
    runner_.run = [&](RequestContext& context, const BridgeRequest& request) -> MethodOutcome {
        EXPECT_TRUE(std::holds_alternative<SearchRequest>(request));
        // The copy can still be looked at after the request is over. The status returned below for
        // a search puts the context's shortcut, theme and submit flag into the reply text, where
        // they are compared.
        seen = context;
        return Done{StatusResult{{VaultState::Locked, context.shortcut, context.theme_light,
                                  context.submit_after_fill}},
                    std::nullopt};
    };
    EXPECT_EQ(handle_text(R"({"id":2,"method":"search","query":"bank"})"),
              R"({"type":"reply","id":2,"result":{"kind":"status","status":"locked",)"
              R"("shortcut":["Ctrl","K"],"theme":"dark","submit_after_fill":true}})");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->vault, nullptr);  // locked: no store, and search still counted
    EXPECT_TRUE(seen->vault_exists);
    EXPECT_FALSE(seen->user_verified);
    EXPECT_EQ(sink_->kinds, std::vector<std::size_t>{activity});
    // The second request gets a context with both changes: vault_exists goes from true to false,
    // and theme_light from false to true.
    local_account_ = false;
    state_.set_theme_light(true);
    (void)handle_text(R"({"id":2,"method":"search","query":"bank"})");
    EXPECT_FALSE(seen->vault_exists);
    EXPECT_TRUE(seen->theme_light);
}

// The open store is lent while the method runs and taken anew for a continuation, so a vault
// locked while the person decided is seen as locked.
TEST_F(RequestEntryTest, TheVaultIsLentWhileAMethodRuns) {
    const vault::testing::TempDir folder;
    auto shared = std::make_shared<sync::SharedVault>(vault::testing::create_store(
        folder.path() / "vault.sqlite", vault::testing::make_account()));
    state_.set_vault(shared);
    std::vector<bool> lent;
    runner_.run = [&](RequestContext& context, const BridgeRequest&) -> MethodOutcome {
        lent.push_back(context.vault != nullptr);
        // The continuation runs only after a yes, with a context of its own, so lent gets one
        // entry from the method and one from the continuation.
        return NeedsConfirmation{ConfirmKind::SignIn, "example.com", [&](RequestContext& later) {
                                     lent.push_back(later.vault != nullptr);
                                     return Done{DoneResult{}, std::nullopt};
                                 }};
    };
    sink_->answer = RecordingSink::Answer::Yes;
    const std::string sign_in = testing::write_bridge_call({6, testing::sample_request(19)});
    (void)handle_text(sign_in);
    EXPECT_EQ(lent, (std::vector<bool>{true, true}));
    // Closed between the two: the continuation runs without a store.
    lent.clear();
    runner_.run = [&](RequestContext& context, const BridgeRequest&) -> MethodOutcome {
        lent.push_back(context.vault != nullptr);
        return NeedsConfirmation{ConfirmKind::SignIn, "example.com", [&](RequestContext& later) {
                                     lent.push_back(later.vault != nullptr);
                                     return Done{DoneResult{}, std::nullopt};
                                 }};
    };
    // Runs before the yes is sent, so the vault is sure to be closed by the time the continuation
    // starts. That gives true from the method, then false.
    sink_->on_confirm = [&] { shared->close(); };
    (void)handle_text(sign_in);
    EXPECT_EQ(lent, (std::vector<bool>{true, false}));
}

TEST_F(RequestEntryTest, PostActionsFollowOnlyASuccess) {
    bool fail = false;
    runner_.run = [&](RequestContext&, const BridgeRequest& request) -> MethodOutcome {
        if (std::holds_alternative<ShowPageRequest>(request)) {
            return Done{DoneResult{}, ShowPageAction{"https://a.example/"}};
        }
        if (fail) {
            // A failure with an action attached: it is the entry that has to drop the action, so
            // this text must not turn up in copies.
            return Done{BridgeError::of(BridgeErrorCode::NotFound),
                        CopyAction{vault::SecretString("never"), true}};
        }
        return Done{DoneResult{}, CopyAction{vault::SecretString("s3cret"), true}};
    };
    const std::string copy = R"({"id":3,"method":"copy_field","item":"i","field":"password"})";
    EXPECT_EQ(handle_text(copy), R"({"type":"reply","id":3,"result":{"kind":"done"}})");
    EXPECT_EQ(sink_->kinds, (std::vector<std::size_t>{activity, copy_event}));
    EXPECT_EQ(sink_->copies, (std::vector<std::pair<std::string, bool>>{{"s3cret", true}}));
    sink_->kinds.clear();
    fail = true;
    EXPECT_EQ(handle_text(copy), R"({"type":"failure","id":3,"error":{"code":"not_found"}})");
    // The failed call still counts as activity, while copies keeps its single entry from the first
    // call.
    EXPECT_EQ(sink_->kinds, std::vector<std::size_t>{activity});
    EXPECT_EQ(sink_->copies.size(), 1U);

    sink_->kinds.clear();
    (void)handle_text(R"({"id":4,"method":"show_page","url":"https://a.example/"})", 42);
    // show_page sends no activity, so its own event stands alone. The 42 given to handle comes
    // back as the event's connection id.
    EXPECT_EQ(sink_->kinds, std::vector<std::size_t>{show_page_event});
    ASSERT_EQ(sink_->pages.size(), 1U);
    EXPECT_EQ(sink_->pages[0].first, "https://a.example/");
    EXPECT_EQ(sink_->pages[0].second, 42U);
}

TEST_F(RequestEntryTest, AReplyOverTheLimitBecomesAnInternalFailure) {
    // The reply around an empty code is 58 bytes, and each x adds exactly one, as it needs no
    // escaping. A code of max_reply_bytes less 58 thus fills the limit exactly and is sent; one
    // more gives the internal failure under the same id.
    const std::string envelope = R"({"type":"reply","id":5,"result":{"kind":"code","code":""}})";
    std::size_t code_size = 0;
    runner_.run = [&](RequestContext&, const BridgeRequest&) -> MethodOutcome {
        return Done{CodeResult{vault::SecretString(std::string(code_size, 'x'))}, std::nullopt};
    };
    code_size = max_reply_bytes - envelope.size();
    EXPECT_EQ(handle_text(R"({"id":5,"method":"copy_totp","item":"i"})").size(), max_reply_bytes);
    code_size += 1;
    EXPECT_EQ(handle_text(R"({"id":5,"method":"copy_totp","item":"i"})"),
              R"({"type":"failure","id":5,"error":{"code":"internal"}})");
}

// The continuation holds references to continued and verified, so both have to outlive the
// request. verified stays empty until a continuation runs, which tells a run with an unverified
// user (false) from no run at all.
MethodOutcome needs_confirmation(ConfirmKind kind, int& continued, std::optional<bool>& verified) {
    return NeedsConfirmation{kind, "example.com", [&continued, &verified](RequestContext& context) {
                                 ++continued;
                                 verified = context.user_verified;
                                 return Done{DoneResult{}, std::nullopt};
                             }};
}

TEST_F(RequestEntryTest, TheOwnerCheckConfirmsWithoutVerifyingTheUser) {
    int continued = 0;
    std::optional<bool> verified;
    runner_.run = [&](RequestContext&, const BridgeRequest& request) -> MethodOutcome {
        return needs_confirmation(std::holds_alternative<PasskeyCreateRequest>(request)
                                      ? ConfirmKind::Create
                                      : ConfirmKind::SignIn,
                                  continued, verified);
    };
    const std::string sign_in = testing::write_bridge_call({6, testing::sample_request(19)});
    const std::string create = testing::write_bridge_call({7, testing::sample_request(21)});
    // A no and a question left unanswered look the same to the caller: both are touch_id_failed
    // with the reason cancelled.
    const std::string cancelled =
        R"({"type":"failure","id":6,"error":{"code":"touch_id_failed","reason":"cancelled"}})";

    struct Case {
        RecordingSink::Answer answer;
        bool confirmed;
    };
    for (const Case row :
         {Case{RecordingSink::Answer::Yes, true}, Case{RecordingSink::Answer::No, false},
          Case{RecordingSink::Answer::Drop, false}}) {
        sink_->kinds.clear();
        sink_->answer = row.answer;
        const int before = continued;
        const std::string reply = handle_text(sign_in);
        if (row.confirmed) {
            EXPECT_EQ(reply, R"({"type":"reply","id":6,"result":{"kind":"done"}})");
            EXPECT_EQ(continued, before + 1);
            EXPECT_EQ(verified, false);
            // Activity is sent once the confirmation has succeeded, so it comes second; after a
            // refusal there is none.
            EXPECT_EQ(sink_->kinds, (std::vector<std::size_t>{confirm_event, activity}));
        } else {
            EXPECT_EQ(reply, cancelled);
            EXPECT_EQ(continued, before);
            EXPECT_EQ(sink_->kinds, std::vector<std::size_t>{confirm_event});
        }
    }
    sink_->answer = RecordingSink::Answer::Yes;
    (void)handle_text(create);
    ASSERT_FALSE(sink_->confirms.empty());
    EXPECT_EQ(sink_->confirms.back(),
              (std::pair<ConfirmKind, std::string>{ConfirmKind::Create, "example.com"}));
}

TEST_F(RequestEntryTest, AnOwnerCheckLeftOpenIsCancelledAndALateAnswerChangesNothing) {
    int continued = 0;
    std::optional<bool> verified;
    runner_.run = [&](RequestContext&, const BridgeRequest&) -> MethodOutcome {
        return needs_confirmation(ConfirmKind::SignIn, continued, verified);
    };
    // Shorter than the fixture's times, so the unanswered question ends after about 50 ms and not
    // after seconds.
    entry_.times.answer = 50ms;
    sink_->answer = RecordingSink::Answer::Hold;
    const std::string sign_in = testing::write_bridge_call({6, testing::sample_request(19)});
    EXPECT_EQ(
        handle_text(sign_in),
        R"({"type":"failure","id":6,"error":{"code":"touch_id_failed","reason":"cancelled"}})");
    ASSERT_EQ(sink_->held.size(), 1U);
    // By now the request has failed as cancelled. The late yes must not run the continuation,
    // which would act on a call the caller believes is over.
    sink_->held.front().send(true);
    EXPECT_EQ(continued, 0);
    // The lock was let go: the next one asks again.
    sink_->answer = RecordingSink::Answer::Yes;
    // The first sender is still alive in held, so a lock that lasted as long as the sender would
    // make this call fail.
    EXPECT_EQ(handle_text(sign_in), R"({"type":"reply","id":6,"result":{"kind":"done"}})");
}

TEST_F(RequestEntryTest, ASecondConfirmationIsCancelledAtOnce) {
    int continued = 0;
    std::optional<bool> verified;
    runner_.run = [&](RequestContext&, const BridgeRequest&) -> MethodOutcome {
        return needs_confirmation(ConfirmKind::SignIn, continued, verified);
    };
    // Plays a confirmation already under way for the whole request. The new one is cancelled
    // without asking the person, so confirms stays empty even though the sink would say yes.
    std::unique_lock other(state_.confirmation_lock());
    EXPECT_EQ(
        handle_text(testing::write_bridge_call({6, testing::sample_request(19)})),
        R"({"type":"failure","id":6,"error":{"code":"touch_id_failed","reason":"cancelled"}})");
    EXPECT_TRUE(sink_->confirms.empty());
    EXPECT_EQ(continued, 0);
}

TEST_F(RequestEntryTest, ASystemVerifierConfirmsAndVerifies) {
    int continued = 0;
    std::optional<bool> verified;
    runner_.run = [&](RequestContext&, const BridgeRequest&) -> MethodOutcome {
        return needs_confirmation(ConfirmKind::SignIn, continued, verified);
    };
    FakeVerifier verifier;
    RequestEntry entry{state_, runner_, verifier, {}};
    const std::string sign_in = testing::write_bridge_call({6, testing::sample_request(19)});
    EXPECT_EQ(text_of(handle(entry, 1, bytes_of(sign_in))),
              R"({"type":"reply","id":6,"result":{"kind":"done"}})");
    EXPECT_EQ(verified, true);
    EXPECT_EQ(
        verifier.prompts,
        std::vector<std::string>{"Vorlamen is trying to sign in to example.com with a passkey."});
    // The sink would have said yes, so the reply alone doesn't show who was asked; this rules out
    // an in-app question beside the verifier.
    EXPECT_TRUE(sink_->confirms.empty());
}

TEST(ConfirmWithUser, VerifierResults) {
    auto sink = std::make_shared<RecordingSink>();
    HandlerState state({[] { return true; }, sink, nullptr, {}, true, true, true});
    FakeVerifier verifier;
    struct Case {
        std::expected<platform::UserVerification, std::error_code> result;
        bool confirmed;
        TouchIdReason reason;
    };
    // The reason is compared only when the answer isn't confirmed, so the one in the first row
    // plays no part. An error from the verifier itself counts as Failed, like a check that didn't
    // pass.
    const std::vector<Case> cases = {
        {platform::UserVerification::Verified, true, TouchIdReason::Cancelled},
        {platform::UserVerification::Cancelled, false, TouchIdReason::Cancelled},
        {platform::UserVerification::LockedOut, false, TouchIdReason::LockedOut},
        {platform::UserVerification::Failed, false, TouchIdReason::Failed},
        {std::unexpected(std::make_error_code(std::errc::io_error)), false, TouchIdReason::Failed},
    };
    for (const Case& row : cases) {
        verifier.result = row.result;
        const Confirmation answer =
            confirm_with_user(state, verifier, ConfirmKind::Create, "example.com");
        EXPECT_EQ(answer.confirmed, row.confirmed);
        EXPECT_EQ(answer.user_verified, row.confirmed);
        if (!row.confirmed) {
            EXPECT_EQ(answer.reason, row.reason);
        }
    }
    EXPECT_TRUE(sink->confirms.empty());
    ASSERT_FALSE(verifier.prompts.empty());
    EXPECT_EQ(verifier.prompts.front(),
              "O Vorlamen está tentando salvar uma passkey para example.com.");
    // Not available: the in-app check, never verified.
    verifier.available = platform::UserVerifierAvailability::NotAvailable;
    const Confirmation in_app = confirm_with_user(state, verifier, ConfirmKind::SignIn, "a.b");
    EXPECT_TRUE(in_app.confirmed);
    EXPECT_FALSE(in_app.user_verified);
    EXPECT_EQ(sink->confirms.size(), 1U);
    // Linux's verifier is never available.
    EXPECT_EQ(platform::no_user_verifier().availability(std::chrono::steady_clock::now()),
              platform::UserVerifierAvailability::NotAvailable);
}

// The site stands inside the sign-in sentences and at the end of the create ones, so a prompt
// can't be made by adding the site to a fixed text. The language is an argument here, so no state
// is needed.
TEST(PromptText, FixedTextsInBothLanguages) {
    struct Case {
        ConfirmKind kind;
        bool portuguese;
        std::string_view expected;
    };
    const std::vector<Case> cases = {
        {ConfirmKind::SignIn, false,
         "Vorlamen is trying to sign in to example.com with a passkey."},
        {ConfirmKind::Create, false, "Vorlamen is trying to save a passkey for example.com."},
        {ConfirmKind::SignIn, true,
         "O Vorlamen está tentando entrar em example.com com uma passkey."},
        {ConfirmKind::Create, true,
         "O Vorlamen está tentando salvar uma passkey para example.com."},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(prompt_text(row.kind, "example.com", row.portuguese), row.expected);
    }
}

}  // namespace
}  // namespace vorlamen::bridge
