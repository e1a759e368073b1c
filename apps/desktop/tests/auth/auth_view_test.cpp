/*
 * Opens the authentication root in a real window and checks its layout, titles, drag areas, screen
 * switches and reported events. The fixture's open() builds the root, hooks up the recorders,
 * shows the window and lets it settle, so a test starts from a finished first layout. From there a
 * test acts through the root or the widgets of its current view, calls settle() where a layout or
 * deletion must finish, and reads the result from the widgets or from the recorded vectors.
 */
#include "auth/auth.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include <vector>

#include "auth/sign_in/sign_in_view.h"
#include "auth_fixture.h"
#include "base/globals/standard_frame.h"

namespace vorlamen::auth {
namespace {

class AuthRootTest : public testing::AuthWidgetTest {
  protected:
    // The drag-area callback is handed over at construction, so the recorders capture the areas as
    // the root announces them. The event handler is set before the window shows, so nothing the
    // root emits from then on is missed.
    Auth* open(AuthScreen screen, std::optional<std::string> email = std::nullopt) {
        Auth* root = AuthWindow_new(screen, std::move(email), window_, context_, clock_,
                                    [this](QWidget& area, framework::AppContext&) {
                                        drag_areas_.push_back(area.objectName());
                                        area.installEventFilter(&drag_presses_);
                                    });
        root->set_on_event([this](AuthEvent event) { events_.push_back(event); });
        window_.show();
        settle();
        return root;
    }

    // Counts left presses on the areas that move the window.
    class PressCounter final : public QObject {
      public:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonPress &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                pressed.push_back(watched->objectName());
            }
            // Returning false lets the press go on to the widget, so counting doesn't change what
            // a click does.
            return false;
        }
        std::vector<QString> pressed;
    };

    static QRect in_root(const Auth& root, const QWidget* widget) {
        return QRect(widget->mapTo(root.layout(), QPoint(0, 0)), widget->size());
    }

    std::vector<QString> drag_areas_;
    // This member dies before the base fixture's window; Qt takes a destroyed filter off the
    // objects it watched.
    PressCounter drag_presses_;
    std::vector<AuthEvent> events_;
};

TEST_F(AuthRootTest, LaysOutTheArtTheCardAndTheTitleBar) {
    Auth* root = open(AuthScreen::SignIn);
    AuthView& view = *root->layout();
    EXPECT_EQ(in_root(*root, view.title_bar()), QRect(0, 0, 848, 48));
    EXPECT_EQ(in_root(*root, view.art()), QRect(16, 16, 420, 640));
    EXPECT_EQ(in_root(*root, view.card()).x(), 452);
    EXPECT_EQ(view.card()->width(), 380);
    // The picture is centred in the art: x is 16 + (420 - 380) / 2 = 36 and y is 16 + (640 - 420)
    // / 2 = 126. The card starts at 16 + 420 + 16 = 452 and, 380 wide, ends 16 pixels short of the
    // window's 848.
    EXPECT_EQ(in_root(*root, view.illustration()), QRect(36, 126, 380, 420));
    EXPECT_TRUE(view.illustration()->has_picture());
    EXPECT_EQ(view.corner_radius(), 32);

    // The sign-up screen's greeting sits in its title box.
    root->show_screen(AuthScreen::SignUp, std::nullopt);
    settle();
    EXPECT_EQ(in_root(*root, view.illustration()->title()), QRect(258, 160, 146, 48));
    EXPECT_EQ(view.illustration()->title()->lines(), QStringList{"Hi there!"});
    EXPECT_EQ(view.card()->width(), 380);
}

