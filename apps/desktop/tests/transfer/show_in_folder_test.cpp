// "show-in-folder" asks the file manager over the session bus: a private bus daemon, and a
// stand-in that owns org.freedesktop.FileManager1 on it and records the URIs it is shown.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "transfer/export_window.h"
#include "window_fixture.h"

namespace vorlamen::transfer {
namespace {

class FileManagerStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

  public:
    QStringList shown;

  public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString&) { shown += uris; }
};

// A bus daemon of the test's own, its address in the environment before Qt first asks for the
// session bus; ended with the test program.
class PrivateBus {
  public:
    PrivateBus() {
        FILE* daemon = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (daemon == nullptr) {
            return;
        }
        char line[512] = {};
        if (std::fgets(line, sizeof line, daemon) != nullptr) {
            address_ = line;
            while (!address_.empty() && address_.back() == '\n') {
                address_.pop_back();
            }
        }
        char pid_line[64] = {};
        if (std::fgets(pid_line, sizeof pid_line, daemon) != nullptr) {
            pid_ = std::atoi(pid_line);
        }
        ::pclose(daemon);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~PrivateBus() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
        }
    }
    [[nodiscard]] const std::string& address() const { return address_; }

  private:
    std::string address_;
    int pid_ = 0;
};

class ShowInFolderTest : public testing::WindowFixture {};

TEST_F(ShowInFolderTest, AsksTheFileManagerToShowTheSavedFile) {
    static PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    QDBusConnection stand_in_bus =
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "file-manager");
    ASSERT_TRUE(stand_in_bus.isConnected());
    FileManagerStandIn stand_in;
    ASSERT_TRUE(stand_in_bus.registerObject("/org/freedesktop/FileManager1", &stand_in,
                                            QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(stand_in_bus.registerService("org.freedesktop.FileManager1"));

    const auto target = account_.dir / "export folder" / "Vorlamen passwords.csv";
    std::filesystem::create_directories(target.parent_path());
    ExportWindow window(context_);
    window.choose(ExportFormat::Csv);
    window.set_acknowledged(true);
    auto* master = find<QLineEdit>(window, "master-password");
    QTest::keyClicks(master, std::string(vorlamen::testing::fixture_password).c_str());
    answers_.push_back(target);
    window.submit();
    ASSERT_TRUE(settle([&] { return window.state().saved.has_value(); }));

    window.show_in_folder();
    // The call travels through the bus daemon, another process: waited for, not only settled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stand_in.shown.isEmpty(); }, 30000));
    EXPECT_EQ(stand_in.shown,
              QStringList{"file://" + QString::fromStdString(account_.dir.path().string()) +
                          "/export%20folder/Vorlamen%20passwords.csv"});
    QDBusConnection::disconnectFromBus("file-manager");
}

}  // namespace
}  // namespace vorlamen::transfer

#include "show_in_folder_test.moc"
