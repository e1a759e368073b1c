#pragma once

// Vaults that take long to fill, filled once per build tree and kept as files that each benchmark
// program copies to its own path before opening it. A fixture is named after what it holds, its
// size and the version of the code that fills it: bump the version when that code changes what
// it writes (the build also empties the folder whenever the vault libraries change). Programs
// started side by side share one fill: the first takes the fixture's lock and fills it under a
// name of its own, then renames it into place; the others wait for the lock and find it there.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

#include "vault/base/sealed_box.h"
#include "vault/store/vault_store.h"

namespace vorlamen::bench {

// $VORLAMEN_BENCH_FIXTURES when set, else "fixtures" beside the program (in the build tree, the
// folder the build empties).
std::filesystem::path fixture_folder();

// The path of fixture "<name>-<count>-v<version>.sqlite", filled first by `fill` when it is not
// there. `fill` makes a vault at the path it is given and closes it before it returns. Stops the
// program on failure.
std::filesystem::path shared_fixture(std::string_view name, std::size_t count, int version,
                                     const std::function<void(const std::filesystem::path&)>& fill);

// Replaces whatever is at `to` (with its journal) by a copy of `fixture`. Stops the program on
// failure.
void copy_fixture(const std::filesystem::path& fixture, const std::filesystem::path& to);

// A copy of `fixture` at `to`, opened and unlocked with `unlock_key`.
vault::VaultStore copied_vault(const std::filesystem::path& fixture,
                               const std::filesystem::path& to, vault::KeyView unlock_key);

}  // namespace vorlamen::bench