TEST_F(AuthRootTest, EachScreenShowsItsTitle) {
    Auth* root = open(AuthScreen::SignIn);
    // The reference is kept across show_screen(), so the title must stay the same widget and
    // change its content only.
    IllustrationTitle& title = *root->layout()->illustration()->title();
    EXPECT_EQ(title.lines(), QStringList{"WELCOME"});
    EXPECT_DOUBLE_EQ(title.tracking(), 0.14);
    EXPECT_EQ(title.font_size(), 12);
    EXPECT_DOUBLE_EQ(title.line_height(), 16);

    root->show_screen(AuthScreen::Recover, std::nullopt);
    settle();
    EXPECT_EQ(title.lines(), (QStringList{"Lost and", "found"}));
    EXPECT_EQ(QRect(title.pos(), title.size()), QRect(84, 300, 212, 44));
    EXPECT_DOUBLE_EQ(title.tracking(), 0);

    // A recovery title keeps its case and breaks at each newline, while a sign-in title is put in
    // capitals, accented letters included.
    EXPECT_EQ(title_lines_for(AuthScreen::Recover, "Found"), QStringList{"Found"});
    EXPECT_EQ(title_lines_for(AuthScreen::Recover, "a\nb\nc"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(title_lines_for(AuthScreen::SignIn, "Olá de novo"), QStringList{"OLÁ DE NOVO"});
}

TEST_F(AuthRootTest, PressesOnTheArtAndTheTitleBarMoveTheWindow) {
    Auth* root = open(AuthScreen::SignIn);
    EXPECT_EQ(drag_areas_, (std::vector<QString>{"art", "title-bar"}));
    AuthView& view = *root->layout();
    // x = 4 is left of the picture, which starts 20 pixels into the art. Of the four presses, the
    // one on the card and the right-button one must leave no record.
    QTest::mousePress(view.art(), Qt::LeftButton, {}, QPoint(4, 300));
    QTest::mousePress(view.title_bar(), Qt::LeftButton, {}, QPoint(600, 10));
    QTest::mousePress(view.card(), Qt::LeftButton, {}, QPoint(10, view.card()->height() - 10));
    QTest::mousePress(view.art(), Qt::RightButton, {}, QPoint(4, 300));
    EXPECT_EQ(drag_presses_.pressed, (std::vector<QString>{"art", "title-bar"}));
}

TEST_F(AuthRootTest, AStandardFrameWindowHasSquareCorners) {
    // Registered before the root is made, so the root already finds a standard frame; the
    // unregistered window of the layout test gets a radius of 32.
    register_standard_frame_window(&window_);
    Auth* root = open(AuthScreen::SignUp);
    EXPECT_EQ(root->layout()->corner_radius(), 0);
}

TEST_F(AuthRootTest, SwitchesScreensFromTheViewsOwnClicks) {
    Auth* root = open(AuthScreen::SignIn);
    auto* sign_in = qobject_cast<sign_in::SignInView*>(root->view());
    ASSERT_NE(sign_in, nullptr);
    QPointer<QWidget> old = sign_in;
    sign_in->email_edit()->setText("ana@b.co");
    sign_in->forgot_link()->click();
    EXPECT_EQ(root->screen(), AuthScreen::Recover);
    EXPECT_NE(root->view(), old.data());
    // The click runs inside a link of the old view, so that view may outlive the switch. It has to
    // be gone only once the event loop has run, which the QPointer shows by turning null.
    settle();
    EXPECT_TRUE(old.isNull());

    root->show_screen(AuthScreen::SignIn, std::nullopt);
    settle();
    sign_in = qobject_cast<sign_in::SignInView*>(root->view());
    ASSERT_NE(sign_in, nullptr);
    // The address typed before the switch belonged to the destroyed view; with no e-mail passed,
    // the new one starts empty.
    EXPECT_TRUE(sign_in->email_edit()->text().isEmpty());
    EXPECT_TRUE(sign_in->email_edit()->hasFocus());
    sign_in->sign_up_link()->click();
    EXPECT_EQ(root->screen(), AuthScreen::SignUp);
    EXPECT_TRUE(events_.empty());
}

// Signing in joins the account from this device: the opener gives it the onboarding.
TEST_F(AuthRootTest, ASignInReportsAJoinedAccount) {
    Auth* root = open(AuthScreen::SignIn);
    auto* sign_in = qobject_cast<sign_in::SignInView*>(root->view());
    ASSERT_NE(sign_in, nullptr);
    // Emits the view's own event through its hook, so no service or typed password is needed to
    // reach the root's translation of it.
    sign_in->controller().hooks().emit_event(sign_in::SignedIn{});
    EXPECT_EQ(events_, std::vector<AuthEvent>{AuthEvent::AccountJoined});
    EXPECT_EQ(root->screen(), AuthScreen::SignIn);
}

TEST_F(AuthRootTest, WithoutAnAccountRecoveryTakesTheGivenEmail) {
    const RecoverChoice choice = choose_recovery_email(context_, "ana@b.co");
    EXPECT_EQ(choice.email, "ana@b.co");
    EXPECT_FALSE(choice.from_account);
    EXPECT_FALSE(choice.pending);
    EXPECT_FALSE(device_holds_account(context_));
}

TEST_F(AuthRootTest, ALanguageSwitchRendersEveryTextAgain) {
    Auth* root = open(AuthScreen::SignIn);
    auto* sign_in = qobject_cast<sign_in::SignInView*>(root->view());
    ASSERT_NE(sign_in, nullptr);
    i18n::apply_ui_language("pt-BR");
    settle();
    // The same sign_in pointer is read after the switch, so the texts must change in place,
    // without a new view.
    EXPECT_EQ(root->layout()->illustration()->title()->lines(), QStringList{"OLÁ DE NOVO"});
    EXPECT_EQ(button_label(*sign_in->submit_button()), "Entrar");
    EXPECT_EQ(sign_in->forgot_link()->text(), "Esqueceu sua senha mestra?");
    EXPECT_EQ(sign_in->account_key_field().line()->text(),
              "Ela começa com V1-. Está em outro dispositivo seu ou com quem guarda sua chave "
              "reserva.");
}

}  // namespace
}  // namespace vorlamen::auth
