/*
 * Finds an icon for a site in two stages, a delayed read of the vault and then an update of the
 * form. The delayed step copies its result out of the store while it holds the lock, then either
 * passes it to `apply_form_site_icon` or asks for a fetch. The form may go away or move to another
 * site meanwhile, so both are checked again before anything is shown.
 */
#include "command/form/site_icon_lookup.h"

#include <optional>
#include <utility>

#include "command/form/item_form_view.h"
#include "icons/icon_choice.h"
#include "icons/icon_picture.h"
#include "icons/site_icon_requests.h"
#include "platform/clock.h"
#include "session/session.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"

namespace vorlamen::command::form {

QImage site_picture_of(const vault::SiteIcon& icon) {
    return icons::icon_picture(icon.data, icon.media_type);
}

framework::ForegroundTask lookup_form_site_icon(std::string site, QPointer<ItemFormView> form,
                                                framework::AppContext& context) {
    if (form.isNull()) {
        return {};
    }
    return context.scheduler().after(
        site_icon_lookup_delay, form.data(), [site = std::move(site), form, &context] {
            const std::int64_t now = platform::now_millis();
            const auto* session = context.globals().find<Session>();
            if (session == nullptr || session->vault == nullptr) {
                return;
            }
            // Declared outside the locked block so that the icon outlives the guard, which is
            // released at the block's end.
            std::optional<vault::SiteIcon> found;
            {
                auto guard = session->vault->lock();
                if (!guard) {
                    return;
                }
                auto items = vault::list_items(guard->store(), vault::ItemFilter::Live);
                // A failed read ends the lookup without a fetch; only a search that succeeds and
                // finds nothing goes on to the request below.
                if (!items) {
                    return;
                }
                found = choose_vault_icon(*items, site, now);
                // The cache is read only when no live item supplied an icon.
                if (!found) {
                    auto cached = vault::list_site_icons(guard->store());
                    if (!cached) {
                        return;
                    }
                    if (const auto entry = cached->find(site); entry != cached->end()) {
                        found = std::move(entry->second);
                    }
                }
            }
            if (found) {
                if (!form.isNull()) {
                    apply_form_site_icon(*form, site, *std::move(found));
                }
                return;
            }
            if (const auto* requests = context.globals().find<SiteIconRequests>();
                requests != nullptr && requests->request) {
                requests->request(site);
            }
        });
}

void apply_form_site_icon(ItemFormView& form, const std::string& site, vault::SiteIcon icon) {
    FormSiteIcon& state = form.form().site_icon;
    // The site may have changed since the lookup began; without this test a late result would
    // replace the icon of the newer site.
    if (state.requested_site != site) {
        return;
    }
    QImage picture = site_picture_of(icon);
    // Read before `picture` is moved away below. Data that can't be decoded leaves this false,
    // while the icon itself is still stored.
    state.picture = !picture.isNull();
    state.icon = std::move(icon);
    form.set_site_picture(std::move(picture));
    form.render();
}

}  // namespace vorlamen::command::form
