#pragma once

// The browser bridge's side of a fill, as the command window sees it: whether an extension can
// take one, and handing it a fill. The bridge installs `FillRequesterGlobal`; without it no
// extension is there.

#include <memory>
#include <optional>
#include <string>

#include "framework/app_globals.h"
#include "vault/base/item_id.h"

namespace vorlamen::command::details {

// One "fill_page" message: the item, the page to fill, what to open first, whether to submit.
struct FillPage {
    vault::ItemId item;
    std::string url;
    std::optional<std::string> open;
    bool submit = false;
    friend bool operator==(const FillPage&, const FillPage&) = default;
};

class FillRequester {
  public:
    virtual ~FillRequester() = default;
    // At least one connection has an established paired session.
    [[nodiscard]] virtual bool any_extension_ready() const = 0;
    // Sends the fill (new_tab false) to the connections of the pairing whose extension reported
    // the page in front, or, when that one is unknown or no longer ready, of the most recently
    // active ready pairing; never to every browser. True when a connection took it.
    [[nodiscard]] virtual bool send_fill_page(const FillPage& fill) = 0;
    // The same with new_tab true: the extension opens `url` in a new tab and fills it there.
    [[nodiscard]] virtual bool send_fill_in_new_tab(const FillPage& fill) = 0;
};

// The app-wide global the bridge fills; absent means no bridge.
struct FillRequesterGlobal {
    std::shared_ptr<FillRequester> requester;
};

// The installed requester, or null.
[[nodiscard]] inline std::shared_ptr<FillRequester> fill_requester(
    const framework::AppGlobals& globals) {
    const FillRequesterGlobal* found = globals.find<FillRequesterGlobal>();
    return found != nullptr ? found->requester : nullptr;
}

}  // namespace vorlamen::command::details
