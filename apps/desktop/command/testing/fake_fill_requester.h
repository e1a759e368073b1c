#pragma once

// A `FillRequester` that records each fill as the extension would read it, and an
// `ItemFormOpener` that records what it was asked to open.

#include <string>
#include <vector>

#include "command/details/item_form_opener.h"
#include "shared/requests/fill_requester.h"

namespace vorlamen::command::testing {

class FakeFillRequester final : public details::FillRequester {
  public:
    bool ready = true;
    // Whether a connection takes the fills.
    bool takes = true;
    // Each fill's "fill_page" message, in the key order the extension reads.
    std::vector<std::string> records;

    bool any_extension_ready() const override { return ready; }
    bool send_fill_page(const details::FillPage& fill) override;
    bool send_fill_in_new_tab(const details::FillPage& fill) override;
};

class RecordingFormOpener final : public details::ItemFormOpener {
  public:
    // "edit <id>", "edit <id> at <field id>", "edit <id> with <link>", "share <id>", "new item",
    // "new <kind> <title> | <user name> | <code>" (kind as a number; " pinned" when pinned), "new
    // login" (" pinned").
    std::vector<std::string> calls;
    // What `open_new_login` gives; `open_new_from` answers `opens`.
    generator::GeneratedPasswordTarget* login_target = nullptr;
    bool opens = true;

    void edit_item(CommandWindowView& window, const vault::ItemId& id) override;
    void edit_item_at_field(CommandWindowView& window, const vault::ItemId& id,
                            vault::FieldId field) override;
    void edit_item_with_code(CommandWindowView& window, const vault::ItemId& id,
                             vault::SecretString link) override;
    void open_item_share(CommandWindowView& window, const vault::ItemId& id) override;
    void open_new_item(CommandWindowView& window) override;
    vault::DraftLocale draft_locale() const override;
    bool open_new_from(CommandWindowView& window, const vault::Draft& draft, bool pinned) override;
    generator::GeneratedPasswordTarget* open_new_login(CommandWindowView& window,
                                                       bool pinned) override;
};

}  // namespace vorlamen::command::testing
