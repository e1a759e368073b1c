// recovery-completion.json on arbitrary bytes, read with the memory sealer: a kept completion
// whose secrets have their sizes, or `InvalidResponse`, never a crash.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "fuzz_check.h"
#include "platform/files.h"
#include "sync/account/recovery.h"
#include "sync/testing/memory_sealer.h"

namespace {

namespace sync = vorlamen::sync;

// A folder of this run, removed when the run ends.
struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("pending_completion_fuzz." + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vorlamen::fuzz::require;
    static Folder folder;
    static sync::CompletionFile file(folder.path, std::make_shared<sync::testing::MemorySealer>());
    if (!vorlamen::platform::write_file_replacing(
            file.path(), std::string_view(reinterpret_cast<const char*>(data), size))) {
        return 0;
    }
    auto read = file.read();
    if (read) {
        require(read->has_value());
        require((*read)->secret_key.size() == sync::account_key_bytes);
        require((*read)->recovery_secret.size() == sync::recovery_code_bytes);
    } else {
        require(read.error().is<sync::ClientError::InvalidResponse>());
    }
    return 0;
}
