#pragma once

// Carrying out an entry's offer: a fill or sign-in through the browser extension, opening the
// site, saving the page's site into a login, and attaching a waiting verification code. Store
// work holds the vault lock for one read or change; nothing here blocks on the extension.

#include <cstddef>
#include <optional>
#include <string>

#include "command/details/copy_field.h"
#include "command/list/item_action.h"
#include "command/list_math/fill_rules.h"
#include "framework/app_context.h"
#include "vault/base/item_id.h"
#include "vault/totp/totp.h"
#include "vault/web/url.h"

namespace vorlamen::command {
class CommandWindowView;
struct ListEntry;
struct CommandWindow;
}  // namespace vorlamen::command

namespace vorlamen::command::details {

// The page in front when it is http or https; none otherwise.
[[nodiscard]] std::optional<vault::Url> web_page_context(const framework::AppGlobals& globals);

// The offer of entry `entry_index` of the window's entries now; none past the end.
[[nodiscard]] std::optional<FillAction> fill_actions_for_item(const CommandWindow& window,
                                                              const framework::AppContext& context,
                                                              std::size_t entry_index);

// The item-menu subject of `entry` (none when its flags cannot be read). `site_to_save` is the
// page in front for an editable login without sites, outside the trash, with one row selected,
// while no code link and no page request waits.
[[nodiscard]] std::optional<ItemMenuSubject> row_fill_availability(CommandWindowView& window,
                                                                   framework::AppContext& context,
                                                                   const ListEntry& entry);

// Carries out the offer of entry `entry_index`.
void run_fill_action(CommandWindowView& window, framework::AppContext& context,
                     std::size_t entry_index, const CopyPorts& ports = {});

// Hands item `id` to the extension to fill `url` (opening `open` first when set): without a
// requester, or when no connection takes it, the entry's main field is copied; otherwise the use
// is recorded and the application hides.
void send_fill_page(CommandWindowView& window, framework::AppContext& context,
                    const vault::ItemId& id, const vault::Url& url,
                    const std::optional<vault::Url>& open, bool submit,
                    const CopyPorts& ports = {});

// Adds the page's origin to a login without sites and then fills the page. A trashed item logs
// "vorlamen: could not save the site: " as a missing one; a locked vault does nothing.
void save_site_and_fill(CommandWindowView& window, framework::AppContext& context,
                        const vault::ItemId& id, const vault::Url& page,
                        const CopyPorts& ports = {});

// The first waiting code link, removed from the queue (which notifies); none when none waits.
std::optional<vault::OtpauthEntry> take_code_link_waiting(framework::AppContext& context);

// Gives a login without a code the first waiting code; "vorlamen: could not save the
// verification code: " on a store failure. A saved code is taken from the queue, the use
// recorded, the list reloaded, "codeLink.added" toasted and, when no other code waits, the
// application hidden. An item the user may not edit changes nothing.
void add_waiting_code(CommandWindowView& window, framework::AppContext& context,
                      const ListEntry& entry);

// Opens the login's form with its code replaced by the waiting one's otpauth link (labelled by
// its issuer, else its account); the code stays queued for the form's save.
void replace_with_waiting_code(CommandWindowView& window, framework::AppContext& context,
                               const vault::ItemId& id);

// The answer to the details page's `Fill` of a website row's address: with a web page in front
// the extension fills that page when it has the address's origin, else the address itself
// (opened first); without one the address opens in the browser and the use is recorded.
void answer_details_fill(CommandWindowView& window, framework::AppContext& context,
                         const vault::ItemId& id, const vault::Url& address,
                         const CopyPorts& ports = {});

}  // namespace vorlamen::command::details
