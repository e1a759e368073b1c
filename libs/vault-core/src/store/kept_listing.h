#pragma once

// What the last live listing read, so that the next one at the same data version reads again only
// the rows this connection changed since. Another connection's commit changes SQLite's data
// version, and the listing then reads every row again.

#include <cstdint>
#include <vector>

#include "vault/store/shared_item.h"

namespace vorlamen::vault::store {

struct KeptRow {
    std::int64_t rowid = 0;
    SharedItem item;
};

struct KeptListing {
    bool valid = false;
    std::int64_t data_version = 0;
    std::vector<KeptRow> rows;  // ascending rowid, the storage order

    void clear() noexcept {
        valid = false;
        rows.clear();
    }
};

}  // namespace vorlamen::vault::store
