// What the pages show: progress and buttons, the art texts, the step bodies, the browser rows,
// and the Portuguese texts.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/i18n/translate.h"
#include "onboarding/onboarding.h"
#include "onboarding_fakes.h"

namespace vorlamen::onboarding {
namespace {

using shell::BrowserKind;
using testing::ControllerFixture;

// Checks what is drawn for a given state, without a controller, clicks or ports. `at` builds an
// `Onboarding` value on a step, and `step_page` renders it and unwraps the step page, whose fields
// the tests compare. The fixture serves here to put the locale back to English, as some tests
// switch it. The last test gathers the texts of all pages in two locales through `collect` and
// compares them pair by pair.
const std::vector<OnboardingStep> five{OnboardingStep::Import, OnboardingStep::Extension,
                                       OnboardingStep::Shortcut, OnboardingStep::AccountKey,
                                       OnboardingStep::RecoveryCode};

// Sets neither the e-mail inputs nor the recorder, unlike `make` in the fixture, and the keeper
// and shortcut steps are rendered in that state too. The page's number follows from where `step`
// stands in `steps`.
Onboarding at(OnboardingStep step, std::vector<OnboardingStep> steps = five) {
    Onboarding view;
    view.steps = std::move(steps);
    view.step = step;
    view.browsers = placeholder_browsers();
    return view;
}

// `std::get` throws if the page is another type, so this must not be called for Welcome, which is
// drawn as a `WelcomeDrawing`.
StepPageDrawing step_page(const Onboarding& view) {
    return std::get<StepPageDrawing>(render_page(view, std::nullopt));
}

class RenderTest : public ControllerFixture {};

TEST_F(RenderTest, WelcomeHasNoBodyAndItsCard) {
    const Onboarding view = at(OnboardingStep::Welcome);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(render_step_body(view, std::nullopt)));
    const auto welcome = std::get<WelcomeDrawing>(render_page(view, std::nullopt));
    EXPECT_EQ(welcome.title, "Your keyring is ready");
    EXPECT_EQ(welcome.start, "Get started");
    EXPECT_EQ(welcome.go_to_vault, "Open my keyring");
}

TEST_F(RenderTest, ShortcutOnFiveStepsIsThreeOfFiveWithItsKeyCap) {
    const StepPageDrawing page = step_page(at(OnboardingStep::Shortcut));
    // Counted from 1: Shortcut has index 2 in `five` and is shown as step 3.
    EXPECT_EQ(page.progress.current, 3u);
    EXPECT_EQ(page.progress.total, 5u);
    EXPECT_EQ(page.progress.counter, "3 of 5");
    EXPECT_EQ(page.title, "Open Vorlamen from anywhere");
    EXPECT_EQ(page.art.illustration, "illustrations/onboarding-shortcut.svg");
    EXPECT_EQ(page.art.height, 338);
    // Stops the test if there is no text, because the lines below read through the optional.
    ASSERT_TRUE(page.art.text);
    EXPECT_EQ(page.art.text->text, "Ctrl");
    EXPECT_EQ(page.art.text->left, 180);
    EXPECT_EQ(page.art.text->top, 250);
    EXPECT_EQ(page.text_gap, 20);
}

TEST_F(RenderTest, TheArtOfEachStep) {
    struct Case {
        OnboardingStep step;
        std::string_view file;
        int height;
        std::optional<std::string> text;
        bool label;
    };
    // Shortcut is left out, as the test above covers its art along with the place of its text.
    // AccountKey is the one row here with a text on the picture, and RecoveryCode the one with the
    // envelope label.
    const std::vector<Case> cases{
        {OnboardingStep::Import, "illustrations/onboarding-import.svg", 258, std::nullopt, false},
        {OnboardingStep::Extension, "illustrations/onboarding-extension.svg", 160, std::nullopt,
         false},
        {OnboardingStep::AccountKey, "illustrations/onboarding-secret-key-copy.svg", 298,
         "ONLY A PART", false},
        {OnboardingStep::RecoveryCode, "illustrations/onboarding-recovery-code.svg", 298,
         std::nullopt, true},
    };
    for (const Case& c : cases) {
        const ArtDrawing art = step_page(at(c.step)).art;
        EXPECT_EQ(art.illustration, c.file);
        EXPECT_EQ(art.width, 568);
        EXPECT_EQ(art.height, c.height);
        // Reduces the drawing to an optional string, so that a missing text and a wrong one both
        // fail in the same comparison.
        EXPECT_EQ(art.text ? std::optional(art.text->text) : std::nullopt, c.text);
        EXPECT_EQ(art.envelope_label, c.label);
    }
}

TEST_F(RenderTest, ImportShowsSixChipsTheTranslatedOneLast) {
    const StepPageDrawing page = step_page(at(OnboardingStep::Import));
    EXPECT_EQ(page.progress.counter, "1 of 5");
    EXPECT_EQ(page.buttons.next, "Choose file…");
    EXPECT_EQ(page.text_gap, 24);
    const auto body = std::get<ImportBody>(page.body);
    EXPECT_EQ(body.caption, "WORKS WITH");
    EXPECT_EQ(body.chips, (std::vector<std::string>{"1Password", "Bitwarden", "Chrome", "Safari",
                                                    "Firefox", "Vorlamen backup"}));
    i18n::set_current_locale("pt-BR");
    // The texts are fixed when a page is rendered, so it has to be rendered again after the
    // switch. `body` keeps its English texts and serves for the comparison.
    const auto translated = std::get<ImportBody>(step_page(at(OnboardingStep::Import)).body);
    EXPECT_EQ(translated.caption, "FUNCIONA COM");
    // The chips before the last are product names and have to be the same in both locales.
    EXPECT_EQ(std::vector(translated.chips.begin(), translated.chips.end() - 1),
              std::vector(body.chips.begin(), body.chips.end() - 1));
    EXPECT_EQ(translated.chips.back(), "Backup do Vorlamen");
}

TEST_F(RenderTest, BrowserRowsInListOrderWithTheDefaultsNote) {
    Onboarding view = at(OnboardingStep::Extension);
    // Edge is the default and Chrome the paired one, so a row that mixed up the two marks would
    // fail below. Edge also stays first, as the rows keep the order of the list.
    view.browsers = {BrowserEntry{"/usr/bin/microsoft-edge", true, BrowserKind::Edge},
                     BrowserEntry{"/usr/bin/google-chrome", false, BrowserKind::Chrome}};
    view.paired_browsers = {BrowserKind::Chrome};
    const auto rows = std::get<ExtensionBody>(step_page(view).body).rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Microsoft Edge");
    // For the default browser this note takes the place of the one about the store.
    EXPECT_EQ(rows[0].note, "Your default browser");
    EXPECT_EQ(rows[0].icon, "browsers/edge.png");
    EXPECT_FALSE(rows[0].installed);
    // The id ends in the row's index, counted from 0.
    EXPECT_EQ(rows[0].install_id, "install:0");
    EXPECT_EQ(rows[0].install_label, "Install");
    EXPECT_TRUE(rows[0].separator);
    EXPECT_EQ(rows[1].name, "Google Chrome");
    EXPECT_EQ(rows[1].note, "From the Chrome Web Store");
    EXPECT_TRUE(rows[1].installed);
    EXPECT_EQ(rows[1].installed_label, "Installed");
    EXPECT_FALSE(rows[1].separator) << "the last row has no line";

    // None of the placeholder rows counts as the default, so all four show the store note, Edge
    // among them.
    const auto placeholders =
        std::get<ExtensionBody>(step_page(at(OnboardingStep::Extension)).body).rows;
    std::vector<std::string> names;
    for (const BrowserRowDrawing& row : placeholders) {
        names.push_back(row.name);
        EXPECT_EQ(row.note, "From the Chrome Web Store");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Google Chrome", "Brave", "Microsoft Edge", "Arc"}));
    EXPECT_EQ(placeholders[3].icon_height, 27);
}

TEST_F(RenderTest, WhileEitherRowIsSendingTheFooterIsDisabled) {
    Onboarding view = at(OnboardingStep::RecoveryCode);
    EXPECT_TRUE(step_page(view).buttons.enabled);
    EXPECT_EQ(step_page(view).buttons.next, "Finish");
    // Moves the invite by hand, with no controller or send. Asserting the result makes sure the
    // event was accepted before the footer is checked. The view stands on RecoveryCode while the
    // AccountKey row is sending, so the footer has to look at both rows.
    ASSERT_TRUE(view.account_key_invite.handle(KeeperInvite::Event::send));
    EXPECT_FALSE(step_page(view).buttons.enabled);
}

// Every text a page draws, for the table check.
void collect(const PageDrawing& page, std::vector<std::string>& texts) {
    if (const auto* welcome = std::get_if<WelcomeDrawing>(&page)) {
        texts.insert(texts.end(),
                     {welcome->title, welcome->description, welcome->start, welcome->go_to_vault});
        // Welcome ends here, since the `std::get` below would throw for it.
        return;
    }
    const auto& step = std::get<StepPageDrawing>(page);
    texts.insert(texts.end(), {step.title, step.description, step.buttons.skip, step.buttons.next,
                               step.progress.counter});
    // `Ctrl` is a key's name and reads the same in both locales, so it would fail the check that
    // each pair differs.
    if (step.art.text && step.art.text->text != "Ctrl") {
        texts.push_back(step.art.text->text);
    }
    if (const auto* import = std::get_if<ImportBody>(&step.body)) {
        texts.push_back(import->caption);
        // Just the last chip is translated; the product names before it would come out equal.
        texts.push_back(import->chips.back());
    } else if (const auto* extension = std::get_if<ExtensionBody>(&step.body)) {
        for (const BrowserRowDrawing& row : extension->rows) {
            // Takes both labels, whichever of them the row would show, and leaves out the
            // browser's name, which isn't translated.
            texts.insert(texts.end(), {row.note, row.install_label, row.installed_label});
        }
    } else if (const auto* shortcut = std::get_if<ShortcutBody>(&step.body)) {
        // The key caps are left out, for the same reason as `Ctrl` above.
        texts.push_back(shortcut->label);
        for (const ShortcutButtonDrawing& action : shortcut->actions) {
            texts.push_back(action.label);
        }
    } else if (const auto* keeper = std::get_if<KeeperStepDrawing>(&step.body)) {
        // The button is optional and missing once a copy is shared. The rows collected here are
        // fresh and still in Typing, so it can be read without a check.
        texts.insert(texts.end(), {keeper->label, keeper->placeholder, keeper->button->label});
    }
}

TEST_F(RenderTest, UnderPortugueseEveryTextIsFromItsTableAndNoneNamesAMac) {
    std::vector<std::string> english;
    std::vector<std::string> portuguese;
    for (const std::string_view locale : {"en", "pt-BR"}) {
        i18n::set_current_locale(locale);
        // Both lists are filled by the same calls in the same order, so index `i` means the same
        // text in each.
        std::vector<std::string>& texts = locale == "en" ? english : portuguese;
        collect(render_page(at(OnboardingStep::Welcome), std::nullopt), texts);
        for (const OnboardingStep step : five) {
            collect(render_page(at(step), std::nullopt), texts);
        }
    }
    // Has to stop on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(english.size(), portuguese.size());
    for (std::size_t i = 0; i < english.size(); ++i) {
        // Two equal texts count as a missing translation, which is why `collect` must skip
        // whatever is rightly the same in both.
        EXPECT_NE(english[i], portuguese[i]) << "untranslated: " << english[i];
        for (const std::string* text : {&english[i], &portuguese[i]}) {
            // Searches for the letters anywhere and with this case, so a longer word that begins
            // with `Mac` would fail as well.
            EXPECT_EQ(text->find("Mac"), std::string::npos) << *text;
        }
    }
    // The loop has ended on this locale already; setting it again keeps the checks below apart
    // from the loop's order.
    i18n::set_current_locale("pt-BR");
    EXPECT_EQ(step_page(at(OnboardingStep::AccountKey)).art.text->text, "SÓ UMA PARTE");
    EXPECT_EQ(step_page(at(OnboardingStep::Shortcut)).progress.counter, "3 de 5");
    EXPECT_EQ(i18n::translate("onboarding.recoveryEnvelope"), "Se eu esquecer");
}

}  // namespace
}  // namespace vorlamen::onboarding
