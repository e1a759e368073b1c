#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QTimer>

#include "framework/app_context.h"

namespace vorlamen::framework {
namespace {

TEST(QuitOnTerminationSignals, ASignalSentBeforeTheLoopEndsItWithStatusZero) {
    for (int signal_number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal_number);
        AppContext context(*Application::instance());
        ASSERT_TRUE(quit_on_termination_signals(context));
        ASSERT_EQ(::raise(signal_number), 0);

        QObject guard;  // ends a loop the signal failed to end, with a status of its own
        QTimer::singleShot(60000, &guard, [] { QCoreApplication::exit(2); });
        EXPECT_EQ(QCoreApplication::exec(), 0);
    }
}

}  // namespace
}  // namespace vorlamen::framework
