// The device.json reader on arbitrary bytes, then every value opened from that file with the
// memory sealer: a record or none, and an opening gives a plaintext or Failed, never a crash. A
// record read is written back to the same record.

#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "fuzz_check.h"
#include "platform/files.h"
#include "sync/account/device_secrets.h"
#include "sync/testing/memory_sealer.h"

namespace {

using vorlamen::fuzz::require;
namespace sync = vorlamen::sync;

// A folder of this run, removed when the run ends.
struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("device_secrets_fuzz." + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

const std::filesystem::path& file() {
    static const Folder folder;
    static const std::filesystem::path path = folder.path / "device.json";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto stored = sync::read_stored(text);
    if (!stored) {
        return 0;
    }
    require(sync::read_stored(sync::write_stored(*stored)) == stored);
    // Only a file that reads as a record reaches the sealer; the others stop at the reader.
    static const auto sealer = std::make_shared<sync::testing::MemorySealer>();
    static const sync::DeviceSecretsStore store(file(), sealer);
    if (!vorlamen::platform::write_file_replacing(file(), text)) {
        return 0;
    }
    require(store.read_device_secrets() == stored);
    for (const auto which : {sync::DeviceSecret::SecretKey, sync::DeviceSecret::DeviceKey,
                             sync::DeviceSecret::RecoveryCode}) {
        auto opened = store.open_device_secret(which);
        // The sealer holds no key any file could name: nothing opens.
        require(!opened && opened.error() == sync::DeviceKeyError::Failed);
    }
    return 0;
}
