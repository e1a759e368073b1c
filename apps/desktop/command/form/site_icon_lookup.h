#pragma once

// The new login's site icon, looked up while the user types its first website: after a pause the
// vault's logins, then the icon cache, are searched for a fresh icon of the site; without one the
// site-icon fetcher is asked for it, and a later lookup finds it in the cache.

#include <QImage>
#include <QPointer>

#include <chrono>
#include <string>

#include "framework/app_context.h"
#include "framework/foreground_task.h"
#include "vault/item/site_icon.h"

namespace vorlamen::command::form {

class ItemFormView;

// The pause after the last change of the site before the vault is read.
inline constexpr std::chrono::milliseconds site_icon_lookup_delay{600};

// The picture of `icon`: decoded only for PNG, JPEG, WebP and self-contained SVG data of at most
// `max_picture_bytes`, by the bounded icon decoder. Null for anything else, never a failure.
[[nodiscard]] QImage site_picture_of(const vault::SiteIcon& icon);

// Waits `site_icon_lookup_delay`, then under the vault lock takes `choose_vault_icon` of the live
// items, else the cache's entry for `site`; the lock is released before the form or the fetcher
// is touched. A found icon goes to `apply_form_site_icon`; none asks `SiteIconRequests` for the
// site. Ends silently while locked, on a store failure, or when `form` is gone. Dropping the task
// (a newer site, the form closing) cancels it.
[[nodiscard]] framework::ForegroundTask lookup_form_site_icon(std::string site,
                                                              QPointer<ItemFormView> form,
                                                              framework::AppContext& context);

// Takes `icon` when the form still asks about `site`: the icon and its picture replace the old
// ones and the form redraws. A result for another site changes nothing.
void apply_form_site_icon(ItemFormView& form, const std::string& site, vault::SiteIcon icon);

}  // namespace vorlamen::command::form
