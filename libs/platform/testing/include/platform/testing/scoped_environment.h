/*
 * Each change first records the variable's old state in one list, which the destructor replays
 * from the back, so calls can be chained and can repeat a name.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorlamen::platform::testing {

// Sets or unsets environment variables for a test and puts back what was there when it goes.
// Single-threaded tests only: the environment is process-wide.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        // Newest first matters for a repeated name: with A=1, setting 2 and then 3 saves 1 and
        // then 2, and undoing puts back 2 and then 1.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            apply(it->first, it->second);
        }
    }

    ScopedEnvironment& set(const std::string& name, const std::string& value) {
        remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
        return *this;
    }

    ScopedEnvironment& unset(const std::string& name) {
        remember(name);
        ::unsetenv(name.c_str());
        return *this;
    }

  private:
    static void apply(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

    void remember(const std::string& name) {
        const char* old = std::getenv(name.c_str());
        // The old text is copied before the change, as setenv may invalidate getenv's pointer;
        // nullopt keeps "was unset" apart from "was empty".
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace vorlamen::platform::testing
