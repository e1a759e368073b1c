#include "shell/entry/program_entry.h"

#include "platform/folders.h"
#include "platform/log.h"
#include "shell/entry/crash_reports.h"
#include "shell/entry/data_folder.h"
#include "shell/entry/link_message.h"

namespace vorlamen {

int run_program_entry(int argc, char** argv, EntryHooks hooks) {
    const std::filesystem::path settings_folder = app_data_dir();
    crash_reports_allowed.store(!hooks.crash_reports_in || hooks.crash_reports_in(settings_folder),
                                std::memory_order_relaxed);
    // Lives as long as the terminate handler that points at it: the whole process.
    static NoCrashReporter reporter(crash_report_config(platform::profile_text()));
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
    }

    framework::Application app(argc, argv);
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
