#include "account/joining/sign_in.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "account/joining/install.h"

namespace vorlamen::account::joining {
namespace {

TEST(VaultPathTaken, OnlyNothingOrAnEmptyFileIsFree) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vault_path_taken_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto path = dir / "vault.sqlite";

    EXPECT_FALSE(vault_path_taken(path));
    std::ofstream(path).close();
    EXPECT_FALSE(vault_path_taken(path)) << "a killed creation's zero-length file";
    std::ofstream(path) << "x";
    EXPECT_TRUE(vault_path_taken(path));
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_TRUE(vault_path_taken(path)) << "a folder";
    std::filesystem::remove(path);
    std::filesystem::create_symlink(dir / "empty", path);
    std::ofstream(dir / "empty").close();
    EXPECT_TRUE(vault_path_taken(path)) << "a link, even to an empty file";
    std::filesystem::remove(path);
    std::filesystem::create_symlink(dir / "nowhere", path);
    EXPECT_TRUE(vault_path_taken(path)) << "a dangling link";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vorlamen::account::joining
