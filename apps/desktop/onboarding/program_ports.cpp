/*
 * Connects the onboarding's ports to the running program. Apart from `install`, the lambdas hold
 * the context by reference and look up what they need at each call, so they follow globals that
 * appear or go away later, and the context must outlive them.
 */
#include <string>
#include <vector>

#include "base/store_page/store_page.h"
#include "onboarding/onboarding.h"
#include "session/backup/keeper_tasks.h"
#include "session/session.h"
#include "shared/requests/app_requests.h"

namespace vorlamen::onboarding {
namespace {

// Empty without a session, without a vault, or when the vault's lock gives no access; the caller
// can't tell these apart.
std::string own_email_of(framework::AppContext& context) {
    const auto* session = context.globals().find<Session>();
    if (session == nullptr || !session->vault) {
        return {};
    }
    // Held only for the copy: the e-mail is not secret, the store's lock is for its writers.
    auto guard = session->vault->lock();
    if (!guard) {
        return {};
    }
    return guard->store().account().email;
}

// The store page code has its own entry type with the kind as a number, so the rows are converted
// in order. A browser without a known path keeps an empty `program`.
void open_store_page(shell::BrowserKind kind, std::span<const BrowserEntry> browsers,
                     const shell::store_page::StorePage& page) {
    std::vector<shell::store_page::BrowserEntry> entries;
    entries.reserve(browsers.size());
    for (const BrowserEntry& entry : browsers) {
        shell::store_page::BrowserEntry converted{static_cast<std::uint8_t>(entry.kind),
                                                  std::nullopt};
        if (entry.path) {
            converted.program = entry.path->string();
        }
        entries.push_back(std::move(converted));
    }
    shell::store_page::open_store_page_in_browser(static_cast<std::uint8_t>(kind), entries, page);
}

}  // namespace

Onboarding initial_onboarding(framework::AppContext& context, const shell::OnboardingStart& start) {
    const auto* opener = context.globals().find<ImportFileOpener>();
    // An installed opener whose function is empty counts as absent, so no Import step appears that
    // couldn't open a file.
    return initial_onboarding(start, opener != nullptr && static_cast<bool>(opener->open));
}

OnboardingPorts program_ports(framework::AppContext& context,
                              const shell::store_page::StorePage& page) {
    OnboardingPorts ports;
    ports.open_import = [&context](const std::filesystem::path& path) {
        if (const auto* opener = context.globals().find<ImportFileOpener>();
            opener != nullptr && opener->open) {
            opener->open(context, path);
        }
    };
    ports.give_copy = [&context](const vault::ItemId& item, std::string email) {
        return backup::start_give_keeper_copy(context, item, std::move(email));
    };
    ports.own_email = [&context] { return own_email_of(context); };
    ports.backup_state = [&context] { return backup::find_backup_state(context); };
    ports.paired_kinds = [&context] {
        // An unset request gives an empty list, which reads as no paired browser.
        const auto& kinds = requests::app_requests(context.globals()).paired_browser_kinds;
        return kinds ? kinds(context) : std::vector<shell::BrowserKind>{};
    };
    ports.current_shortcut = [&context]() -> std::optional<StoredShortcut> {
        const auto current = shell::shortcut::current_shortcut(context.globals());
        if (!current) {
            return std::nullopt;
        }
        // The fields are filled by position, so their order must match `StoredShortcut`.
        return StoredShortcut{current->combination, current->registered, current->supported};
    };
    // The page is captured by copy because the port is called long after the caller's reference
    // may have ended.
    ports.install = [page](shell::BrowserKind kind, std::span<const BrowserEntry> browsers) {
        open_store_page(kind, browsers, page);
    };
    return ports;
}

}  // namespace vorlamen::onboarding
