/*
 * Raises real signals in the test process and checks that they show up on the descriptor from
 * termination_signal_fd, which is the same at every call.
 */
#include "platform/termination_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace vorlamen::platform {
namespace {

TEST(TerminationSignals, EachSignalWaitsOnThePipeUntilRead) {
    const auto fd = termination_signal_fd();
    ASSERT_TRUE(fd) << fd.error().message();
    EXPECT_EQ(termination_signal_fd(), fd);
    EXPECT_FALSE(drain_termination_signals(*fd));

    for (int signal_number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal_number);
        ASSERT_EQ(::raise(signal_number), 0);
        // Raised twice on purpose: one drain must take both, so the next finds nothing.
        ASSERT_EQ(::raise(signal_number), 0);
        EXPECT_TRUE(drain_termination_signals(*fd));
        EXPECT_FALSE(drain_termination_signals(*fd));
    }
}

}  // namespace
}  // namespace vorlamen::platform
