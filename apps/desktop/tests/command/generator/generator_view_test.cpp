/*
 * Drives the password generator inside a real command window with simulated keys and clicks, and
 * checks what reaches the screen, the clipboard, the toast and the login form. The fixture opens a
 * session on a temporary vault and puts recording fakes in place of the clipboard, the window
 * system and the form opener. A test opens the generator, acts on its widgets, and calls settle
 * before reading the result, since closing and rebuilding happen through queued events. The fake
 * scheduler moves the times for the copied mark and the clipboard. Widgets are looked up again
 * after such a step because the old ones may be gone.
 */
#include "command/generator/generator_view.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../design/design_fixture.h"
#include "base/actions/bindings.h"
#include "base/globals/code_links.h"
#include "base/globals/globals.h"
#include "base/globals/window_globals.h"
#include "base/i18n/ui_language.h"
#include "command/generator/generator_page.h"
#include "command/list/list_globals.h"
#include "command/testing/fake_fill_requester.h"
#include "command/window/command_window_view.h"
#include "design/checkbox.h"
#include "design/kit/text_input.h"
#include "design/segmented.h"
#include "design/slider.h"
#include "session/session.h"
#include "tests/layout/layout_expect.h"
#include "vault/testing/released_blocks.h"
#include "vault/testing/store_fixture.h"
#include "window/testing/fake_window_system.h"
#include "window/toast.h"
#include "window/window_animation.h"

namespace vorlamen::command::generator {
namespace {

using namespace std::chrono_literals;

// A clipboard that keeps what it was given and can refuse.
class FakeClipboard final : public ClipboardPort {
  public:
    // The data is owned here and freed on return, so each format is copied out before that. A
    // refused write still records its contents and raises the count, and shows only in owned().
    void write(std::unique_ptr<QMimeData> data) override {
        ++writes;
        formats.clear();
        for (const QString& format : data->formats()) {
            formats[format.toStdString()] = data->data(format).toStdString();
        }
        contents = data->data(QStringLiteral("text/plain"));
        owned_now = !refuse;
    }
    std::optional<bool> owned() const override { return owned_now; }
    // Empty contents count as no text at all, which is also the state after clear().
    std::optional<QByteArray> text() const override {
        return contents.isEmpty() ? std::nullopt : std::optional<QByteArray>(contents);
    }
    void clear() override { contents.clear(); }

    // Set before the copy, because write() turns it into the answer that owned() gives afterwards.
    bool refuse = false;
    bool owned_now = true;
    int writes = 0;
    QByteArray contents;
    std::map<std::string, std::string> formats;
};

// A new login form as the form issues will give it.
class FakeTarget final : public GeneratedPasswordTarget {
  public:
    bool password_field_present() const override { return true; }
    // Hands out the member itself, so a recipe set through the reference can be read from panel_
    // afterwards.
    GeneratorPanelState& panel() override { return panel_; }
    // Copies the text into a plain string, so the test can compare it after the secret passed in
    // has gone.
    void set_password_text(const vault::SecretString& password) override {
        text = std::string(password.view());
    }
    void set_generated(unsigned value) override { generated = value; }
    void keep_recipe_to_save(const vault::PasswordRecipe& recipe) override { kept = recipe; }
    void unmark_password() override {}
    void dismiss_suggestions() override {}
    void rerender() override {}

