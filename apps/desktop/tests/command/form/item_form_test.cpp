/*
 * Checks the form's state with no window: drafts become inputs through build_fields, the tests
 * edit the form's fields directly or through store_typed_text, and has_unsaved_changes tells
 * whether the result still matches the baseline. New items go through form_of, while stored ones
 * take load_item first and then build_fields with a draft made from the same item. The list of
 * spaces to save in is tested apart, first as a plain filter and then through a cache that reads a
 * real store.
 */
#include "command/form/item_form.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/i18n/region.h"
#include "base/i18n/translate.h"
#include "command/form/form_suggestion_cache.h"
#include "sync/keys/circle_cache.h"
#include "sync/keys/circle_entries.h"
#include "sync/keys/key_ring.h"
#include "sync/testing/circle_fixture.h"
#include "tests/command/form/form_test_items.h"
#include "vault/testing/released_blocks.h"

namespace vorlamen::command::form {
namespace {

using vault::ContentKind;
using vault::FieldId;

// Follows the path of a new item, so load_item is not called. The inputs are built before the
// first focus is asked for, and that focus is left waiting in pending_focus.
ItemForm form_of(const vault::Draft& draft) {
    ItemForm form = ItemForm::make(draft.kind, false, nullptr);
    form.build_fields(draft);
    form.focus_first_field();
    return form;
}

// Keeps the order in which inputs is walked, so comparing the result also checks the order. Title,
// notes, websites and custom fields are kept outside inputs, which is why a note gives an empty
// list.
std::vector<int> field_ids(const ItemForm& form) {
    std::vector<int> ids;
    for (const auto& [id, input] : form.inputs) {
        ids.push_back(static_cast<int>(id));
    }
    return ids;
}

// The first focus is neither the title, which only leads the focus order, nor always the lowest
// id: Wi-Fi has inputs 1 and 30, and the focus goes to 30, the Ssid. Kinds with no inputs of their
// own start in the notes.
TEST(ItemFormState, EachKindGetsItsInputsAndFirstFocus) {
    struct Row {
        const char* name;
        ContentKind kind;
        std::vector<int> ids;
        InputKey first;
    };
    const Row rows[] = {
        {"login", ContentKind::Login, {0, 1, 2}, InputKey::field(FieldId::Username)},
        {"note", ContentKind::SecureNote, {}, InputKey::field(FieldId::Notes)},
        {"card", ContentKind::CreditCard, {4, 5, 6, 7, 8, 9}, InputKey::field(FieldId::CardIssuer)},
        {"identity",
         ContentKind::Identity,
         {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25},
         InputKey::field(FieldId::FirstName)},
        {"API key", ContentKind::ApiKey, {26, 27, 28, 29}, InputKey::field(FieldId::Host)},
        {"account", ContentKind::Account, {}, InputKey::field(FieldId::Notes)},
        {"Wi-Fi", ContentKind::Wifi, {1, 30}, InputKey::field(FieldId::Ssid)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ItemForm form = form_of(vault::Draft::make(row.kind, draft_locale()));
        EXPECT_EQ(field_ids(form), row.ids);
        ASSERT_TRUE(form.pending_focus.has_value());
        EXPECT_EQ(form.pending_focus->key, row.first);
        EXPECT_EQ(form.focus_order().front(), FormFocus::input(InputKey::title()));
        // Defaults filled in by the build belong to the baseline, so an untouched new form must
        // not count as changed.
        EXPECT_FALSE(form.has_unsaved_changes());
    }
    // A kind outside 0 to 6 gets no inputs.
    vault::Draft odd = vault::Draft::make(ContentKind::SecureNote, draft_locale());
    // The kind is changed after Draft::make, which therefore sees a valid one; ItemForm::make and
    // build_fields both meet the 9.
    odd.kind = static_cast<ContentKind>(9);
    EXPECT_TRUE(form_of(odd).inputs.empty());
}

TEST(ItemFormState, ConcealedInputsAndPlaceholders) {
    const ItemForm form = form_of(vault::Draft::make(ContentKind::Login, draft_locale()));
    EXPECT_FALSE(form.inputs.at(FieldId::Username).masked);
    EXPECT_TRUE(form.inputs.at(FieldId::Password).masked);
    EXPECT_TRUE(form.inputs.at(FieldId::OneTimeCode).masked);
    EXPECT_EQ(form.inputs.at(FieldId::OneTimeCode).placeholder, "Setup key or otpauth:// link");
    EXPECT_EQ(form.title_input.placeholder, "New login");
    // A new login starts with one website row, which the focus order test relies on when it reads
    // site_inputs[0] without adding a url.
    ASSERT_EQ(form.site_inputs.size(), 1u);
    EXPECT_EQ(form.site_inputs[0].input.placeholder, "https://example.com");
    EXPECT_EQ(form.places_session.size(), 36u);
}

// The lower bound depends on the style and the upper one does not: 5 becomes 8 for a random
// password, 9 becomes 10 for one that is easy to type, and both styles stop at 64.
TEST(ItemFormState, RecipesAreClampedToTheGeneratorsRange) {
    struct Row {
        const char* name;
        std::optional<std::uint64_t> length;
        vault::PasswordStyle style;
        std::uint64_t shown;
    };
    // The largest 64-bit value guards against a signed conversion before the clamp: read as signed
    // it would be -1 and end at the lower bound 10 instead of 64.
    const Row rows[] = {
        {"random 5", 5, vault::PasswordStyle::Random, 8},
        {"easy 9", 9, vault::PasswordStyle::EasyToType, 10},
        {"100", 100, vault::PasswordStyle::Random, 64},
        {"0", 0, vault::PasswordStyle::Random, 8},
        {"largest", 18446744073709551615ULL, vault::PasswordStyle::EasyToType, 64},
        {"none", std::nullopt, vault::PasswordStyle::Random, 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vault::Draft draft = vault::Draft::make(ContentKind::Login, draft_locale());
        // Without a length the draft carries no recipe. form.recipe then stays empty while the
        // generator still shows its defaults: length 20, all four character sets and nothing
        // excluded.
        if (row.length) {
            vault::PasswordRecipe recipe;
            recipe.length = *row.length;
            recipe.style = row.style;
            recipe.excluded = "{}";
            draft.password_recipe = recipe;
        }
        const ItemForm form = form_of(draft);
        const vault::PasswordRecipe& options = form.generator.recipe;
        EXPECT_EQ(options.length, row.shown);
        EXPECT_EQ(form.generator.length_slider.value(), double(row.shown));
        EXPECT_EQ(form.recipe.has_value(), row.length.has_value());
        if (!row.length) {
            EXPECT_TRUE(options.lowercase && options.uppercase && options.digits &&
                        options.symbols);
            EXPECT_FALSE(options.avoid_ambiguous);
            EXPECT_EQ(options.excluded, "");
        } else {
            // Clamping touches the length alone; the excluded characters of a stored recipe must
            // come through unchanged.
            EXPECT_EQ(options.excluded, "{}");
        }
    }
}

// Row numbers are not reused when the form is built again, so a key made for an old row cannot
// match a new one.
TEST(ItemFormState, ASecondBuildNumbersRowsHigher) {
    vault::Draft draft = vault::Draft::make(ContentKind::Login, draft_locale());
    draft.urls = {vault::SecretString("https://a.example"), vault::SecretString("https://b")};
    draft.fields.push_back({vault::SecretString("pin"), vault::SecretString("1"), true});
    ItemForm form = form_of(draft);
    // The highest number is taken over websites and custom fields together. If the two urls had 1
    // and 2 and the custom field 3, the first website of the next build would need at least 4.
    std::uint32_t highest = 0;
    for (const SiteInput& site : form.site_inputs) {
        highest = std::max(highest, site.id);
    }
    for (const CustomFieldRow& row : form.custom_inputs) {
        highest = std::max(highest, row.row);
    }
    // The third member of the draft's field, true here, marks it concealed, and the row's value
    // input is masked to match.
    EXPECT_TRUE(form.custom_inputs[0].value.masked);
    const std::uint64_t generation = form.inputs_generation;
    form.build_fields(draft);
    EXPECT_GT(form.site_inputs.front().id, highest);
    EXPECT_GT(form.inputs_generation, generation);
}

TEST(ItemFormState, OneStoredLoginShowsEverything) {
    const vault::Item item = testing::full_login();
    ItemForm form = ItemForm::make(ContentKind::Login, true, nullptr);
    // A stored item needs this step before build_fields; afterwards editing and loaded_updated_at
    // hold the item's own id and update time.
    form.load_item(item);
    form.build_fields(vault::Draft::from_item(item, draft_locale()));
    EXPECT_TRUE(form.pinned);
    EXPECT_EQ(form.editing, item.id);
    EXPECT_EQ(form.loaded_updated_at, item.updated_at);
    EXPECT_EQ(form.title_input.text.view(), "Bank");
    EXPECT_EQ(form.inputs.at(FieldId::Username).text.view(), "Me@Bank.example");
    EXPECT_EQ(form.inputs.at(FieldId::Password).text.view(), "pw");
    EXPECT_TRUE(form.inputs.at(FieldId::Password).masked);
    EXPECT_FALSE(form.inputs.at(FieldId::OneTimeCode).text.empty());
    EXPECT_EQ(form.site_inputs.size(), 3u);
    EXPECT_EQ(form.custom_inputs.size(), 5u);
    EXPECT_TRUE(form.custom_inputs[4].concealed);
    EXPECT_EQ(form.notes_input.text.view(), "the notes");
    ASSERT_EQ(form.passkeys.size(), 2u);
    EXPECT_EQ(form.passkeys[0].label.view(), "me");
    EXPECT_EQ(form.passkeys[1].label.view(), "login.bank.example");
    EXPECT_EQ(form.passkeys[1].index, 1u);
    ASSERT_EQ(form.sign_ins.size(), 1u);
    EXPECT_EQ(form.sign_ins[0].provider.view(), "GitHub");
    EXPECT_EQ(form.sign_ins[0].account.view(), "octo");
    EXPECT_EQ(form.previous_password_count, 3u);

    // The answer comes from comparing contents, not from a flag that stays set: one trailing space
    // makes the form changed, and typing the old text again makes it unchanged.
    EXPECT_FALSE(form.has_unsaved_changes());
    ASSERT_TRUE(form.store_typed_text(InputKey::field(FieldId::Username), "Me@Bank.example "));
    EXPECT_TRUE(form.has_unsaved_changes());
    ASSERT_TRUE(form.store_typed_text(InputKey::field(FieldId::Username), "Me@Bank.example"));
    EXPECT_FALSE(form.has_unsaved_changes());
    // No row has the number 999, so the text is refused with false instead of creating a row.
    EXPECT_FALSE(form.store_typed_text(InputKey::website(999), "x"));
}

// An account has no inputs for its email and code, so the form must carry the record through to
// current_draft untouched; otherwise saving would lose it.
TEST(ItemFormState, AnAccountItemKeepsItsRecord) {
    const vault::Item item = testing::account_item();
    ItemForm form = ItemForm::make(ContentKind::Account, false, nullptr);
    form.load_item(item);
    form.build_fields(vault::Draft::from_item(item, draft_locale()));
    EXPECT_TRUE(form.inputs.empty());
    const vault::Draft draft = form.current_draft();
    ASSERT_TRUE(draft.account.has_value());
    EXPECT_EQ(draft.account->email.view(), "me@vorlamen.example");
    EXPECT_EQ(draft.account->code.view(), "ABCD-EFGH-IJKL");
    EXPECT_FALSE(form.has_unsaved_changes());
}

TEST(ItemFormState, FocusOrderFollowsTheRows) {
    // A note's custom fields come after its text.
    vault::Draft note = vault::Draft::make(ContentKind::SecureNote, draft_locale());
    note.fields.push_back({vault::SecretString("a"), vault::SecretString("b"), false});
    const ItemForm note_form = form_of(note);
    const auto order = note_form.focus_order();
    // Four stops: the title, the text, then the name and the value of the single custom field.
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[1].key, note_form.notes_input.key);
    EXPECT_EQ(order[2].key, note_form.custom_inputs[0].name.key);
    EXPECT_EQ(order[3].key, note_form.custom_inputs[0].value.key);

    // A login's custom fields come before its notes; the websites after the code.
    vault::Draft login = vault::Draft::make(ContentKind::Login, draft_locale());
    login.fields.push_back({vault::SecretString("a"), vault::SecretString("b"), false});
    ItemForm login_form = form_of(login);
    const auto login_order = login_form.focus_order();
    std::vector<InputKey> keys;
    for (const FormFocus& entry : login_order) {
        keys.push_back(entry.key);
    }
    // Eight stops in all, so opening the options below must give 9 plus generator_panel_controls,
    // the extra one being the options button.
    EXPECT_EQ(keys, (std::vector<InputKey>{
                        InputKey::title(), InputKey::field(FieldId::Username),
                        InputKey::field(FieldId::Password), InputKey::field(FieldId::OneTimeCode),
                        login_form.site_inputs[0].input.key, login_form.custom_inputs[0].name.key,
                        login_form.custom_inputs[0].value.key, login_form.notes_input.key}));
    // The options button and panel follow the password while open.
    login_form.options_open = true;
    EXPECT_EQ(login_form.focus_order().size(), login_order.size() + 1 + generator_panel_controls);

    // An open Wi-Fi leaves out its password.
    vault::Draft wifi = vault::Draft::make(ContentKind::Wifi, draft_locale());
    wifi.wifi_security = vault::WifiSecurity::Open;
    const ItemForm wifi_form = form_of(wifi);
    // A Wi-Fi form does have a password input by default, as the first test shows with id 1; it is
    // the open security that takes it out of the order.
    for (const FormFocus& entry : wifi_form.focus_order()) {
        EXPECT_NE(entry.key, InputKey::field(FieldId::Password));
    }
}

TEST(ItemFormState, RefocusKeepsAFocusInsideTheOrder) {
    ItemForm form = form_of(vault::Draft::make(ContentKind::Login, draft_locale()));
    // form_of leaves a focus pending, which would hide whether refocus set one itself.
    form.pending_focus.reset();
    EXPECT_FALSE(form.refocus(FormFocus::input(InputKey::field(FieldId::Password))));
    EXPECT_FALSE(form.pending_focus.has_value());
    // True means that refocus chose a new target. With no current focus, or with one outside the
    // order such as the tag input here, it falls back to the first field, the user name.
    EXPECT_TRUE(form.refocus(std::nullopt));
    EXPECT_EQ(form.pending_focus->key, InputKey::field(FieldId::Username));
    form.pending_focus.reset();
    EXPECT_TRUE(form.refocus(FormFocus::input(InputKey::tag())));
    EXPECT_EQ(form.pending_focus->key, InputKey::field(FieldId::Username));
    EXPECT_TRUE(form.focus_field(FieldId::OneTimeCode));
    EXPECT_EQ(form.pending_focus->key, InputKey::field(FieldId::OneTimeCode));
    // A login has no Ssid input, so there is nothing to focus and the answer is false.
    EXPECT_FALSE(form.focus_field(FieldId::Ssid));
}

// Spaces 1 and 4 drop out because an admin and an owner without can_manage_keys are not offered
// the space. Space 2 stays although its member lacks that right, and space 3 stays because its
// owner has it. The choices keep the order of the entries.
TEST(ItemFormState, TheSaveInListFollowsTheMoveTargets) {
    const auto space = [](std::uint8_t id, vault::SpaceRole role, bool manage) {
        sync::SpaceEntry entry;
        entry.id.fill(id);
        entry.name = "space " + std::to_string(id);
        entry.role = role;
        entry.can_manage_keys = manage;
        return entry;
    };
    const std::vector<sync::SpaceEntry> spaces{
        space(1, vault::SpaceRole::Admin, false), space(2, vault::SpaceRole::Member, false),
        space(3, vault::SpaceRole::Owner, true), space(4, vault::SpaceRole::Owner, false)};
    const std::vector<SpaceChoice> choices = save_in_choices(spaces);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].name, "space 2");
    EXPECT_EQ(choices[1].name, "space 3");
}

// The cache takes both a vault and its store, which this base fixture supplies.
class SaveInSpacesTest : public sync::testing::CircleVaultTest {};

TEST_F(SaveInSpacesTest, TheKeptSpacesFollowTheStore) {
    FormSuggestionCache cache;
    // One guard is held for the whole test, so every read and the write in between go through the
    // same locked store.
    auto guard = held();
    const auto none = cache.spaces(*vault_, guard.store());
    // A store with no spaces gives an empty list, not a null pointer.
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->empty());
    // This compares shared pointers, not contents: an equal pointer means the very same list was
    // handed out.
    EXPECT_EQ(cache.spaces(*vault_, guard.store()), none);  // nothing changed: not read again

