/*
 * Fills slow-to-make vault files once and gives each benchmark a private copy to open. A finished
 * fixture is found without locking; otherwise a lock per fixture lets one program fill it under a
 * temporary name and rename it into place. A file at the final name is therefore complete, and its
 * existence is the only test needed. Copies replace the target together with its side files, so
 * the fixture itself is never opened here. Errors end the program, so later steps rely on earlier
 * ones having worked.
 */
#include "shared_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include "bench_check.h"
#include "platform/executable_path.h"
#include "vault/store/unlock.h"

namespace vorlamen::bench {
namespace {

// The side files SQLite may keep beside a database; a copy must not meet a stale one.
constexpr std::string_view side_suffixes[] = {"-journal", "-wal", "-shm"};

// A file that is not there is no error for std::filesystem::remove, so this also serves a path
// never used before.
void remove_with_side_files(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error) {
        fail("remove " + path.string(), error.message());
    }
    for (std::string_view suffix : side_suffixes) {
        std::filesystem::path side = path;
        // Appends to the file name itself, giving "vault.sqlite-wal"; the / operator would look
        // inside a folder.
        side += suffix;
        std::filesystem::remove(side, error);
        if (error) {
            fail("remove " + side.string(), error.message());
        }
    }
}

// An exclusive lock on `path` held while this lives; waits for it. The lock goes with the
// process, so a program stopped while filling never blocks the next one.
class HeldLock {
  public:
    // The lock file is left in place on release. Deleting it would let one program hold the
    // unlinked file while another locks a new one of the same name. O_CLOEXEC keeps a program
    // started meanwhile from inheriting the descriptor, and the lock with it.
    explicit HeldLock(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ < 0) {
            fail("open " + path.string(), std::generic_category().message(errno));
        }
        // A signal can interrupt the wait, which is then simply taken up again.
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                fail("flock " + path.string(), std::generic_category().message(errno));
            }
        }
    }
    // A copy would close the same descriptor twice, and the first close would give up the lock
    // early.
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock() { ::close(fd_); }

  private:
    int fd_;
};

}  // namespace

std::filesystem::path fixture_folder() {
    // A variable set to empty text counts as not set.
    if (const char* set = std::getenv("VORLAMEN_BENCH_FIXTURES"); set != nullptr && *set != 0) {
        return set;
    }
    const std::optional<std::filesystem::path>& program = platform::executable_path();
    if (!program) {
        fail("the fixture folder", "the program's own path is unknown");
    }
    return program->parent_path() / "fixtures";
}

// For "people", 1000 and 2 the file is "people-1000-v2.sqlite" and the lock "people-1000-v2.lock",
// so different fixtures can be filled at the same time.
std::filesystem::path shared_fixture(
    std::string_view name, std::size_t count, int version,
    const std::function<void(const std::filesystem::path&)>& fill) {
    const std::filesystem::path folder = fixture_folder();
    const std::string stem =
        std::string(name) + "-" + std::to_string(count) + "-v" + std::to_string(version);
    const std::filesystem::path fixture = folder / (stem + ".sqlite");
    std::error_code error;
    if (std::filesystem::exists(fixture, error)) {
        return fixture;
    }
    // Must come before the lock, since opening the lock file does not create its folder.
    std::filesystem::create_directories(folder, error);
    if (error) {
        fail("create_directories " + folder.string(), error.message());
    }
    const HeldLock lock(folder / (stem + ".lock"));
    // Filled by another program while this one waited.
    if (std::filesystem::exists(fixture, error)) {
        return fixture;
    }
    // Under the lock no one else fills this fixture: anything at the filling name was left by a
    // program stopped half-way.
    const std::filesystem::path filling = folder / (stem + ".filling.sqlite");
    remove_with_side_files(filling);
    fill(filling);
    if (!std::filesystem::is_regular_file(filling, error)) {
        fail("fill " + stem, "made no vault file");
    }
    // Moves the main file only, which is why `fill` has to close its vault first. Both names are
    // in one folder, so the rename is a single step and the unlocked check above never sees half a
    // file.
    std::filesystem::rename(filling, fixture, error);
    if (error) {
        fail("rename " + filling.string(), error.message());
    }
    return fixture;
}

void copy_fixture(const std::filesystem::path& fixture, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::create_directories(to.parent_path(), error);
    if (error) {
        fail("create_directories " + to.parent_path().string(), error.message());
    }
    // Needed for the main file too: copy_file without options fails when the target exists.
    remove_with_side_files(to);
    std::filesystem::copy_file(fixture, to, error);
    if (error) {
        fail("copy " + fixture.string(), error.message());
    }
}

vault::VaultStore copied_vault(const std::filesystem::path& fixture,
                               const std::filesystem::path& to, vault::KeyView unlock_key) {
    copy_fixture(fixture, to);
    vault::VaultStore store = must(vault::VaultStore::open(to), "VaultStore::open");
    check(vault::unlock_account(store, unlock_key), "unlock_account");
    return store;
}

}  // namespace vorlamen::bench