    GeneratorPanelState panel_ = GeneratorPanelState::for_form(std::nullopt);
    std::string text;
    unsigned generated = 0;
    // Optional, so that a recipe never handed over differs from a default one that was.
    std::optional<vault::PasswordRecipe> kept;
};

// Builds a shown window with an open session for each test. Tests that need a pinned window set
// that before they open the generator.
class GeneratorViewTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        // The keys the tests press, such as Ctrl+G, work through these bindings, so they are
        // installed before the window opens.
        ASSERT_TRUE(context_.keymap().install(default_key_bindings()));
        context_.globals().set(
            window::WindowSystemChoice{std::make_shared<window::testing::FakeWindowSystem>()});
        context_.globals().set(window::AnimationSetting{[] { return false; }});
        install_start_up_globals(context_);
        install_session(context_);
        install_page_request(context_);
        view_.reset(CommandWindow::open(context_, nullptr));
        view_->show();
        // The session is installed before the window and opened on a new vault only once the
        // window is shown.
        vault::VaultStore store = vault::testing::create_store(dir_ / "vault.sqlite", account_);
        open_session(context_, std::move(store));
        // The form opener is replaced by a recorder, so a request to open a form ends as a line in
        // opener_->calls.
        context_.globals().set(details::ItemFormOpenerGlobal{opener_});
    }
    void TearDown() override {
        // The toast window is the run's; it must not outlive this test's context.
        if (const auto* state = context_.globals().find<window::ToastState>()) {
            delete state->window.data();
        }
        view_.reset();
    }
    // Gives nothing when no toast was ever shown, when its window has been deleted, or when the
    // window holds something other than a toast.
    [[nodiscard]] std::optional<toast::Toast> toast_shown() const {
        const auto* state = context_.globals().find<window::ToastState>();
        if (state == nullptr || state->window.isNull()) {
            return std::nullopt;
        }
        const auto* toast = qobject_cast<const toast::ToastView*>(state->window.data());
        return toast != nullptr ? std::optional(toast->toast()) : std::nullopt;
    }

    GeneratorView* open() {
        // Kept in a member instead of a local, so the ports last as long as the fixture does.
        ports_ = {&clipboard_};
        return open_generator(*view_, context_, ports_);
    }
    // Finds the open generator among the window's child views, or null when there is none. The
    // cast rests on the kind checked just before it. Tests use the null result to see that the
    // generator has closed.
    GeneratorView* shown() {
        for (const auto& child : view_->record().child_views) {
            if (child->kind() == ChildViewKind::Generator) {
                return static_cast<GeneratorPage&>(*child).view();
            }
        }
        return nullptr;
    }
    // Lets the queued answers to the view's events run.
    static void settle() {
        QCoreApplication::processEvents();
        // processEvents leaves deferred deletions pending when it is called outside an event loop,
        // so they are sent by hand. Without this, widgets already replaced could still be found by
        // name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Searches the open generator by type and object name, so one must be open. The result is null
    // when no child matches both, which the tests use to show that a control is gone.
    template <class W>
    W* find(const char* name) {
        return shown()->findChild<W*>(QString::fromLatin1(name));
    }
    // Counts all of them, where shown() stops at the first, so a second generator opened by
    // mistake is noticed.
    std::size_t generators() {
        std::size_t count = 0;
        for (const auto& child : view_->record().child_views) {
            count += child->kind() == ChildViewKind::Generator ? 1 : 0;
        }
        return count;
    }

    vault::testing::TempDir dir_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
    std::unique_ptr<CommandWindowView> view_;
    FakeClipboard clipboard_;
    std::shared_ptr<testing::RecordingFormOpener> opener_ =
        std::make_shared<testing::RecordingFormOpener>();
    GeneratorPorts ports_;
};

TEST_F(GeneratorViewTest, CtrlGOpensTheDefaultGenerator) {
    view_->search_field()->setFocus();
    QTest::keyClick(view_->search_field(), Qt::Key_G, Qt::ControlModifier);
    GeneratorView* generator = shown();
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->objectName(), "generator");
    EXPECT_EQ(generator->controller().panel.length_slider.value(), 20.0);
    EXPECT_EQ(find<QLabel>("generator-length-value")->text(), "20");
    for (const char* id :
         {"generator-lowercase", "generator-uppercase", "generator-digits", "generator-symbols"}) {
        SCOPED_TRACE(id);
        auto* box = find<design::CheckboxView>(id);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked());
    }
    EXPECT_FALSE(find<design::CheckboxView>("generator-ambiguous")->isChecked());
    QLineEdit* excluded = generator->panel()->excluded_input();
    EXPECT_TRUE(excluded->text().isEmpty());
    EXPECT_EQ(excluded->placeholderText(), "Characters the site doesn't accept");
    EXPECT_TRUE(generator->panel()->note_texts().empty());
    EXPECT_EQ(generator->password_text()->character_count(), 20u);
    EXPECT_EQ(generator->status()->text(), "Very strong");
    // The slider has the focus as soon as the generator opens, and the other tests send their keys
    // to it.
    EXPECT_EQ(view_->focusWidget(), generator->panel()->slider());
    // The footer's key hints read as key caps.
    EXPECT_EQ(find<QLabel>("generator-save-keys")->text(), QStringLiteral("Ctrl \u21B5"));

    // ctrl-g inside regenerates; there is still one generator.
    const std::string first(generator->controller().password().view());
    QTest::keyClick(generator->panel()->slider(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(shown(), generator);
    EXPECT_NE(generator->controller().password().view(), first);
    EXPECT_EQ(generators(), 1u);
}

// Weak and Fair share one colour, so these rows can't tell those two levels apart. Strong has a
// recipe of its own below, because it needs digits beside the lowercase letters and the table
// switches the three other types together.
TEST_F(GeneratorViewTest, StatusColoursFollowTheLevel) {
    GeneratorView* generator = open();
    struct Row {
        std::uint64_t length;
        bool classes;
        const char* colour;
    } rows[] = {
        {8, false, "#ffc53d"},   // lowercase 8: Weak
        {10, false, "#ffc53d"},  // lowercase 10: Fair
        {20, true, "#5fd6b8"},   // default: Very strong
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.length);
        vault::PasswordRecipe recipe;
        recipe.length = row.length;
        // Lowercase is left on, so a row with classes off draws from lowercase letters alone.
        recipe.uppercase = recipe.digits = recipe.symbols = row.classes;
        generator->controller().set_recipe(recipe);
        EXPECT_EQ(generator->status_colour().name(), row.colour);
    }
    vault::PasswordRecipe strong;
    strong.length = 14;
    strong.uppercase = strong.symbols = false;
    generator->controller().set_recipe(strong);
    EXPECT_EQ(generator->status()->text(), "Strong");
    EXPECT_EQ(generator->status_colour().name(), "#fff04b");
}

