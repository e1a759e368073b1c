/*
 * Answers process queries from an in-memory map that `add` fills, so a test can lay out a parent
 * chain without starting any program.
 */
#pragma once

#include <map>
#include <string>

#include "platform/peer_process.h"

namespace vorlamen::platform::testing {

// A process table written by the test: each process with its program path (empty: unreadable),
// parent and name; an unknown id gives std::errc::no_such_process.
class FakeProcesses final : public ProcessTable {
  public:
    struct Entry {
        std::filesystem::path executable;
        pid_t parent = 0;
        std::string name;
    };

    // Adding the same `pid` again replaces the whole entry, so fields left out return to their
    // defaults.
    void add(pid_t pid, Entry entry) { entries_[pid] = std::move(entry); }

    std::expected<std::filesystem::path, std::error_code> executable(pid_t pid) const override {
        const auto found = entries_.find(pid);
        // An entry with an empty path still answers `parent` and `name`; only this lookup fails.
        if (found == entries_.end() || found->second.executable.empty()) {
            return std::unexpected(std::make_error_code(std::errc::no_such_process));
        }
        return found->second.executable;
    }
    std::expected<pid_t, std::error_code> parent(pid_t pid) const override {
        const auto found = entries_.find(pid);
        if (found == entries_.end()) {
            return std::unexpected(std::make_error_code(std::errc::no_such_process));
        }
        // The parent need not have an entry: with only 7 added, under parent 3, this gives 3, and
        // asking about 3 then fails.
        return found->second.parent;
    }
    std::expected<std::string, std::error_code> name(pid_t pid) const override {
        const auto found = entries_.find(pid);
        if (found == entries_.end()) {
            return std::unexpected(std::make_error_code(std::errc::no_such_process));
        }
        // Unlike an empty path, an empty name is returned as a success.
        return found->second.name;
    }

  private:
    std::map<pid_t, Entry> entries_;
};

}  // namespace vorlamen::platform::testing
