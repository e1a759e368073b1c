#pragma once

// Acting on the links the system opened the program with, on the main thread.

#include <functional>
#include <string_view>

#include "base/entry/command_line.h"
#include "framework/app_context.h"
#include "framework/channel.h"

namespace vorlamen::links {

// What a link can ask of the program.
struct LinkTargets {
    std::function<void()> show_app;
    // Opens the settings window at the page and brings it forward.
    std::function<void(std::string_view page)> open_settings_page;
    std::function<void()> refresh_invites;
};

// The program's own: `show_app`, the shell's settings page opener (with the command window to
// return to) and the sync's invitation read.
[[nodiscard]] LinkTargets program_link_targets(framework::AppContext& context);

// Handles one batch: the first own link that asks for something is acted on (for the spaces
// page the invitations are read again first); then, whatever that did, the codes of the batch's
// one-time-code links, when there are any, replace the waiting ones and the program comes
// forward. Links that ask for nothing are ignored without a word.
void handle_link_list(framework::AppContext& context, const OpenedLinks& links,
                      const LinkTargets& targets);
void handle_link_list(framework::AppContext& context, const OpenedLinks& links);

// Empties the waiting codes and reads `receiver` on the main thread for the rest of the run,
// one batch at a time in the order sent, until the channel closes.
void start_link_listener(framework::AppContext& context, framework::Receiver<OpenedLinks> receiver,
                         LinkTargets targets);
void start_link_listener(framework::AppContext& context, framework::Receiver<OpenedLinks> receiver);

// Makes the desktop open our links and one-time-code links with this program, on the
// background pool; a failure is one log line.
void register_link_handler(framework::AppContext& context);

}  // namespace vorlamen::links
