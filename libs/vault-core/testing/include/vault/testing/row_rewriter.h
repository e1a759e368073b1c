#pragma once

// A second store on a vault file that rewrites rows on its own thread while a test reads the file
// through its first store, as another process holding the vault would.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vault/item/item.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::vault::testing {

class RowRewriter {
  public:
    // Opens its own store on `path` and, until dropped, deletes each of `items` and saves it again
    // (a new row with a new rowid and nonce), trashing it again when `trashed`, all of a round in
    // one transaction: every moment of the file holds the same items. The items must be saved
    // (and trashed when `trashed`) already.
    RowRewriter(const std::filesystem::path& path, const TestAccount& account,
                std::vector<Item> items, bool trashed);
    ~RowRewriter();
    RowRewriter(const RowRewriter&) = delete;
    RowRewriter& operator=(const RowRewriter&) = delete;

    // Waits until a round committed after the previous call (or after the start); false when the
    // rewriter stopped on a failure instead, which `failure` then describes.
    bool wait_for_round();
    std::optional<std::string> failure();

  private:
    void run(const std::filesystem::path& path, const TestAccount& account);

    std::vector<Item> items_;
    bool trashed_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t rounds_ = 0;
    std::uint64_t seen_ = 0;
    bool stop_ = false;
    std::optional<std::string> failure_;
    std::thread thread_;
};

}  // namespace vorlamen::vault::testing
