/*
 * Checks the reader and verifier of minisign data against keys and signatures made by the tool
 * itself. The fixture makes two key pairs and a small package; a test signs the package, reads the
 * signature text and verifies it, or spoils one part and expects a certain error. Reading judges
 * the form alone, and verify_minisign then decides whether key, package and trusted comment belong
 * together.
 */
#include "updates/package/minisign.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vault/base/encoding.h"

namespace vorlamen::updates {
namespace {

namespace fs = std::filesystem;

constexpr const char* minisign = "/usr/bin/minisign";

// The empty second iterator marks the end of the stream. A file that can't be opened gives an
// empty text, not an error.
std::string read_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Keys and signatures made by the minisign tool itself, in a scratch folder.
class MinisignTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::access(minisign, X_OK) != 0) {
            GTEST_SKIP() << "minisign is not installed";
        }
        // mkdtemp writes the folder's final name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/vorlamen-minisign-XXXXXX";
        root_ = ::mkdtemp(pattern);
        make_key("a");
        make_key("b");
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before anything signs it.
        std::ofstream(root_ / "package", std::ios::binary) << "the package's bytes\n";
    }
    // Also runs after a skipped SetUp. root_ is then still empty and there is nothing to remove.
    void TearDown() override {
        if (!root_.empty()) {
            fs::remove_all(root_);
        }
    }

    void make_key(const std::string& name) {
        // -W makes a key without a password, so neither this call nor a later signing waits for
        // one to be typed.
        const std::string command = std::string(minisign) + " -G -W -f -p " +
                                    (root_ / (name + ".pub")).string() + " -s " +
                                    (root_ / (name + ".key")).string() + " > /dev/null";
        // Leaves make_key only, but GoogleTest does not run the test body after a fatal failure in
        // SetUp.
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // The signature file of `package` by key `name`; `legacy` for the whole-file algorithm.
    std::string sign(const std::string& name, const std::string& comment, bool legacy = false) {
        const fs::path out = root_ / "package.minisig";
        // The shell gets the comment in single quotes, so it must not contain one. All calls write
        // to the same output file, which is why the text is read back at once.
        const std::string command = std::string(minisign) + " -S " + (legacy ? "-l " : "") + "-s " +
                                    (root_ / (name + ".key")).string() + " -m " +
                                    (root_ / "package").string() + " -x " + out.string() + " -t '" +
                                    comment + "' > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return read_text(out);
    }

    MinisignKey key(const std::string& name) {
        auto key = read_minisign_key(read_text(root_ / (name + ".pub")));
        EXPECT_TRUE(key.has_value());
        // A failed read is already noted above; the default key lets the helper return without
        // touching a missing value.
        return key.value_or(MinisignKey{});
    }

    std::vector<std::uint8_t> package() {
        const std::string text = read_text(root_ / "package");
        return {text.begin(), text.end()};
    }

    fs::path root_;
};

TEST_F(MinisignTest, BothAlgorithmsOfTheRightKeyVerify) {
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "prehashed");
        const auto signature =
            read_minisign_signature(sign("a", "file:Vorlamen_1.4.0_x64", legacy));
        ASSERT_TRUE(signature.has_value());
        EXPECT_EQ(signature->prehashed, !legacy);
        EXPECT_EQ(signature->trusted_comment, "file:Vorlamen_1.4.0_x64");
        EXPECT_TRUE(verify_minisign(key("a"), *signature, package()).has_value());
    }
}

TEST_F(MinisignTest, AnotherKeyAChangedByteOrCommentFails) {
    const auto signature = read_minisign_signature(sign("a", "file:x"));
    ASSERT_TRUE(signature.has_value());
    // The key id is compared first, so a foreign key is named as such and not reported as a failed
    // verification.
    EXPECT_EQ(verify_minisign(key("b"), *signature, package()).error(),
              MinisignError::UnexpectedKey);

    std::vector<std::uint8_t> changed = package();
    // Turns the space in "the package's" into "!", with the length unchanged.
    changed[3] ^= 1;
    EXPECT_EQ(verify_minisign(key("a"), *signature, changed).error(),
              MinisignError::VerificationFailed);

    // The package and its own signature still fit here. The trusted comment is covered by a second
    // signature, and that one fails.
    MinisignSignature commented = *signature;
    commented.trusted_comment = "file:y";
    EXPECT_EQ(verify_minisign(key("a"), commented, package()).error(),
              MinisignError::VerificationFailed);

    // The same key id with another key's bytes: the signature does not verify.
    MinisignKey other = key("b");
    other.key_id = key("a").key_id;
    EXPECT_EQ(verify_minisign(other, *signature, package()).error(),
              MinisignError::VerificationFailed);
}

TEST_F(MinisignTest, MalformedFilesSayWhy) {
    const std::string good = sign("a", "file:x");
    std::vector<std::string> lines;
    // Cuts the text into lines without their newlines. After the last newline `from` equals
    // good.size(), which ends the loop.
    for (std::size_t from = 0; from < good.size();) {
        const std::size_t end = good.find('\n', from);
        lines.push_back(good.substr(from, end - from));
        from = end + 1;
    }
    ASSERT_EQ(lines.size(), 4u);
    // Changes the second byte of the algorithm's two-byte mark and keeps the length, so the mark
    // is all that can be refused.
    auto raw = *vault::decode_base64(lines[1]);
    raw[1] = 'X';
    const std::string other_algorithm = vault::encode_base64(raw);
    struct Row {
        const char* what;
        std::string text;
        MinisignError error;
    };
    // Dropping four base64 characters removes three bytes and leaves valid base64, so that row is
    // refused for its length.
    const Row rows[] = {
        {"three lines", lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n",
         MinisignError::InvalidEncoding},
        {"no trusted comment prefix",
         lines[0] + "\n" + lines[1] + "\ncomment: x\n" + lines[3] + "\n",
         MinisignError::InvalidEncoding},
        {"a short signature line",
         lines[0] + "\n" + lines[1].substr(4) + "\n" + lines[2] + "\n" + lines[3] + "\n",
         MinisignError::InvalidEncoding},
        {"another algorithm",
         lines[0] + "\n" + other_algorithm + "\n" + lines[2] + "\n" + lines[3] + "\n",
         MinisignError::UnsupportedAlgorithm},
        {"empty", "", MinisignError::InvalidEncoding},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(read_minisign_signature(row.text).error(), row.error);
    }
    // Windows line ends and a missing final newline are both accepted.
    EXPECT_TRUE(read_minisign_signature(lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n" +
                                        lines[3])
                    .has_value());
    EXPECT_EQ(read_minisign_key("untrusted comment: x\n").error(), MinisignError::InvalidEncoding);
    EXPECT_EQ(minisign_message(MinisignError::UnexpectedKey),
              "The signature was created with a different key than the one provided");
}

}  // namespace
}  // namespace vorlamen::updates
