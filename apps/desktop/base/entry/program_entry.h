#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/entry/command_line.h"
#include "base/entry/single_instance.h"
#include "framework/application.h"
#include "framework/channel.h"

namespace vorlamen {

// What the program entry hands to the start-up callback, which owns it from then on.
struct HandOver {
    // Present only when this copy holds the single-instance lock.
    std::optional<InstanceGuard> guard;
    // The links opened with the program, in batches: those of its own command line first.
    framework::Receiver<OpenedLinks> opened_links;
    // A sender of the same channel, for the links later copies hand over.
    framework::Sender<OpenedLinks> links;
    InstanceRequest request = InstanceRequest::Show;
};

// What `main` gives the entry, so that the entry library needs neither the settings nor the
// account.
struct EntryHooks {
    // Whether the settings in the app data folder allow crash reports (true without settings).
    std::function<bool(const std::filesystem::path& app_data_dir)> crash_reports_in;
    // The start-up callback: starts the program and runs the application's loop; its result is
    // the exit status.
    std::move_only_function<int(framework::Application& app, HandOver hand_over)> start;
};

// The program: works out the app data folder, sets `crash_reports_allowed`, starts the crash
// reporter and the fatal-error handler, reads the command line and checks for another copy. A
// later copy hands its request over and returns 0 without starting the UI; otherwise the UI
// starts and `hooks.start` runs. "could not tell whether another copy is running" is logged
// when the check fails, and the program then runs without the lock.
[[nodiscard]] int run_program_entry(int argc, char** argv, EntryHooks hooks);

}  // namespace vorlamen