TEST_F(GeneratorViewTest, PanelStyleAndExclusionsReachTheView) {
    GeneratorView* generator = open();
    auto* segments = find<design::SegmentedView>("generator-style");
    ASSERT_NE(segments, nullptr);
    // The second segment is the easy-to-type style. It brings its own length of 26, removes the
    // type boxes, hides the excluded characters and shows one note.
    QTest::mouseClick(segments->segments()[1], Qt::LeftButton);
    settle();
    EXPECT_EQ(generator->controller().panel.recipe.length, 26u);
    EXPECT_EQ(find<design::CheckboxView>("generator-lowercase"), nullptr);
    EXPECT_FALSE(generator->panel()->excluded_frame()->isVisibleTo(generator));
    EXPECT_EQ(generator->panel()->note_texts().size(), 1u);

    // The segments are looked up again, because changing the style may have replaced the ones
    // clicked before.
    QTest::mouseClick(find<design::SegmentedView>("generator-style")->segments()[0],
                      Qt::LeftButton);
    settle();
    vault::PasswordRecipe only_digits;
    only_digits.lowercase = only_digits.uppercase = only_digits.symbols = false;
    generator->controller().set_recipe(only_digits);
    QLineEdit* excluded = generator->panel()->excluded_input();
    excluded->setFocus();
    // Nine of the ten digits go, so only 9 is left to draw from and passwords can still be made.
    // The next key takes that one too.
    QTest::keyClicks(excluded, "012345678");
    // Read after the ninth key, so it is the last password that could be made, and it must stay
    // when the tenth key leaves nothing.
    const std::string before(generator->controller().password().view());
    ::testing::internal::CaptureStderr();
    QTest::keyClicks(excluded, "9");
    // Running out of characters is explained in the panel's note and is not logged as an error.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(generator->controller().panel.recipe.excluded, "0123456789");
    EXPECT_EQ(generator->controller().password().view(), before);
    EXPECT_EQ(generator->panel()->note_texts(),
              std::vector<QString>{
                  "No characters left. Remove some from the list or turn on another type."});
    // With nothing to draw from, asking for another password could do nothing, so its button is
    // off.
    EXPECT_FALSE(find<QWidget>("generator-another")->isEnabled());
}

