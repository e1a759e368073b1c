/*
 * Turns what the command window asks for into strings a test can compare, in call order. Fills are
 * serialized by the bridge's own message code, so a record is the message itself, while the form
 * opener writes short readable lines. Public flags and pointers set by the test decide the
 * answers; no form is opened here and nothing is sent.
 */
#include "command/testing/fake_fill_requester.h"

#include "bridge/app_message.h"

namespace vorlamen::command::testing {

namespace {

// The returned string owns its bytes, since `bytes` ends with this function. Only `new_tab` comes
// from outside the fill.
std::string record_of(const details::FillPage& fill, bool new_tab) {
    const vault::SecretBytes bytes = bridge::serialize_app_message(
        bridge::FillPage{fill.item.to_string(), fill.url, fill.open, fill.submit, new_tab});
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

bool FakeFillRequester::send_fill_page(const details::FillPage& fill) {
    // Checked before recording, so `records` holds accepted fills only. `takes` off with `ready`
    // on gives an extension that reports ready and still refuses.
    if (!ready || !takes) {
        return false;
    }
    records.push_back(record_of(fill, false));
    return true;
}

bool FakeFillRequester::send_fill_in_new_tab(const details::FillPage& fill) {
    if (!ready || !takes) {
        return false;
    }
    records.push_back(record_of(fill, true));
    return true;
}

void RecordingFormOpener::edit_item(CommandWindowView&, const vault::ItemId& id) {
    calls.push_back("edit " + id.to_string());
}

void RecordingFormOpener::edit_item_at_field(CommandWindowView&, const vault::ItemId& id,
                                             vault::FieldId field) {
    // The field appears as its enum number, so reordering the enum changes the expected lines.
    calls.push_back("edit " + id.to_string() + " at " + std::to_string(static_cast<int>(field)));
}

void RecordingFormOpener::edit_item_with_code(CommandWindowView&, const vault::ItemId& id,
                                              vault::SecretString link) {
    calls.push_back("edit " + id.to_string() + " with " + std::string(link.view()));
}

void RecordingFormOpener::open_new_item(CommandWindowView&) {
    calls.push_back("new item");
}

vault::DraftLocale RecordingFormOpener::draft_locale() const {
    return {"US", vault::DateStyle::YearFirst};
}

bool RecordingFormOpener::open_new_from(CommandWindowView&, const vault::Draft& draft,
                                        bool pinned) {
    const auto value = [&draft](vault::FieldId id) { return std::string(draft.values.get(id)); };
    // Empty values keep their separators: kind 1, title "Bank", no user name and no code give "new
    // 1 Bank |  | ".
    calls.push_back("new " + std::to_string(static_cast<int>(draft.kind)) + " " +
                    std::string(draft.title.view()) + " | " + value(vault::FieldId::Username) +
                    " | " + value(vault::FieldId::OneTimeCode) + (pinned ? " pinned" : ""));
    // The call is recorded even when the answer is false.
    return opens;
}

generator::GeneratedPasswordTarget* RecordingFormOpener::open_new_login(CommandWindowView&,
                                                                        bool pinned) {
    calls.push_back(pinned ? "new login pinned" : "new login");
    return login_target;
}

void RecordingFormOpener::open_item_share(CommandWindowView&, const vault::ItemId& id) {
    calls.push_back("share " + id.to_string());
}

}  // namespace vorlamen::command::testing