    const auto& fixture = sync::testing::circle_fixture();
    ASSERT_TRUE(sync::store_circles(guard.store(), fixture.spaces, fixture.groups).has_value());
    const auto stored = sync::stored_spaces(guard.store());
    ASSERT_TRUE(stored.has_value());
    const std::vector<SpaceChoice> expected = save_in_choices(stored->spaces);
    // An empty expected list would equal the one read before the write, and the comparison below
    // would then not show that the cache noticed the change.
    ASSERT_FALSE(expected.empty());
    const auto after = cache.spaces(*vault_, guard.store());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(*after, expected);
    EXPECT_EQ(cache.spaces(*vault_, guard.store()), after);

    // Callers share ownership of the list with the cache, so clearing gives up the cache's share
    // only; a list held elsewhere lives on.
    cache.clear();
    std::weak_ptr<const std::vector<SpaceChoice>> kept = after;
    const_cast<std::shared_ptr<const std::vector<SpaceChoice>>&>(after).reset();
    EXPECT_TRUE(kept.expired());
}

TEST(ItemFormState, DroppingTheFormWipesItsTexts) {
    // The optional lets the test destroy the form at a chosen moment, while the block counter is
    // watching.
    std::optional<ItemForm> form;
    form.emplace(ItemForm::make(ContentKind::Login, false, nullptr));
    form->load_item(testing::full_login());
    form->build_fields(vault::Draft::from_item(testing::full_login(), draft_locale()));
    // Created after the form is filled, so that the temporary items and drafts used for filling it
    // are already gone and do not count.
    vault::testing::ReleasedBlocks blocks;
    form.reset();
    // The minimum count keeps the next check from passing merely because no blocks were seen.
    EXPECT_GE(blocks.count(), 10u);
    EXPECT_TRUE(blocks.all_zeroed());
}