TEST_F(GeneratorViewTest, UnpinnedCopyClosesAndCounts) {
    GeneratorView* generator = open();
    // Copied before the key press, since the copy closes the generator and its controller goes
    // with it.
    const std::string password(generator->controller().password().view());
    QTest::keyClick(generator->panel()->slider(), Qt::Key_Return);
    settle();
    EXPECT_EQ(clipboard_.contents.toStdString(), password);
    // This format beside the plain text tells clipboard managers that know the hint, such as the
    // one in KDE Plasma, that the text is a secret.
    EXPECT_EQ(clipboard_.formats["x-kde-passwordManagerHint"], "secret");
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(view_->focusWidget(), view_->search_field());
    const auto toast = toast_shown();
    ASSERT_TRUE(toast.has_value());
    EXPECT_EQ(toast->message, "Password copied");
    EXPECT_EQ(toast->detail, "Leaves the clipboard in 90 s");
    // The toast promises 90 s, and moving the clock on by exactly that much must empty the
    // clipboard.
    scheduler_.advance(90s);
    EXPECT_TRUE(clipboard_.contents.isEmpty());
}

TEST_F(GeneratorViewTest, PinnedCopyShowsCopiedAndEnterInTheInputCopies) {
    // Pinned before opening, because the generator is expected to start with the window's state.
    set_pinned(context_, true);
    GeneratorView* generator = open();
    EXPECT_TRUE(generator->controller().pinned);
    QLineEdit* excluded = generator->panel()->excluded_input();
    excluded->setFocus();
    QTest::keyClick(excluded, Qt::Key_Return);
    settle();
    EXPECT_EQ(shown(), generator);
    EXPECT_EQ(generator->status()->text(), "Copied");
    // One write shows that Return in the input was handled once, and not by the input and the
    // generator in turn.
    EXPECT_EQ(clipboard_.writes, 1);
    scheduler_.advance(2s);
    EXPECT_EQ(generator->status()->text(), "Very strong");
}

// The fake takes the data but then says it does not own the clipboard. The generator must take
// that as a failure: it stays open, shows no "Copied" and reports the error in a toast.
TEST_F(GeneratorViewTest, RefusedCopyStaysOpen) {
    clipboard_.refuse = true;
    GeneratorView* generator = open();
    QTest::keyClick(generator->panel()->slider(), Qt::Key_Return);
    settle();
    EXPECT_EQ(shown(), generator);
    EXPECT_EQ(generator->status()->text(), "Very strong");
    const auto toast = toast_shown();
    ASSERT_TRUE(toast.has_value());
    EXPECT_EQ(toast->message, "Something went wrong. Try again.");
}

