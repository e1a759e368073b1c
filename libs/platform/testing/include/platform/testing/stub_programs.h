#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace vorlamen::platform::testing {

// A fresh folder under /tmp for stub programs, removed with everything in it when it goes.
class StubFolder {
  public:
    StubFolder() {
        std::string pattern = "/tmp/vorlamen-stubs-XXXXXX";
        path_ = ::mkdtemp(pattern.data());
    }
    StubFolder(const StubFolder&) = delete;
    StubFolder& operator=(const StubFolder&) = delete;
    ~StubFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const noexcept { return path_; }

    // Writes `relative` (folders made as needed) holding `text` with `mode`.
    std::filesystem::path file(const std::filesystem::path& relative, std::string_view text,
                               mode_t mode = 0644) const {
        const std::filesystem::path at = path_ / relative;
        std::filesystem::create_directories(at.parent_path());
        std::ofstream(at, std::ios::binary) << text;
        ::chmod(at.c_str(), mode);
        return at;
    }

    // An executable /bin/sh script at `relative` running `body`.
    std::filesystem::path script(const std::filesystem::path& relative,
                                 std::string_view body) const {
        return file(relative, "#!/bin/sh\n" + std::string(body) + "\n", 0755);
    }

  private:
    std::filesystem::path path_;
};

}  // namespace vorlamen::platform::testing
