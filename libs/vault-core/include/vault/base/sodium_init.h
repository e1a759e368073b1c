#pragma once

namespace vorlamen::vault {

// Initialises libsodium once for the process; safe from any thread. Call before any libsodium use.
void ensure_sodium() noexcept;

}  // namespace vorlamen::vault
