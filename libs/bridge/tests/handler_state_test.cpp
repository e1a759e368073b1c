/*
 * Checks three small pieces: the settings held by HandlerState, the one-shot channel that carries
 * a yes or no between threads, and the rule that turns two flags into a VaultState. The tests
 * share nothing. The channel's receiver gets an empty optional both when the sender is gone and
 * when the time runs out, so a caller can't tell these two apart.
 */
#include "bridge/handler_state.h"

#include <gtest/gtest.h>

#include <thread>

#include "bridge/vault_state.h"

namespace vorlamen::bridge {
namespace {

using namespace std::chrono_literals;

TEST(HandlerState, FieldsChangeOneByOne) {
    bool local = false;
    // The account is asked for through the callback at the time of the call and isn't stored, so
    // changing local afterwards shows at once.
    HandlerState state({[&] { return local; }, nullptr, nullptr, {"Ctrl", "K"}, true, false, true});
    EXPECT_FALSE(state.has_local_account());
    local = true;
    EXPECT_TRUE(state.has_local_account());
    EXPECT_EQ(state.shortcut(), (std::vector<std::string>{"Ctrl", "K"}));
    state.set_shortcut({});
    EXPECT_TRUE(state.shortcut().empty());
    EXPECT_TRUE(state.portuguese());
    state.set_portuguese(false);
    EXPECT_FALSE(state.portuguese());
    EXPECT_FALSE(state.theme_light());
    state.set_theme_light(true);
    EXPECT_TRUE(state.theme_light());
    state.set_submit_after_fill(false);
    EXPECT_FALSE(state.submit_after_fill());
    EXPECT_EQ(state.vault(), nullptr);
    EXPECT_TRUE(state.confirmation_lock().try_lock());
    state.confirmation_lock().unlock();

    // With no callback given, the state answers that there is no account.
    HandlerState no_account({});
    EXPECT_FALSE(no_account.has_local_account());
}

TEST(ConfirmAnswer, OneAnswerOrNone) {
    auto [sender, receiver] = make_confirm_answer_channel();
    std::jthread answering([sender = std::move(sender)]() mutable {
        EXPECT_TRUE(sender.send(true));
        // The first send used up the channel, so this one reports false and the receiver keeps the
        // true.
        EXPECT_FALSE(sender.send(false));
    });
    EXPECT_EQ(receiver.wait_for(20s), true);

    auto [gone, waiting] = make_confirm_answer_channel();
    { ConfirmAnswerSender dropped = std::move(gone); }
    EXPECT_EQ(waiting.wait_for(20s), std::nullopt) << "the sender went without answering";

    auto [silent, timing_out] = make_confirm_answer_channel();
    EXPECT_EQ(timing_out.wait_for(1ms), std::nullopt);
}

TEST(VaultState, RuleAndNames) {
    // The first flag decides alone: it gives Unlocked even with the second one false.
    EXPECT_EQ(vault_state_of(true, false), VaultState::Unlocked);
    EXPECT_EQ(vault_state_of(false, true), VaultState::Locked);
    EXPECT_EQ(vault_state_of(false, false), VaultState::Missing);
    EXPECT_EQ(vault_state_name(VaultState::Missing), "missing");
    EXPECT_EQ(vault_state_name(VaultState::Locked), "locked");
    EXPECT_EQ(vault_state_name(VaultState::Unlocked), "unlocked");
    EXPECT_EQ(static_cast<int>(VaultState::Unlocked), 2);
}

}  // namespace
}  // namespace vorlamen::bridge
