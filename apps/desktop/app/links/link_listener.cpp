/*
 * Carries batches of opened links from the channel to what they ask for. A batch goes to
 * `handle_link_list`, which lets the link rules pick one own-link action and gather the codes, and
 * reaches the rest of the program through `LinkTargets`; the batch is wiped once that returns.
 * Registering the program as the link handler is a separate job that shares no state with the
 * listener.
 */
#include "app/links/link_listener.h"

#include <deque>

#include "app/links/link_rules.h"
#include "app/shell.h"
#include "base/entry/link_message.h"
#include "base/globals/code_links.h"
#include "base/globals/window_globals.h"
#include "platform/executable_path.h"
#include "platform/log.h"
#include "platform/url_handler.h"
#include "session/sync/sync_triggers.h"
#include "shared/forward/forward.h"

namespace vorlamen::links {

// Each function holds `context` by reference, so the targets must not outlive it.
LinkTargets program_link_targets(framework::AppContext& context) {
    return LinkTargets{
        .show_app = [&context] { shell::show_app(context); },
        .open_settings_page =
            [&context](std::string_view page) {
                // The hook is looked up when a link asks for a page, so one set after the listener
                // started still counts. Without it the request does nothing.
                if (const auto& open = shell::shell_hooks(context.globals()).open_settings_page) {
                    open(context, shell::command_window(context.globals()), page);
                }
            },
        .refresh_invites = [&context] { syncing::desktop_sync_hooks(context)->refresh_invites(); },
    };
}

void register_link_handler(framework::AppContext& context) {
    const auto& program = platform::executable_path();
    if (!program) {
        return;
    }
    (void)context.pool().run([program = *program] {
        // The job holds its own copy of the path and nothing of `context`, as it runs off the main
        // thread.
        if (auto registered = platform::register_url_handler(program); !registered) {
            platform::log_failure("could not register the link handler",
                                  platform::describe(registered.error()));
        }
    });
}

void handle_link_list(framework::AppContext& context, const OpenedLinks& links,
                      const LinkTargets& targets) {
    if (const auto action = first_own_link_action(links)) {
        if (std::holds_alternative<Open>(*action)) {
            targets.show_app();
        } else {
            const std::string& page = std::get<SettingsPage>(*action).page;
            if (page == "spaces") {
                targets.refresh_invites();
            }
            targets.open_settings_page(page);
        }
    }
    std::vector<vault::OtpauthEntry> codes = code_link_entries(links);
    // Returning here keeps codes that wait from an earlier batch; going on would replace them with
    // an empty list.
    if (codes.empty()) {
        return;
    }
    code_links::replace_waiting_links(
        context, std::deque<vault::OtpauthEntry>(std::make_move_iterator(codes.begin()),
                                                 std::make_move_iterator(codes.end())));
    targets.show_app();
}

void handle_link_list(framework::AppContext& context, const OpenedLinks& links) {
    handle_link_list(context, links, program_link_targets(context));
}

void start_link_listener(framework::AppContext& context, framework::Receiver<OpenedLinks> receiver,
                         LinkTargets targets) {
    code_links::replace_waiting_links(context, {});
    framework::receive(std::move(receiver), context.root(),
                       [&context, targets = std::move(targets)](OpenedLinks links) {
                           handle_link_list(context, links, targets);
                           // Wiped only after handling, which reads the texts; a one-time-code
                           // link holds a secret.
                           wipe_links(links);
                       })
        .detach();
}

void start_link_listener(framework::AppContext& context,
                         framework::Receiver<OpenedLinks> receiver) {
    start_link_listener(context, std::move(receiver), program_link_targets(context));
}

}  // namespace vorlamen::links
