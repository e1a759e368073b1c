/*
 * Checks the window's logic without a window, server or event loop, by calling the core functions
 * on plain values. A message is trimmed by feedback_description, start_send moves the state to
 * Sending and hands back the text to send, and send_finished turns the outcome into Sent or
 * Failed. The functions change a FeedbackWindowState passed in by the test, so the order of calls
 * within a test is part of what it checks. Error texts are compared in English.
 */
#include "feedback/core/feedback_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vorlamen::feedback {
namespace {

using Error = sync::AccountErrorKind;

TEST(FeedbackDescription, TrimsUnicodeWhiteSpaceAndRefusesBlankText) {
    struct Row {
        const char* name;
        const char* text;
        std::optional<std::string> description;
    };
    // Only the ends are trimmed: "a  b\nc" keeps its double space and its line break. A text made
    // up of white space alone gives nullopt rather than an empty string.
    const Row rows[] = {
        {"spaces and a line break around", "  hello \n", "hello"},
        {"inner white space stays", "a  b\nc", "a  b\nc"},
        {"no-break and ideographic spaces", "\u00A0hi\u3000", "hi"},
        {"empty", "", std::nullopt},
        {"spaces and line breaks only", " \n\t\r\n ", std::nullopt},
        {"a line separator only", "\u2028", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(feedback_description(row.text), row.description);
        // A default state is Editing, so here can_send depends on the text alone and must agree
        // with feedback_description about what counts as blank.
        EXPECT_EQ(can_send(FeedbackWindowState{}, row.text), row.description.has_value());
    }
}

// One state object goes through Editing, Sending, Failed, Sending and Sent, so each step relies on
// the one before it.
TEST(FeedbackState, SendsOnlyWhileEditingOrFailed) {
    FeedbackWindowState state;
    // A refused send must leave the state as it was; otherwise the window would show Sending with
    // nothing under way.
    EXPECT_EQ(start_send(state, "   "), std::nullopt);
    EXPECT_EQ(state.state, FeedbackState(Editing{}));

    EXPECT_EQ(start_send(state, " hi "), std::optional<std::string>("hi"));
    EXPECT_EQ(state.state, FeedbackState(Sending{}));
    EXPECT_FALSE(can_dismiss(state));
    EXPECT_EQ(start_send(state, "again"), std::nullopt) << "one send at a time";
    // The result of text_changed tells whether the state changed, so false here means that Sending
    // was kept.
    EXPECT_FALSE(text_changed(state)) << "typing while sending keeps Sending";

    send_finished(state, std::unexpected(Error(Error::Offline{})));
    EXPECT_TRUE(can_dismiss(state));
    ASSERT_TRUE(std::holds_alternative<Failed>(state.state));
    EXPECT_EQ(start_send(state, "again"), std::optional<std::string>("again"))
        << "a failed send may be tried again";
    EXPECT_EQ(state.state, FeedbackState(Sending{})) << "the failure's text goes";

    // The empty braces make an expected<void> that holds success.
    send_finished(state, {});
    EXPECT_EQ(state.state, FeedbackState(Sent{}));
    EXPECT_FALSE(can_send(state, "more"));
    EXPECT_EQ(start_send(state, "more"), std::nullopt) << "Sent is final";
    EXPECT_FALSE(text_changed(state));
    EXPECT_TRUE(can_dismiss(state));
}

TEST(FeedbackState, TypingRemovesTheFailureOnly) {
    FeedbackWindowState state;
    EXPECT_FALSE(text_changed(state));
    // Failed is set directly, so this test doesn't depend on how a send fails.
    state.state = Failed{"why"};
    EXPECT_TRUE(text_changed(state));
    EXPECT_EQ(state.state, FeedbackState(Editing{}));
}

TEST(FeedbackFailure, ChoosesTheTextByTheError) {
    struct Row {
        const char* name;
        Error error;
        std::string_view key;
        const char* text;
    };
    // The server's code is matched as a whole: "rate_limited" has its own text, while
    // "rate_limited_now" falls back to the general one, as do the errors that have no text of
    // their own.
    const Row rows[] = {
        {"rate limited", Error::Server{"rate_limited"}, "errors.rateLimited",
         "Too many attempts. Wait a few minutes and try again."},
        {"offline", Error::Offline{}, "errors.offline",
         "Couldn't reach the Vorlamen server. Check your connection and try again."},
        {"another server code", Error::Server{"not_found"}, "errors.internal",
         "Something went wrong. Try again."},
        {"a code that only starts alike", Error::Server{"rate_limited_now"}, "errors.internal",
         "Something went wrong. Try again."},
        {"the device keys", Error::DeviceKeys{}, "errors.internal",
         "Something went wrong. Try again."},
        {"internal", Error::Internal{}, "errors.internal", "Something went wrong. Try again."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(feedback_failure_key(row.error).view(), row.key);
        FeedbackWindowState state;
        state.state = Sending{};
        send_finished(state, std::unexpected(row.error));
        // Comparing the whole Failed value checks the translated text as well, not just the key it
        // was chosen by.
        EXPECT_EQ(state.state, FeedbackState(Failed{row.text}));
    }
}

TEST(FeedbackOsText, NamesTheSystemWithOrWithoutAVersion) {
    EXPECT_EQ(feedback_os_text("debian 12"), "linux debian 12 (x86_64)");
    EXPECT_EQ(feedback_os_text("6.1.0"), "linux 6.1.0 (x86_64)");
    // Without a version the separating space goes too, leaving "linux (x86_64)" with a single
    // space.
    EXPECT_EQ(feedback_os_text(std::nullopt), "linux (x86_64)");
}

}  // namespace
}  // namespace vorlamen::feedback
