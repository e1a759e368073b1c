/*
 * Tests how the extension's store page is opened, with small shell scripts standing in for
 * browsers. The code under test starts a script, the script records its arguments in a file, and
 * the test waits for that file and compares. An entry without a path leads to xdg-open, and an
 * entry with one starts that program directly. Failures come back as an error text or appear as
 * one line on stderr. PATH belongs to the whole process, so the destructor restores it.
 */
#include "base/store_page/store_page.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <array>
#include <cstdlib>
#include <string>

namespace vorlamen::shell::store_page {
namespace {

// The address is the prefix followed directly by the id. This id has 32 letters from a to p, the
// form the last test asks of the built-in one.
constexpr StorePage page{"https://store.example/detail/", "abcdefghijklmnopabcdefghijklmnop"};

// A folder first on PATH whose `xdg-open`, and a browser program beside it, write their
// arguments, one a line, to a file of their own.
class StorePageTest : public ::testing::Test {
  protected:
    StorePageTest() {
        write_recorder("xdg-open");
        write_recorder("my browser");
        old_path_ = qgetenv("PATH");
        // The old PATH stays behind the test folder because the scripts still need mv from it.
        qputenv("PATH", QFile::encodeName(dir_.path()) + ":" + old_path_);
    }
    ~StorePageTest() override { qputenv("PATH", old_path_); }

    void write_recorder(const QString& name) {
        QFile script(dir_.filePath(name));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The arguments go to a temporary name first and are then renamed, so a test that sees the
        // .args file sees all of it.
        script.write(
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.tmp\"\n"
            "mv \"$0.args.tmp\" \"$0.args\"\n");
        // Closed before anything starts it, since Linux refuses to run a file that is still open
        // for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The arguments the program `name` was started with, once it wrote them (a few seconds at
    // most); empty when it never ran.
    [[nodiscard]] QStringList arguments_of(const QString& name) const {
        QFile file(dir_.filePath(name + ".args"));
        const QDeadlineTimer deadline(5000);
        // The script runs in its own process and may finish after the open call returns, hence the
        // wait. A script that never ran costs the full five seconds, so tests that expect no start
        // look for the file directly.
        while (!file.exists() && !deadline.hasExpired()) {
            QThread::msleep(10);
        }
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir dir_;
    QByteArray old_path_;
};

TEST_F(StorePageTest, TheDefaultBrowserGetsTheAddressAsItsOneArgument) {
    ASSERT_TRUE(open_extension_store_page(page).has_value());
    EXPECT_EQ(arguments_of("xdg-open"),
              QStringList{"https://store.example/detail/abcdefghijklmnopabcdefghijklmnop"});
}

TEST_F(StorePageTest, AChosenBrowserGetsTheAddressAsItsOnlyArgument) {
    // Number 0 has no path and means the default browser. The other path contains a space, which
    // must not split it into a program and an argument.
    const std::array browsers = {
        BrowserEntry{0, std::nullopt},
        BrowserEntry{1, QFile::encodeName(dir_.filePath("my browser")).toStdString()},
    };
    ::testing::internal::CaptureStderr();
    open_store_page_in_browser(1, browsers, page);
    open_store_page_in_browser(7, browsers, page);  // no such entry: nothing
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(arguments_of("my browser"),
              QStringList{"https://store.example/detail/abcdefghijklmnopabcdefghijklmnop"});
    // Checked only after the chosen browser has recorded its call, and before number 0 starts
    // xdg-open on purpose.
    EXPECT_FALSE(QFile::exists(dir_.filePath("xdg-open.args")));

    open_store_page_in_browser(0, browsers, page);
    EXPECT_EQ(arguments_of("xdg-open").size(), 1);
}

TEST_F(StorePageTest, ABrowserThatIsGoneIsLoggedAndNothingElse) {
    const std::array browsers = {
        BrowserEntry{2, QFile::encodeName(dir_.filePath("gone; rm -rf ~")).toStdString()},
    };
    ::testing::internal::CaptureStderr();
    open_store_page_in_browser(2, browsers, page);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(log.starts_with("vorlamen: could not open the Chrome Web Store: ")) << log;
    // Longer than the fixed words and the line break, so a reason must follow the colon.
    EXPECT_GT(log.size(), std::string("vorlamen: could not open the Chrome Web Store: \n").size());
    EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line";
    // A missing browser is not replaced by the default one.
    EXPECT_FALSE(QFile::exists(dir_.filePath("xdg-open.args")));
}

TEST_F(StorePageTest, WithoutAnExtensionIdNothingStarts) {
    const StorePage none{"https://store.example/detail/", ""};
    const auto opened = open_extension_store_page(none);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), "no extension id is set for this build");
    EXPECT_FALSE(QFile::exists(dir_.filePath("xdg-open.args")));
}

TEST_F(StorePageTest, OnlyWebAddressesOpen) {
    // Only web addresses may reach xdg-open; "-x" could otherwise be taken for an option.
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "-x", ""}) {
        const auto refused = open_address(address);
        ASSERT_FALSE(refused.has_value()) << address;
        EXPECT_EQ(refused.error(), "not a web address");
    }
    // The space, semicolon and "$(x)" arrive unchanged in one argument, which shows that no shell
    // reads the address.
    ASSERT_TRUE(open_address("https://example.com/a b;$(x)").has_value());
    EXPECT_EQ(arguments_of("xdg-open"), QStringList{"https://example.com/a b;$(x)"});
}

TEST(BuiltInStorePage, IsAnHttpsDetailPageWithAnIdOfLettersAToP) {
    const StorePage built = built_in_store_page();
    EXPECT_TRUE(built.prefix.starts_with("https://"));
    EXPECT_TRUE(built.prefix.ends_with("detail/"));
    EXPECT_TRUE(built.extension_id.empty() || built.extension_id.size() == 32);
    // An empty id passes as well, since a search in an empty text finds nothing; a build without
    // an id is allowed.
    EXPECT_EQ(built.extension_id.find_first_not_of("abcdefghijklmnop"), std::string_view::npos);
}

}  // namespace
}  // namespace vorlamen::shell::store_page
