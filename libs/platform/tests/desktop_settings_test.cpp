#include "platform/desktop_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/scoped_environment.h"

namespace vorlamen::platform {
namespace {

namespace fs = std::filesystem;

// GIO picks its schema folders and settings backend once per process, so each case needs a
// process of its own (CTest runs every test alone); run together, the later ones skip.
bool gio_started = false;

class DesktopSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (gio_started) {
            GTEST_SKIP() << "GIO already started in this process";
        }
        gio_started = true;
        char pattern[] = "/tmp/vorlamen-desktop-settings-XXXXXX";
        dir_ = ::mkdtemp(pattern);
    }
    void TearDown() override {
        if (!dir_.empty()) {
            fs::remove_all(dir_);
        }
    }

    // A keyfile settings backend under a fresh configuration folder holding `text`.
    void use_keyfile(const std::string& text) {
        const fs::path file = dir_ / "glib-2.0" / "settings" / "keyfile";
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
        env_.set("GSETTINGS_BACKEND", "keyfile").set("XDG_CONFIG_HOME", dir_.string());
    }

    fs::path dir_;
    testing::ScopedEnvironment env_;
};

TEST_F(DesktopSettingsTest, AnimationsOffWhenTheDesktopSaysSo) {
    if (!fs::exists("/usr/share/glib-2.0/schemas/org.gnome.desktop.interface.gschema.xml")) {
        GTEST_SKIP() << "gsettings-desktop-schemas is not installed";
    }
    use_keyfile("[org/gnome/desktop/interface]\nenable-animations=false\n");
    EXPECT_FALSE(client_area_animations_on());
}

TEST_F(DesktopSettingsTest, AnimationsOnWithoutTheSchema) {
    // No schema folder at all: the lookup finds nothing, and nothing aborts.
    env_.set("XDG_DATA_DIRS", dir_.string()).set("XDG_DATA_HOME", dir_.string());
    env_.unset("GSETTINGS_SCHEMA_DIR");
    use_keyfile("[org/gnome/desktop/interface]\nenable-animations=false\n");
    EXPECT_TRUE(client_area_animations_on());
}

}  // namespace
}  // namespace vorlamen::platform
