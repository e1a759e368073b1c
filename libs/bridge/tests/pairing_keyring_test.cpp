// Pairing keys sealed in a real Secret Service. Run by libs/sync/tests/keyring_session.sh inside
// a private session bus with its own gnome-keyring.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bridge/pairing_store.h"
#include "platform/secret_service.h"

namespace vorlamen::bridge {
namespace {

namespace fs = std::filesystem;

// Reads each regular file below the folder whole and looks for the needle as one unbroken run of
// raw bytes. The needle must not be empty, as an empty one is found in the first file.
bool some_file_holds(const fs::path& folder, const vault::Bytes& needle) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        if (text.find(std::string(needle.begin(), needle.end())) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(PairingsKeyring, SealedKeysOpenAfterAReload) {
    char pattern[] = "/tmp/vorlamen-pairings-keyring-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    // Each call builds a new protector and sealer, so the reloaded store shares no object with the
    // first one. The key can only come back through the saved file and the Secret Service.
    auto protector = [] {
        return std::make_shared<PairingKeyProtector>(
            std::make_shared<sync::SecretServiceSealer>(platform::desktop_secret_service()));
    };
    const vault::Bytes key_bytes = {0x5a, 0x17, 0x91, 0xc3, 0x04, 0x88, 0xee, 0x21,
                                    0x5a, 0x17, 0x91, 0xc3, 0x04, 0x88, 0xee, 0x21,
                                    0x5a, 0x17, 0x91, 0xc3, 0x04, 0x88, 0xee, 0x21,
                                    0x5a, 0x17, 0x91, 0xc3, 0x04, 0x88, 0xee, 0x22};
    auto store = load_pairings(dir, protector());
    const auto id = add_pairing(*store, vault::SecretBytes(key_bytes), "Chrome", {1, 0});
    ASSERT_TRUE(id.has_value()) << id.error().message();

    // Loads while the first store still exists, so the pairing must be on disk as soon as
    // add_pairing returns.
    auto reloaded = load_pairings(dir, protector());
    EXPECT_EQ(find_pairing_key(*reloaded, *id).value(), vault::SecretBytes(key_bytes));
    EXPECT_FALSE(some_file_holds(dir, key_bytes)) << "not in the clear";
    // The environment has to name the folder where the session's keyring keeps its files. The
    // service holds what opens the pairing keys, not the keys themselves.
    EXPECT_FALSE(some_file_holds(std::getenv("VORLAMEN_KEYRING_HOME"), key_bytes))
        << "nor in the keyring's files";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vorlamen::bridge
