/*
 * Tests the item form as data: a form is built from a draft or a stored item, changed through its
 * methods and then rendered to a frame of header, body rows and footer. Rendering also updates the
 * form itself, such as its title placeholder and its site icon request, so some tests render just
 * for that effect. Methods that open, add or close something leave the wanted focus in
 * pending_focus, where the tests read it. Websites and custom fields are addressed by ids that
 * outlive changes of position, so an id kept after a removal must do nothing.
 */
#include "command/form/form_frame.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "command/form/model/field_labels.h"
#include "command/form/model/form_suggestions.h"
#include "tests/command/form/form_test_items.h"
#include "vault/base/unicode.h"
#include "vault/testing/released_blocks.h"

namespace vorlamen::command::form {
namespace {

using vault::ContentKind;
using vault::FieldId;

// make gets only the kind from the draft; the draft's contents reach the form through
// build_fields, so both calls are needed before the inputs are used.
ItemForm form_of(const vault::Draft& draft,
                 std::shared_ptr<const FormSuggestions> suggestions = nullptr) {
    ItemForm form = ItemForm::make(draft.kind, false, std::move(suggestions));
    form.build_fields(draft);
    return form;
}

ItemForm form_of(ContentKind kind) {
    return form_of(vault::Draft::make(kind, draft_locale()));
}

// The draft fills the inputs, and load_item then gives the form the stored item. The footer of
// such a form has actions, and its header no longer offers where to save.
ItemForm stored_form(const vault::Item& item) {
    ItemForm form = form_of(vault::Draft::from_item(item, draft_locale()));
    form.load_item(item);
    return form;
}

// Gives the row ids in drawing order, without messages, the password line, the generator panel and
// the closing part, so that a test can list just the main rows. A notice is not filtered out and
// would add its own id.
std::vector<int> rows_of(const FormBody& body) {
    std::vector<int> out;
    for (const BodyRow& row : body.rows) {
        if (row.part != BodyPart::Message && row.part != BodyPart::PasswordLine &&
            row.part != BodyPart::GeneratorPanel && row.part != BodyPart::Closing) {
            out.push_back(std::to_underlying(row.row));
        }
    }
    return out;
}

FormBody body_of(ItemForm& form, std::optional<FormFocus> focused = std::nullopt) {
    return form.render(focused).body;
}

TEST(FormBody, EachKindShowsItsRowsInOrder) {
    struct Row {
        const char* name;
        ContentKind kind;
        bool company;
        std::vector<int> rows;
    };
    // The lists are in drawing order, not in numeric order. A company form, compared with a
    // person's, drops 15, adds 23, 24 and 25, and moves 31, 13 and 14 behind 25. Row 37 ends every
    // list, and the kind cast from 9 still gets that one row.
    const Row rows[] = {
        // A new login starts with one empty website.
        {"login", ContentKind::Login, false, {0, 1, 2, 34, 37}},
        {"note", ContentKind::SecureNote, false, {37}},
        {"card", ContentKind::CreditCard, false, {4, 5, 6, 7, 8, 9, 37}},
        {"person",
         ContentKind::Identity,
         false,
         {32, 31, 13, 14, 16, 15, 17, 18, 19, 20, 21, 22, 37}},
        {"company",
         ContentKind::Identity,
         true,
         {32, 23, 24, 16, 25, 31, 13, 14, 17, 18, 19, 20, 21, 22, 37}},
        {"API key", ContentKind::ApiKey, false, {26, 27, 28, 29, 37}},
        {"account", ContentKind::Account, false, {37}},
        {"Wi-Fi", ContentKind::Wifi, false, {30, 1, 33, 37}},
        {"unknown", static_cast<ContentKind>(9), false, {37}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ItemForm form = form_of(row.kind);
        form.set_company(row.company);
        const FormBody body = body_of(form);
        EXPECT_EQ(rows_of(body), row.rows);
        // rows_of leaves the closing part out, so its place at the end is checked on the body
        // itself.
        EXPECT_EQ(body.rows.back().part, BodyPart::Closing);
    }
}

TEST(FormBody, CaptionsFollowTheLocale) {
    ItemForm form = form_of(ContentKind::Login);
    // Renders anew on each call, so the same form must follow a change of locale. The body is kept
    // in a local because the iterator points into its rows.
    const auto notes = [&] {
        const FormBody body = body_of(form);
        return std::ranges::find_if(body.rows,
                                    [](const BodyRow& row) { return row.part == BodyPart::Note; })
            ->caption;
    };
    EXPECT_EQ(notes(), "Notes");
    i18n::set_current_locale("pt-BR");
    EXPECT_EQ(notes(), i18n::translate("fields.notes"));
    EXPECT_NE(notes(), "Notes");
    // The locale outlives the test. A failed EXPECT does not end the test, so this line is reached
    // even after a mismatch.
    i18n::set_current_locale("en");
    EXPECT_EQ(notes(), "Notes");
}

TEST(FormBody, CustomFieldsSitBeforeTheNotesButAfterANote) {
    for (const ContentKind kind : {ContentKind::Login, ContentKind::SecureNote}) {
        SCOPED_TRACE(static_cast<int>(kind));
        ItemForm form = form_of(kind);
        form.add_custom_field();
        form.add_custom_field();
        std::vector<BodyPart> parts;
        // The loop runs over a member of the temporary body, which keeps the whole body alive
        // until the loop ends.
        for (const BodyRow& row : body_of(form).rows) {
            if (row.part == BodyPart::CustomField || row.part == BodyPart::Note) {
                parts.push_back(row.part);
            }
        }
        const std::vector<BodyPart> expected =
            kind == ContentKind::SecureNote
                ? std::vector{BodyPart::Note, BodyPart::CustomField, BodyPart::CustomField}
                : std::vector{BodyPart::CustomField, BodyPart::CustomField, BodyPart::Note};
        EXPECT_EQ(parts, expected);
    }
}

TEST(FormBody, SwitchesKeepTheInputs) {
    ItemForm identity = form_of(ContentKind::Identity);
    // Typed while the form is still a person's. Switching to a company hides this row but must not
    // clear its input, so "Acme" is there again after switching back.
    identity.inputs.at(FieldId::Company).text = vault::SecretString("Acme");
    identity.set_company(true);
    const FormBody company = body_of(identity);
    EXPECT_EQ(std::ranges::count_if(company.rows,
                                    [](const BodyRow& row) {
                                        return row.row == vault::form_row_of(FieldId::Company);
                                    }),
              0);
    const auto tax = std::ranges::find_if(company.rows, [](const BodyRow& row) {
        return row.row == vault::form_row_of(FieldId::TaxId);
    });
    ASSERT_NE(tax, company.rows.end());
    // The row itself stays when the form switches; its caption is what changes, as does that of
    // the name row below.
    EXPECT_EQ(tax->caption, field_label(FieldId::TaxId, true));
    EXPECT_EQ(std::ranges::find_if(company.rows,
                                   [](const BodyRow& row) { return row.part == BodyPart::NameRow; })
                  ->caption,
              i18n::translate("form.contactName"));
    identity.set_company(false);
    EXPECT_EQ(identity.inputs.at(FieldId::Company).text.view(), "Acme");

    ItemForm wifi = form_of(ContentKind::Wifi);
    wifi.inputs.at(FieldId::Password).text = vault::SecretString("secret");
    // An open network needs no password, so row 1 leaves the body: 30, 1, 33, 37 becomes 30, 33,
    // 37. The input keeps "secret" and shows it again under WPA2.
    wifi.click_wifi_security(vault::WifiSecurity::Open);
    EXPECT_EQ(rows_of(body_of(wifi)), (std::vector<int>{30, 33, 37}));
    wifi.click_wifi_security(vault::WifiSecurity::Wpa2);
    EXPECT_EQ(rows_of(body_of(wifi)), (std::vector<int>{30, 1, 33, 37}));
    EXPECT_EQ(wifi.inputs.at(FieldId::Password).text.view(), "secret");
    // The selected chip again clears the choice; the password stays shown.
    wifi.click_wifi_security(vault::WifiSecurity::Wpa2);
    EXPECT_FALSE(wifi.wifi_security.has_value());
    EXPECT_EQ(rows_of(body_of(wifi)), (std::vector<int>{30, 1, 33, 37}));
}

TEST(FormBody, ProblemsFocusAndTheChangedNotice) {
    ItemForm card = form_of(ContentKind::CreditCard);
    // The problem is kept as a number for each field, and for the expiry field 1 reads as
    // InvalidExpiry.
    card.invalid[FieldId::Expiry] = 1;
    card.changed_elsewhere = true;
    const FormBody body = body_of(card, FormFocus::input(InputKey::field(FieldId::CardNumber)));
    // The notice comes before all the fields, so the rows below have to be searched for and not
    // taken by position.
    EXPECT_EQ(body.rows.front().part, BodyPart::Notice);
    const auto expiry = std::ranges::find_if(body.rows, [](const BodyRow& row) {
        return row.part == BodyPart::Field && row.row == vault::form_row_of(FieldId::Expiry);
    });
    ASSERT_NE(expiry, body.rows.end());
    EXPECT_TRUE(expiry->invalid);
    EXPECT_EQ(expiry->problem, vault::FieldProblem::InvalidExpiry);
    // The message is a row of its own straight after the field it belongs to, and both carry the
    // same problem.
    EXPECT_EQ(std::next(expiry)->part, BodyPart::Message);
    EXPECT_EQ(std::next(expiry)->problem, vault::FieldProblem::InvalidExpiry);
    // Checks both directions: the card number's field row has the focus, and every other row, the
    // notice and the message included, has not.
    for (const BodyRow& row : body.rows) {
        EXPECT_EQ(row.focused, row.row == vault::form_row_of(FieldId::CardNumber) &&
                                   row.part == BodyPart::Field);
    }
    // Any other code reads as the date problem.
    card.invalid[FieldId::Expiry] = 7;
    const FormBody again = body_of(card);
    const auto marked =
        std::ranges::find_if(again.rows, [](const BodyRow& row) { return row.invalid; });
    ASSERT_NE(marked, again.rows.end());
    EXPECT_EQ(std::next(marked)->problem, vault::FieldProblem::InvalidDate);
}

TEST(FormBody, PasswordExtrasFollowGenerationAndOptions) {
    ItemForm login = form_of(ContentKind::Login);
    const auto extras = [&] {
        std::vector<BodyPart> parts;
        for (const BodyRow& row : body_of(login).rows) {
            if (row.part == BodyPart::PasswordLine || row.part == BodyPart::GeneratorPanel) {
                parts.push_back(row.part);
            }
        }
        return parts;
    };
    EXPECT_TRUE(extras().empty());
    login.generate_password();
    ASSERT_TRUE(login.generated.has_value());
    // A generated password has 20 characters by default.
    EXPECT_EQ(password_length(login), 20u);
    EXPECT_EQ(extras(), std::vector{BodyPart::PasswordLine});
    // The first call opens the panel and the second closes it. The password line does not depend
    // on the panel and shows as soon as a password has been generated.
    login.toggle_options(std::nullopt);
    EXPECT_EQ(extras(), (std::vector{BodyPart::PasswordLine, BodyPart::GeneratorPanel}));
    // Closed with a generated password: the focus goes to the options button.
    login.toggle_options(std::nullopt);
    ASSERT_TRUE(login.pending_focus.has_value());
    EXPECT_EQ(login.pending_focus->target, FormFocus::Target::OptionsButton);
    // Characters, not bytes.
    login.inputs.at(FieldId::Password).text = vault::SecretString("ab\u00E9\U0001D49C");
    // The text has four code points: a, b, é and a script A outside the basic plane. In UTF-8 it
    // takes 1 + 1 + 2 + 4 = 8 bytes, and in UTF-16 five units, so a count of either would fail.
    EXPECT_EQ(password_length(login), 4u);
}

TEST(FormSites, AddAndRemoveKeepOrderAndIds) {
    vault::Draft draft = vault::Draft::make(ContentKind::Login, draft_locale());
    // A new login draft starts with one empty website; without clearing it there would be four
    // sites instead of three.
    draft.urls.clear();
    for (const char* url : {"https://a.example", "https://b.example", "https://c.example"}) {
        draft.urls.emplace_back(url);
    }
    ItemForm form = form_of(draft);
    const FormBody body = body_of(form);
    std::vector<std::uint64_t> sites;
    for (const BodyRow& row : body.rows) {
        if (row.part == BodyPart::Website) {
            // For a website row, sub holds the id of the site, which is what remove_site takes.
            sites.push_back(row.sub);
        }
    }
    ASSERT_EQ(sites.size(), 3u);
    form.remove_site(static_cast<std::uint32_t>(sites[1]));
    ASSERT_EQ(form.site_inputs.size(), 2u);
    EXPECT_EQ(form.site_inputs[0].input.text.view(), "https://a.example");
    EXPECT_EQ(form.site_inputs[1].input.text.view(), "https://c.example");
    // A stale id changes nothing.
    form.remove_site(static_cast<std::uint32_t>(sites[1]));
    EXPECT_EQ(form.site_inputs.size(), 2u);
    form.add_site();
    ASSERT_EQ(form.site_inputs.size(), 3u);
    // A new site gets an id above all earlier ones, so an old id can never reach a row that was
    // added later.
    EXPECT_GT(form.site_inputs.back().id, sites[2]);
    EXPECT_TRUE(form.site_inputs.back().input.text.empty());
    EXPECT_EQ(form.pending_focus, FormFocus::input(InputKey::website(form.site_inputs.back().id)));

    ItemForm card = form_of(ContentKind::CreditCard);
    // A card has no websites, so the call leaves the list empty.
    card.add_site();
    EXPECT_TRUE(card.site_inputs.empty());
    ItemForm bare = form_of(ContentKind::Login);
    // With no sites left, rendering shows no website row; it does not put an empty one back.
    bare.site_inputs.clear();
    EXPECT_TRUE(std::ranges::none_of(
        body_of(bare).rows, [](const BodyRow& row) { return row.part == BodyPart::Website; }));
}

// The two lists run in parallel: the lower-case text at an index belongs to the tag at the same
// index, so both must grow together. The tags keep the order in which they are given.
std::shared_ptr<FormSuggestions> suggestions_of(std::initializer_list<const char*> tags) {
    auto lists = std::make_shared<FormSuggestions>();
    for (const char* tag : tags) {
        lists->vault_tags.emplace_back(tag);
        lists->vault_tags_lower.push_back(vault::to_lower_case(tag));
    }
    return lists;
}

TEST(FormTags, ChoicesKeysAndPicks) {
    vault::Draft draft = vault::Draft::make(ContentKind::Login, draft_locale());
    draft.tags = {vault::SecretString("Home")};
    ItemForm form =
        form_of(draft, suggestions_of({"bank", "Home", "network", "sword", "two", "Work", "wow"}));
    form.open_tag_input();
    ASSERT_TRUE(form.tag_input.has_value());
    EXPECT_EQ(form.pending_focus, FormFocus::input(InputKey::tag()));
    // With no text typed, the list offers the first four tags that the item does not have yet:
    // "Home" is passed over, and "Work" and "wow" fall beyond the limit.
    TagChoices choices = form.tag_choices();
    EXPECT_EQ(choices.suggestions,
              (std::vector<std::string_view>{"bank", "network", "sword", "two"}));
    EXPECT_FALSE(choices.create);

    form.tag_input->text = vault::SecretString("Wo");
    // Setting the text directly runs no edit event, so the change has to be reported by hand.
    form.tag_text_changed();
    choices = form.tag_choices();
    // The match ignores case and may lie inside a word: netWOrk, sWOrd, tWO, WOrk. "wow" would be
    // the fifth and is cut off. No tag is exactly "Wo", so creating it is offered as well.
    EXPECT_EQ(choices.suggestions,
              (std::vector<std::string_view>{"network", "sword", "two", "Work"}));
    EXPECT_EQ(choices.create, "Wo");
    // Down from the create row wraps to the first suggestion; up wraps back.
    form.tag_choice = 4;
    EXPECT_TRUE(form.tag_input_keys(1));
    EXPECT_EQ(form.tag_choice, 0u);
    EXPECT_TRUE(form.tag_input_keys(-1));
    EXPECT_EQ(form.tag_choice, 4u);
    // Index 4 is the create row after suggestions 0 to 3, so the pick adds the typed text as a new
    // tag, closes the input and gives the focus back to the form.
    EXPECT_TRUE(form.pick_tag_choice(4));
    EXPECT_FALSE(form.tag_input.has_value());
    EXPECT_EQ(form.pending_focus, FormFocus::of(FormFocus::Target::Form));
    ASSERT_EQ(form.tags.size(), 2u);
    EXPECT_EQ(form.tags[1].view(), "Wo");

    // A choice beyond the list, or with the input closed, does nothing.
    EXPECT_FALSE(form.pick_tag_choice(0));
    form.open_tag_input();
    EXPECT_FALSE(form.pick_tag_choice(99));
    form.tag_input->text = vault::SecretString("zz zz zz");
    // No tag matches this text, so the create row is the only choice and sits at index 0.
    EXPECT_TRUE(form.pick_tag_choice(0));
    // The tags are now Home, Wo, "zz zz zz" and a second Wo. remove_tag takes out both copies,
    // which leaves two.
    form.tags.emplace_back("Wo");
    form.remove_tag("Wo");
    EXPECT_EQ(form.tags.size(), 2u);
    EXPECT_TRUE(std::ranges::none_of(form.tags, [](const auto& t) { return t == "Wo"; }));
    // A text with no choice: up and down move nothing.
    form.open_tag_input();
    // The item already has "Home", so it is neither suggested nor offered for creation, and the
    // key is reported as unused.
    form.tag_input->text = vault::SecretString("Home");
    EXPECT_FALSE(form.tag_input_keys(1));
}

TEST(FormLists, PasskeysAskFirstAndSignInsGoAtOnce) {
    const vault::Item login = testing::full_login();
    ItemForm form = stored_form(login);
    ASSERT_EQ(form.passkeys.size(), 2u);
    // Asking removes nothing yet; it stores the index and moves the focus to the confirm button.
    form.ask_remove_passkey(1);
    EXPECT_EQ(form.passkey_question, 1u);
    EXPECT_EQ(form.pending_focus, FormFocus::of(FormFocus::Target::ConfirmPasskey));
    form.keep_passkey();
    EXPECT_FALSE(form.passkey_question.has_value());
    EXPECT_EQ(form.passkeys.size(), 2u);
    // A confirm without the question, or for another index, drops nothing.
    form.remove_passkey(1);
    form.ask_remove_passkey(1);
    // The open question is about index 1, so a confirm for 0 is ignored.
    form.remove_passkey(0);
    EXPECT_EQ(form.passkeys.size(), 2u);
    form.remove_passkey(1);
    ASSERT_EQ(form.passkeys.size(), 1u);
    // The passkey left over keeps its index from the stored item, and the draft lists the kept
    // ones by that index.
    EXPECT_EQ(form.passkeys[0].index, 0u);
    EXPECT_EQ(form.current_draft().kept_passkeys, std::vector<std::uint64_t>{0});
    // Escape drops the question before anything else.
    form.ask_remove_passkey(0);
    form.open_tag_input();
    // Each call closes one thing: the question goes, while the tag input stays open for the next
    // Escape.
    EXPECT_TRUE(form.dismiss(std::nullopt));
    EXPECT_FALSE(form.passkey_question.has_value());
    EXPECT_TRUE(form.tag_input.has_value());
    // A stale index asks nothing.
    form.ask_remove_passkey(7);
    EXPECT_FALSE(form.passkey_question.has_value());
    // Sign-ins have no question step, so the call takes effect at once and counts as an unsaved
    // change.
    form.remove_sign_in(0);
    EXPECT_TRUE(form.sign_ins.empty());
    EXPECT_TRUE(form.has_unsaved_changes());
}

TEST(FormLists, DiscardingKeepsTheStoredPasskeysAndWipes) {
    vault::Item login = testing::full_login();
    // Held by pointer so that the form can be destroyed at a chosen moment, between creating the
    // recorder and checking it.
    auto form = std::make_unique<ItemForm>(stored_form(login));
    form->ask_remove_passkey(0);
    form->remove_passkey(0);
    form->inputs.at(FieldId::Password).text = vault::SecretString("typed-secret-77");
    (void)form->render(std::nullopt);
    // Created after the last render, whose returned frame is already gone, so the blocks recorded
    // come from destroying the form.
    vault::testing::ReleasedBlocks blocks;
    form.reset();
    EXPECT_EQ(login.content.login()->passkeys.size(), 2u);
    // The minimum shows that blocks were recorded at all; with none, the check for zeroes would
    // have nothing to look at.
    EXPECT_GE(blocks.count(), 10u);
    EXPECT_TRUE(blocks.all_zeroed());
}

TEST(FormCustomFields, HideRemoveAndAddKeepOrder) {
    vault::Draft draft = vault::Draft::make(ContentKind::Login, draft_locale());
    for (const char* name : {"one", "two", "three"}) {
        draft.fields.push_back({vault::SecretString(name), vault::SecretString("v"), false});
    }
    ItemForm form = form_of(draft);
    // This is the row's id, not its position. It is kept past the removal below to stand for a
    // click that arrives too late.
    const std::uint32_t middle = form.custom_inputs[1].row;
    // Hiding sets the flag of the field, masks its value input and shows up in the draft; a second
    // call undoes it.
    form.toggle_custom_field_hidden(middle);
    EXPECT_TRUE(form.custom_inputs[1].concealed);
    EXPECT_TRUE(form.custom_inputs[1].value.masked);
    EXPECT_TRUE(form.current_draft().fields[1].concealed);
    form.toggle_custom_field_hidden(middle);
    EXPECT_FALSE(form.custom_inputs[1].value.masked);
    form.remove_custom_field(middle);
    ASSERT_EQ(form.custom_inputs.size(), 2u);
    EXPECT_EQ(form.custom_inputs[0].name.text.view(), "one");
    EXPECT_EQ(form.custom_inputs[1].name.text.view(), "three");
    // Stale ids do nothing.
    form.toggle_custom_field_hidden(middle);
    form.remove_custom_field(middle);
    EXPECT_EQ(form.custom_inputs.size(), 2u);
    form.add_custom_field();
    EXPECT_GT(form.custom_inputs.back().row, middle);
    EXPECT_EQ(form.pending_focus, FormFocus::input(form.custom_inputs.back().name.key));

    ItemForm fresh = form_of(ContentKind::Login);
    fresh.add_custom_field();
    // Even an empty new field counts as a change. Removing it again brings the form back to
    // unchanged, so a flag that stays set after the first edit would fail here.
    EXPECT_TRUE(fresh.has_unsaved_changes());
    fresh.remove_custom_field(fresh.custom_inputs.back().row);
    EXPECT_FALSE(fresh.has_unsaved_changes());
}

TEST(FormCustomFields, SavedKindsFollowTheValue) {
    ItemForm form = form_of(ContentKind::Login);
    form.title_input.text = vault::SecretString("x");
    for (const char* value : {" me@x.io ", "HTTP://x", "https://a b", "@x.io"}) {
        form.add_custom_field();
        form.custom_inputs.back().name.text = vault::SecretString("f");
        form.custom_inputs.back().value.text = vault::SecretString(value);
    }
    const auto item = form.current_draft().build_item(std::nullopt);
    ASSERT_TRUE(item.has_value());
    ASSERT_EQ(item->fields.size(), 4u);
    // Spaces around an address do not stop it from being taken as an email, and the value is saved
    // with them.
    EXPECT_EQ(item->fields[0].kind, vault::FieldKind::Email);
    EXPECT_EQ(item->fields[0].value.view(), " me@x.io ");
    // An upper-case scheme, a web address with a space in it and a text with nothing before the @
    // all stay plain text.
    EXPECT_EQ(item->fields[1].kind, vault::FieldKind::Text);
    EXPECT_EQ(item->fields[2].kind, vault::FieldKind::Text);
    EXPECT_EQ(item->fields[3].kind, vault::FieldKind::Text);
}

TEST(FormFrame, HeaderFooterAndPlaceholder) {
    ItemForm login = form_of(ContentKind::Login);
    FormFrame frame = login.render(std::nullopt);
    EXPECT_EQ(login.title_placeholder, i18n::translate("form.newTitle.login"));
    EXPECT_EQ(login.title_input.placeholder, login.title_placeholder);
    EXPECT_EQ(frame.header.shown_title, login.title_placeholder);
    EXPECT_EQ(frame.header.subtitle, i18n::kind_label(ContentKind::Login));
    // Nothing has been entered yet, so there is nothing to save. A username is enough to change
    // that, and so is a single tag further down.
    EXPECT_TRUE(frame.footer.save_disabled);
    EXPECT_FALSE(frame.footer.actions);
    EXPECT_FALSE(frame.footer.regenerate);
    EXPECT_TRUE(frame.header.save_in);
    login.inputs.at(FieldId::Username).text = vault::SecretString("ana");
    frame = login.render(std::nullopt);
    // The placeholder is worked out during rendering, so the username shows up in it only after
    // the next render.
    EXPECT_EQ(login.title_placeholder, "ana");
    EXPECT_FALSE(frame.footer.save_disabled);
    login.generate_password();
    EXPECT_TRUE(login.render(std::nullopt).footer.regenerate);
    login.pinned = true;
    EXPECT_TRUE(login.render(std::nullopt).header.pinned);

    ItemForm tagged = form_of(ContentKind::Login);
    tagged.tags.emplace_back("t");
    EXPECT_FALSE(tagged.render(std::nullopt).footer.save_disabled);

    ItemForm key = form_of(ContentKind::ApiKey);
    (void)key.render(std::nullopt);
    EXPECT_NE(key.title_placeholder, i18n::translate("form.newTitle.api_key"));
    // An API key takes the automatic title of its draft in place of the general new-item text, so
    // the expected value comes from a fresh draft of the same kind.
    EXPECT_EQ(
        key.title_placeholder,
        std::string(
            vault::Draft::make(ContentKind::ApiKey, draft_locale()).automatic_title().view()));
    ItemForm wifi = form_of(ContentKind::Wifi);
    (void)wifi.render(std::nullopt);
    EXPECT_EQ(wifi.title_placeholder, i18n::translate("form.newTitle.wifi"));

    ItemForm stored = stored_form(testing::full_login());
    const FormFrame saved = stored.render(std::nullopt);
    EXPECT_TRUE(saved.footer.actions);
    EXPECT_FALSE(saved.header.save_in);
    stored.menu.menu = FormMenuPage::Kinds;
    // While a page of the menu is open, the actions button is drawn as selected.
    EXPECT_TRUE(stored.render(std::nullopt).footer.actions_selected);

    ItemForm card = form_of(ContentKind::CreditCard);
    card.inputs.at(FieldId::CardNumber).text = vault::SecretString("4111 1111 1111 1111");
    const FormFrame shown = card.render(std::nullopt);
    // The brand is read from the typed number, spaces included, and both the header and the body
    // get it.
    EXPECT_EQ(shown.header.brand, vault::CardBrand::Visa);
    EXPECT_EQ(shown.body.card_brand, vault::CardBrand::Visa);
}

TEST(FormFrame, SeveralItems) {
    ItemForm bulk = form_of(ContentKind::Login);
    // Filling this optional turns the form into one that edits several items at once.
    bulk.bulk.emplace();
    bulk.bulk->kinds_differ = true;
    bulk.bulk->titles_differ = true;
    int lookups = 0;
    bulk.hooks.lookup_site_icon = [&](ItemForm&, const std::string&) {
        ++lookups;
        return framework::ForegroundTask();
    };
    // Added directly instead of through add_site, so the id 99 has to be given both to the entry
    // and to its input key. Despite the full address, such a form starts no icon lookup.
    bulk.site_inputs.push_back(
        {99, make_field_input("example.com", std::nullopt, false, InputKey::website(99))});
    FormFrame frame = bulk.render(std::nullopt);
    EXPECT_EQ(lookups, 0);
    EXPECT_EQ(bulk.title_placeholder, i18n::translate("bulk.differs"));
    EXPECT_TRUE(frame.header.bulk_badge);
    EXPECT_FALSE(frame.header.brand.has_value());
    EXPECT_FALSE(frame.header.save_in);
    EXPECT_TRUE(frame.footer.actions);
    // Without the website nothing has been entered, so saving is off until the username below is
    // typed.
    bulk.site_inputs.pop_back();
    EXPECT_TRUE(bulk.render(std::nullopt).footer.save_disabled);
    bulk.inputs.at(FieldId::Username).text = vault::SecretString("x");
    EXPECT_FALSE(bulk.render(std::nullopt).footer.save_disabled);
    // When the titles no longer differ, the general text for the kind comes back. The username "x"
    // does not name the placeholder here, whereas "ana" did in the form for one item.
    bulk.bulk->titles_differ = false;
    (void)bulk.render(std::nullopt);
    EXPECT_EQ(bulk.title_placeholder, i18n::translate("form.newTitle.login"));
}

TEST(FormSiteIcon, OneLookupPerSite) {
    ItemForm form = form_of(ContentKind::Login);
    std::vector<std::string> started;
    // Records the site and returns an empty task, so no icon ever arrives by itself; the test puts
    // one in by hand.
    form.hooks.lookup_site_icon = [&](ItemForm&, const std::string& site) {
        started.push_back(site);
        return framework::ForegroundTask();
    };
    form.add_site();
    // Refers to an element of site_inputs and stays valid only as long as no site is added to or
    // removed from this form.
    auto& site = form.site_inputs.back().input.text;
    (void)form.render(std::nullopt);
    EXPECT_TRUE(started.empty());
    site = vault::SecretString("example.com");
    (void)form.render(std::nullopt);
    (void)form.render(std::nullopt);
    // Two renders with the same site start one lookup, because the form remembers which site it
    // has asked for.
    EXPECT_EQ(started, std::vector<std::string>{"example.com"});
    // The icon that came back names the placeholder while it is the login's.
    vault::SiteIcon icon;
    icon.site = "example.com";
    form.site_icon.icon = icon;
    (void)form.render(std::nullopt);
    EXPECT_EQ(form.title_placeholder, "Example");
    site = vault::SecretString("example.org");
    (void)form.render(std::nullopt);
    // A new site starts its own lookup and drops the icon of the old one in the same render.
    EXPECT_EQ(started, (std::vector<std::string>{"example.com", "example.org"}));
    EXPECT_FALSE(form.site_icon.icon.has_value());
    // An empty text and an http address ask for nothing, and they also clear the remembered site.
    for (const char* text : {"", "http://example.net"}) {
        site = vault::SecretString(text);
        (void)form.render(std::nullopt);
        EXPECT_FALSE(form.site_icon.requested_site.has_value());
    }
    site = vault::SecretString("example.net");
    (void)form.render(std::nullopt);
    // The address is still in the input, but a card has no site icon, so the request is dropped.
    // The three lookups in all are those for example.com, example.org and example.net.
    form.kind = ContentKind::CreditCard;
    (void)form.render(std::nullopt);
    EXPECT_FALSE(form.site_icon.requested_site.has_value());
    EXPECT_EQ(started.size(), 3u);
    // Without the hook nothing starts and nothing fails.
    ItemForm plain = form_of(ContentKind::Login);
    plain.add_site();
    plain.site_inputs.back().input.text = vault::SecretString("example.com");
    (void)plain.render(std::nullopt);
    // The site is remembered as requested even when there is no hook to look it up.
    EXPECT_EQ(plain.site_icon.requested_site, "example.com");
}

TEST(FormDismiss, ClosesInnermostFirst) {
    ItemForm form = form_of(ContentKind::Login);
    std::vector<ItemFormEvent::Tag> sent;
    form.send = [&](const ItemFormEvent& event) { sent.push_back(event.tag); };
    form.open_tag_input();
    form.generate_password();
    form.toggle_options(std::nullopt);
    // The tag input closes first although the options were opened after it, so the order is fixed
    // and does not follow the order of opening.
    EXPECT_TRUE(form.dismiss(std::nullopt));
    EXPECT_FALSE(form.tag_input.has_value());
    EXPECT_TRUE(form.options_open);
    EXPECT_TRUE(form.dismiss(std::nullopt));
    EXPECT_FALSE(form.options_open);
    EXPECT_TRUE(sent.empty());
    int rest = 0;
    // The hook gets its turn when the form has nothing of its own left to close. By returning true
    // it uses up the Escape.
    form.hooks.dismiss_rest = [&](ItemForm&) { return ++rest > 0; };
    EXPECT_TRUE(form.dismiss(std::nullopt));
    EXPECT_EQ(rest, 1);
    // Left in place, the hook would go on using up each Escape and the question about leaving
    // would never come.
    form.hooks.dismiss_rest = nullptr;
    // The generated password is unsaved: leaving asks first, and Escape there keeps editing.
    EXPECT_TRUE(form.dismiss(std::nullopt));
    EXPECT_EQ(form.confirmation, (FormConfirmation{FormConfirmation::Discard, {}, {}}));
    EXPECT_TRUE(form.dismiss(std::nullopt));
    EXPECT_FALSE(form.confirmation.has_value());
    // No question is open any more, so accepting does nothing and no Closed event is sent. It
    // takes a new Escape to ask again before accepting closes the form.
    form.accept_confirmation();
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(form.dismiss(std::nullopt));
    form.accept_confirmation();
    EXPECT_EQ(sent, std::vector{ItemFormEvent::Closed});
}

}  // namespace
}  // namespace vorlamen::command::form
