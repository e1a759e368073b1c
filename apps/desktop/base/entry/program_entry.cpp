#include "base/entry/program_entry.h"

#include <QTimer>

#include "base/crash/crash_client.h"
#include "base/entry/crash_reports.h"
#include "base/entry/data_folder.h"
#include "base/entry/link_message.h"
#include "platform/crash_capture.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/os_info.h"
#include "platform/os_release.h"

namespace vorlamen {
namespace {

// Reports what a crash of the last run left, then keeps a record for the next one.
void capture_crashes(crash::CrashClient* client, const std::filesystem::path& pending) {
    if (client != nullptr) {
        client->report_pending_crash(pending);
    } else {
        std::error_code ignored;
        std::filesystem::remove(pending, ignored);
    }
    if (auto installed = platform::install_crash_capture(pending); !installed) {
        platform::log_failure("can't keep a record of a crash", installed.error().message());
    }
}

}  // namespace

int run_program_entry(int argc, char** argv, EntryHooks hooks) {
    const std::filesystem::path settings_folder = app_data_dir();
    crash_reports_allowed.store(!hooks.crash_reports_in || hooks.crash_reports_in(settings_folder),
                                std::memory_order_relaxed);
    // Made whatever the settings say: the report filter follows the switch. Lives as long as
    // the terminate handler that points at it: the whole process.
    static const std::unique_ptr<crash::CrashClient> client = crash::start_crash_client(
        crash_report_config(platform::profile_text()),
        platform::os_text(platform::system_os_release(), platform::os_version_text()));
    static NoCrashReporter none(crash_report_config(platform::profile_text()));
    CrashReporter& reporter = client ? static_cast<CrashReporter&>(*client) : none;
    install_fatal_error_handler(reporter);

    CommandLine command_line = parse_command_line(argc, argv);
    auto outcome =
        check_single_instance(app_data_dir(), command_line.request, command_line.take_over_budget,
                              sleep_for, command_line.links);
    std::optional<InstanceGuard> guard;
    if (std::holds_alternative<OtherCopyRuns>(outcome)) {
        wipe_links(command_line.links);
        reporter.flush();
        return 0;
    }
    if (auto* failed = std::get_if<SingleInstanceFailed>(&outcome)) {
        platform::log_failure("could not tell whether another copy is running",
                              failed->error.message());
    } else {
        guard = std::move(std::get<FirstCopy>(outcome).guard);
        // Only the copy that holds the folder reads and keeps its crash record.
        capture_crashes(client.get(), app_data_dir() / "crash.pending");
    }

    framework::Application app(argc, argv);
    // The libraries the loop loads from here on belong in a crash's module table too.
    QTimer::singleShot(0, [] { platform::refresh_crash_modules(); });
    // The sender lives as long as the loop, so the channel stays open for the reader.
    auto [links_sender, links_receiver] =
        framework::make_channel<OpenedLinks>(framework::ChannelCapacity::Unbounded);
    if (!command_line.links.empty()) {
        (void)links_sender.send(std::move(command_line.links));
    }
    int status = 0;
    if (hooks.start) {
        status = hooks.start(app, HandOver{std::move(guard), std::move(links_receiver),
                                           links_sender, command_line.request});
    }
    reporter.flush();
    return status;
}

}  // namespace vorlamen