TEST_F(GeneratorViewTest, SaveAsLoginHandsOverPasswordAndRecipe) {
    FakeTarget target;
    opener_->login_target = &target;
    GeneratorView* generator = open();
    // Differs from the default in three settings, so a form given a default recipe would not pass.
    vault::PasswordRecipe recipe;
    recipe.length = 33;
    recipe.avoid_ambiguous = true;
    recipe.excluded = "#";
    generator->controller().set_recipe(recipe);
    const std::string password(generator->controller().password().view());
    QTest::keyClick(generator->panel()->slider(), Qt::Key_Return, Qt::ControlModifier);
    settle();
    EXPECT_EQ(opener_->calls, std::vector<std::string>{"new login"});
    EXPECT_EQ(target.text, password);
    // The recipe must arrive twice, in the form's own generator panel and as the recipe to be
    // saved with the login.
    EXPECT_EQ(target.panel_.recipe, recipe);
    EXPECT_EQ(target.kept, recipe);
    EXPECT_EQ(target.generated, 4u);

    // Without a form the copy is still wiped.
    opener_->login_target = nullptr;
    // Starts after the first save, so the blocks it sees released come from the second one.
    vault::testing::ReleasedBlocks released;
    QTest::keyClick(generator->panel()->slider(), Qt::Key_Return, Qt::ControlModifier);
    settle();
    EXPECT_EQ(opener_->calls.size(), 2u);
    EXPECT_GT(released.count(), 0u);
    EXPECT_TRUE(released.all_zeroed());
}