TEST(ItemFormState, DraftsTakeTheDefaultRegionAndTheLocalesDates) {
    i18n::set_current_locale("pt-BR");
    EXPECT_EQ(draft_locale().date_style, vault::DateStyle::DayFirst);
    // The locale is shared by the whole process; setting English last also leaves it in place for
    // the tests that follow.
    i18n::set_current_locale("en");
    EXPECT_EQ(draft_locale().date_style, vault::DateStyle::YearFirst);
    EXPECT_EQ(draft_locale().default_region, i18n::default_region());
    // The phone region is already set by make, before any fields are built.
    const ItemForm form = ItemForm::make(ContentKind::Identity, false, nullptr);
    EXPECT_EQ(form.phone_region, i18n::default_region());
}

}  // namespace
}  // namespace vorlamen::command::form

namespace vorlamen::command::form {
namespace {

// The direct test of unsaved changes answers as comparing the current draft with the baseline.
TEST(ItemFormState, UnsavedChangesAgreeWithTheDraftComparison) {
    struct Row {
        const char* name;
        std::function<void(ItemForm&)> change;
    };
    // Each row changes one part of the form. The indexes rely on full_login having three websites
    // and five custom fields, and the erased passkey and cleared sign-ins on it having some.
    // Flipping concealed is a change whichever value was stored.
    const std::vector<Row> rows = {
        {"nothing", [](ItemForm&) {}},
        {"title", [](ItemForm& f) { f.title_input.text = vault::SecretString("x"); }},
        {"user name", [](ItemForm& f) { f.inputs.at(FieldId::Username).text.append(" "); }},
        {"notes", [](ItemForm& f) { f.notes_input.text.clear(); }},
        {"website", [](ItemForm& f) { f.site_inputs[1].input.text.append("/"); }},
        {"website removed", [](ItemForm& f) { f.site_inputs.pop_back(); }},
        {"custom concealed", [](ItemForm& f) { f.custom_inputs[0].concealed ^= true; }},
        {"custom value", [](ItemForm& f) { f.custom_inputs[2].value.text.append("!"); }},
        {"tag", [](ItemForm& f) { f.tags.emplace_back("new"); }},
        {"passkey kept", [](ItemForm& f) { f.passkeys.erase(f.passkeys.begin()); }},
        {"sign-in kept", [](ItemForm& f) { f.sign_ins.clear(); }},
        {"recipe", [](ItemForm& f) { f.recipe = vault::PasswordRecipe{}; }},
        {"company", [](ItemForm& f) { f.company = true; }},
        {"wifi", [](ItemForm& f) { f.wifi_security = vault::WifiSecurity::Wep; }},
        {"phone region", [](ItemForm& f) { f.phone_region = "ZZ"; }},
        {"account", [](ItemForm& f) { f.account = vault::AccountCode{}; }},
        {"kind", [](ItemForm& f) { f.kind = ContentKind::SecureNote; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh form for each row keeps one change from adding to the next.
        const vault::Item item = testing::full_login();
        ItemForm form = ItemForm::make(ContentKind::Login, false, nullptr);
        form.load_item(item);
        form.build_fields(vault::Draft::from_item(item, draft_locale()));
        row.change(form);
        // The direct test has to agree with the full comparison, so a part added to the draft must
        // be covered by both and deserves a row here.
        EXPECT_EQ(form.has_unsaved_changes(), !(form.current_draft() == form.baseline));
        // Agreement alone would also hold if both sides missed a change, so every row but the
        // first must be reported as unsaved.
        EXPECT_EQ(form.has_unsaved_changes(), std::string_view(row.name) != "nothing");
    }
}

}  // namespace
}  // namespace vorlamen::command::form
