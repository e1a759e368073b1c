/*
 * Checks the wording and the decision rules behind the pairing prompt and the trash prompt without
 * opening a window. A pairing prompt is put into the context's globals, read back as display text,
 * and answered through whatever answerer those globals hold; an answer that gets through also
 * takes the prompt away. The remaining tests feed plain values to functions that build the trash
 * wording or decide what a key or a named action does while a dialog is up.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "command/trash_move/trash_prompt_text.h"
#include "command/window/dialog_keys.h"
#include "framework/app_context.h"
#include "framework/testing/fake_scheduler.h"
#include "shared/requests/pairing_prompt.h"

namespace vorlamen::command {
namespace {

class PromptsTest : public ::testing::Test {
  protected:
    framework::testing::FakeScheduler scheduler_;
    // Built from a reference to the scheduler, so it must stay declared after it: members are
    // constructed in order and destroyed in reverse. The application instance is dereferenced here
    // and has to exist before any fixture does.
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
};

// The first half takes the odd code point: five give 3 + 2, one gives 1 + 0. The space is added
// even when a half is empty, so an empty code becomes a lone space. The last row has five UTF-16
// units, so halving by QChar would cut through the surrogate pair.
TEST(PairingCode, SplitInTwoByCodePoints) {
    struct Row {
        std::string_view code;
        const char* shown;
    };
    const Row rows[] = {
        {"123456", "123 456"},
        {"12345", "123 45"},
        {"1", "1 "},
        {"", " "},
        // Four code points of two, three and four bytes: split between the second and third.
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x91z", "\xC3\xA9\xE2\x82\xAC \xF0\x9F\x94\x91z"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(split_pairing_code(std::string(row.code)), QString::fromUtf8(row.shown));
    }
}

TEST_F(PromptsTest, PendingTextNamesTheBrowserOrAsksYours) {
    EXPECT_EQ(pending_pairing_text(context_.globals()), std::nullopt);
    // The browser's name must come back exactly as given, angle brackets included; this step does
    // no escaping.
    set_shown_pairing_prompt(context_, PairingPrompt{"Firefox <b>", "123456", 7});
    EXPECT_EQ(pending_pairing_text(context_.globals()),
              (PendingPairingText{QStringLiteral("123 456"), QStringLiteral("Firefox <b>")}));
    // Spaces, a tab, a no-break space and an ideographic space are all White_Space.
    set_shown_pairing_prompt(context_, PairingPrompt{" \t\xC2\xA0\xE3\x80\x80", "12345", 8});
    // A name of nothing but white space counts as no name and gets the fallback wording.
    EXPECT_EQ(pending_pairing_text(context_.globals()),
              (PendingPairingText{QStringLiteral("123 45"), QStringLiteral("your browser")}));
    set_shown_pairing_prompt(context_, std::nullopt);
    EXPECT_EQ(pending_pairing_text(context_.globals()), std::nullopt);
}

class RecordedAnswers final : public PairingAnswers {
  public:
    void answer_pairing(std::uint32_t request_id, bool accept) override {
        answers.push_back({request_id, accept});
    }
    std::vector<std::pair<std::uint32_t, bool>> answers;
};

TEST_F(PromptsTest, AnAnswerGoesToTheBridgeOnce) {
    RecordedAnswers bridge;
    answer_shown_pairing(context_, true);  // nothing shown, no answerer
    set_shown_pairing_prompt(context_, PairingPrompt{"Chromium", "123456", 9});
    answer_shown_pairing(context_, true);  // no answerer: nothing answered, the prompt stays
    EXPECT_TRUE(pending_pairing_text(context_.globals()).has_value());
    // The global is built from the address of a local, so nothing may answer a pairing after this
    // test body ends.
    context_.globals().set(PairingAnswerer{&bridge});
    answer_shown_pairing(context_, false);
    // The refusal above already removed the prompt, so this call finds nothing to answer and only
    // {9, false} is recorded.
    answer_shown_pairing(context_, true);
    EXPECT_EQ(bridge.answers, (std::vector<std::pair<std::uint32_t, bool>>{{9, false}}));
    EXPECT_FALSE(pending_pairing_text(context_.globals()).has_value());
}

TEST(TrashPromptText, OneItemOrMany) {
    const TrashPromptText one =
        trash_prompt_text(TrashPrompt{{vault::ItemId{}}, QStringLiteral("Bank")});
    EXPECT_EQ(one.title, QStringLiteral("Move to the trash?"));
    // The literal is in pieces because a hex escape takes in every hex digit that follows: \x9C
    // directly before "Ba" would be read as one longer escape.
    EXPECT_TRUE(one.description.startsWith(
        QString::fromUtf8("\xE2\x80\x9C"
                          "Bank"
                          "\xE2\x80\x9D goes to the trash on all your devices")));
    // Both ids are the same default value and still count as two: the number is the length of the
    // list, not of its distinct ids.
    const TrashPromptText two =
        trash_prompt_text(TrashPrompt{{vault::ItemId{}, vault::ItemId{}}, QStringLiteral("Bank")});
    EXPECT_EQ(two.title, QStringLiteral("Move 2 items to the trash?"));
    EXPECT_TRUE(two.description.startsWith(QStringLiteral("They go to the trash")));
}

TEST(DialogKeys, ThePairingPromptNeverConnectsOnEnter) {
    struct Row {
        const char* name;
        // The flags are, in order: unlocked, a pairing pending, a trash prompt open.
        DialogState state;
        PlainKey key;
        PairingKeyOutcome outcome;
    };
    const Row rows[] = {
        {"enter while pending", {true, true, false}, PlainKey::Enter, PairingKeyOutcome::Ignore},
        {"enter over a trash prompt",
         {true, true, true},
         PlainKey::Enter,
         PairingKeyOutcome::Ignore},
        {"escape refuses", {true, true, true}, PlainKey::Escape, PairingKeyOutcome::Refuse},
        {"other keys pass", {true, true, false}, PlainKey::Other, PairingKeyOutcome::PassOn},
        {"locked", {false, true, false}, PlainKey::Enter, PairingKeyOutcome::PassOn},
        {"nothing pending", {true, false, false}, PlainKey::Escape, PairingKeyOutcome::PassOn},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pairing_key(row.state, row.key), row.outcome);
    }
}

// A pairing prompt outranks a trash prompt below it, so Confirm and Dismiss are caught instead of
// reaching the trash prompt. Locking the vault passes on in every state, so an open dialog cannot
// block it.
TEST(DialogKeys, DialogsCatchTheListActions) {
    const DialogState trash{true, false, true};
    const DialogState pairing_over_trash{true, true, true};
    const DialogState none{true, false, false};
    struct Row {
        std::string_view action;
        DialogActionOutcome trash, pairing, none;
    };
    using O = DialogActionOutcome;
    const Row rows[] = {
        {"command_window::Confirm", O::Confirm, O::Caught, O::PassOn},
        {"command_window::Dismiss", O::Dismiss, O::Caught, O::PassOn},
        {"command_window::SelectNext", O::Caught, O::Caught, O::PassOn},
        {"command_window::ToggleArchive", O::Caught, O::Caught, O::PassOn},
        {"command_window::CreateItem", O::Caught, O::Caught, O::PassOn},
        {"item_details::TogglePin", O::Caught, O::Caught, O::PassOn},
        {"vorlamen::LockVault", O::PassOn, O::PassOn, O::PassOn},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        EXPECT_EQ(dialog_action(trash, row.action), row.trash);
        EXPECT_EQ(dialog_action(pairing_over_trash, row.action), row.pairing);
        EXPECT_EQ(dialog_action(none, row.action), row.none);
    }
    // Locked, no dialog layer stands in the way.
    EXPECT_EQ(dialog_action({false, true, true}, "command_window::Dismiss"), O::PassOn);
}

}  // namespace
}  // namespace vorlamen::command