TEST_F(GeneratorViewTest, QuickActionsOpenThroughTheFormOpener) {
    open_quick_view(*view_, context_, QuickAction::NewItem);
    EXPECT_EQ(opener_->calls, std::vector<std::string>{"new item"});

    // No waiting link: the code's new login opens nothing.
    opener_->calls.clear();
    // With no code link queued there is nothing to fill a login from, so the opener is not called
    // and no link is marked as pending.
    open_quick_view(*view_, context_, QuickAction::NewLoginWithCode);
    EXPECT_TRUE(opener_->calls.empty());
    EXPECT_FALSE(view_->record().code_link_pending);

    // The call is the full line the recorder should write. Its opens value is what the fake opener
    // answers, not whether it is called.
    struct Row {
        const char* name;
        const char* issuer;
        const char* account;
        bool pinned;
        bool opens;
        std::string call;
    };
    // The secret bytes 1, 2, 3 are 00000 00100 00001 00000 0011 in groups of five bits, padded to
    // 00110 at the end, which Base32 writes as AEBAG. The label in the link is the issuer, or the
    // account when the issuer is empty.
    const std::vector<Row> rows = {
        {"named", "Acme", "ana@example.com", false, true,
         "new 0 Acme | ana@example.com | "
         "otpauth://totp/Acme?secret=AEBAG&algorithm=SHA1&digits=6&period=30"},
        {"account as the label", "", "ana@example.com", true, true,
         "new 0  | ana@example.com | "
         "otpauth://totp/ana@example.com?secret=AEBAG&algorithm=SHA1&digits=6&period=30 pinned"},
        {"no form opened", "Acme", "", false, false,
         "new 0 Acme |  | otpauth://totp/Acme?secret=AEBAG&algorithm=SHA1&digits=6&period=30"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        opener_->calls.clear();
        opener_->opens = row.opens;
        // Reset for each row, because the row before may have left it set.
        view_->record().code_link_pending = false;
        set_pinned(context_, row.pinned);
        auto totp = vault::TotpRecord::make(vault::SecretBytes(std::vector<std::uint8_t>{1, 2, 3}),
                                            vault::TotpAlgorithm::SHA1, 6, 30);
        ASSERT_TRUE(totp.has_value());
        // Replaces the queue instead of adding to it, so each row starts with exactly one waiting
        // link.
        code_links::replace_waiting_links(
            context_, {vault::OtpauthEntry{vault::SecretString(row.issuer),
                                           vault::SecretString(row.account), std::move(*totp)}});
        {
            // Watches only the opening. The queued link stays alive past this block, so what is
            // counted here are the copies made on the way to the form.
            vault::testing::ReleasedBlocks released;
            open_quick_view(*view_, context_, QuickAction::NewLoginWithCode);
            // The link and the draft are wiped when they go.
            EXPECT_GT(released.count(), 0u);
            EXPECT_TRUE(released.all_zeroed());
        }
        EXPECT_EQ(opener_->calls, std::vector<std::string>{row.call});
        // The link is marked as pending only if a form did open. After a refusal the window must
        // not act as if a form held it.
        EXPECT_EQ(view_->record().code_link_pending, row.opens);
        // The link stays queued until a save takes it.
        EXPECT_TRUE(code_link_waiting(context_.globals()).has_value());
    }
}

TEST_F(GeneratorViewTest, TabWalksThePanelsControls) {
    GeneratorView* generator = open();
    // The order in which Tab visits the panel's controls. The slider sits at index 2, so one Tab
    // leads to chain[3] and two steps back from there lead to chain[1].
    const std::vector<QWidget*> chain = generator->panel()->focus_chain();
    ASSERT_EQ(chain.size(), 2u + 1u + 5u + 1u);
    EXPECT_EQ(view_->focusWidget(), generator->panel()->slider());
    QTest::keyClick(view_->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(view_->focusWidget(), chain[3]);
    // Shift+Tab reaches Qt as its own key, Backtab, with the Shift modifier still set.
    QTest::keyClick(view_->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(view_->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(view_->focusWidget(), chain[1]);
}

// A click on a checkbox rebuilds the boxes; the focus must stay on the box clicked, not slide
// along to the next box as each old one is hidden (only an active window moves focus so).
TEST_F(GeneratorViewTest, AClickedCheckboxKeepsTheFocus) {
    view_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
    open();
    settle();
    for (const char* id : {"generator-symbols", "generator-lowercase", "generator-ambiguous"}) {
        SCOPED_TRACE(id);
        QTest::mouseClick(find<design::CheckboxView>(id), Qt::LeftButton);
        settle();
        // Looked up again, because the box that was clicked has been replaced and the focus has to
        // be on its successor of the same name.
        auto* box = find<design::CheckboxView>(id);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->hasFocus());
        // Also asks the application, so the focus must really be there and not only be remembered
        // by the window. The message names the widget that took it.
        EXPECT_EQ(QApplication::focusWidget(), box)
            << QApplication::focusWidget()->objectName().toStdString();
    }
}

// Both styles of the generator, with a note under the options, fit in both languages.
TEST_F(GeneratorViewTest, TheGeneratorFits) {
    for (const char* language : {"en", "pt-BR"}) {
        // The language is set before the generator opens, so its texts are built and measured in
        // that language.
        i18n::apply_ui_language(language);
        open();
        settle();
        layout_testing::expect_layout_fits(*view_, std::string(language) + ", random");
        QTest::mouseClick(find<design::SegmentedView>("generator-style")->segments()[1],
                          Qt::LeftButton);
        settle();
        layout_testing::expect_layout_fits(*view_, std::string(language) + ", easy to type");
        // Back to the random style, because the boxes clicked next do not exist in the other one.
        QTest::mouseClick(find<design::SegmentedView>("generator-style")->segments()[0],
                          Qt::LeftButton);
        settle();
        // A click toggles a box, so this relies on the three being ticked at the start. Symbols
        // then remain as the only type.
        for (const char* id : {"generator-lowercase", "generator-uppercase", "generator-digits"}) {
            QTest::mouseClick(find<design::CheckboxView>(id), Qt::LeftButton);
            settle();
        }
        layout_testing::expect_layout_fits(*view_, std::string(language) + ", symbols only");
    }
    // The fixture's TearDown does not restore the language, so it is done here for the tests that
    // follow.
    i18n::apply_ui_language("en");
}

TEST_F(GeneratorViewTest, EscapeAndBackClose) {
    GeneratorView* generator = open();
    QTest::keyClick(generator->panel()->slider(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(view_->focusWidget(), view_->search_field());
    // Escape closed the first generator, so its pointer is no longer used and a new one is opened
    // for the back button.
    open();
    QTest::mouseClick(find<QWidget>("generator-back"), Qt::LeftButton);
    settle();
    EXPECT_EQ(shown(), nullptr);
}

}  // namespace
}  // namespace vorlamen::command::generator
