/*
 * Runs the update download against a local server with packages signed by the real minisign tool,
 * then checks either the installed files or the exact refusal text. The fixture builds an "old"
 * app folder, a signed 1.4.0 package and an update source holding the public key. Tests set what
 * the server answers, pass in a release and compare the folder with the copy taken in set-up.
 * Whole-path tests go through download_and_verify, while others call fetch_verified_package,
 * check_package or signed_file_name alone, without handing them the app folder.
 */
#include "updates/package/download.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/updates/package/update_fixtures.h"

namespace vorlamen::updates {
namespace {

namespace fs = std::filesystem;
using testing::base64;
using testing::folder_contents;
using testing::read_file;
using testing::write_file;

class DownloadTest : public ::testing::Test {
  protected:
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so the tests can use
    // signer_ and source_ without checking them. signer_ is optional because it is made only once
    // minisign is known to be there.
    void SetUp() override {
        if (::access(testing::minisign_program, X_OK) != 0) {
            GTEST_SKIP() << "minisign is not installed";
        }
        signer_.emplace(scratch_.path());
        app_ = scratch_.path() / "vorlamen";
        fs::create_directories(app_);
        write_file(app_ / "vorlamen", "old program");
        write_file(app_ / "vorlamen-native-host", "old host");
        const fs::path build = scratch_.path() / "build";
        fs::create_directories(build / "app-1.4.0");
        write_file(build / "app-1.4.0" / "vorlamen", "new program");
        write_file(build / "app-1.4.0" / "vorlamen-native-host", "new host");
        package_ = testing::make_tar(build, "app-1.4.0");
        // The tar also goes to disk because minisign signs a file. package_ and package_file_ must
        // hold the same bytes, or the signatures made here would not fit the served body.
        package_file_ = scratch_.path() / "Vorlamen_1.4.0_x64.tar";
        write_file(package_file_, package_);
        source_ = server_.source(*signer_);
        // Has to come after both old files are written, as expect_untouched compares the folder
        // with this copy.
        before_ = folder_contents(app_);
    }

    // The release of the package at "/package", signed as given.
    Release release(const std::string& comment, const std::string& key = "a", bool legacy = false) {
        // The file on disk is signed, whatever body the server sends later, so a test can pair a
        // good signature with altered bytes. The source holds the public key of "a", so key "b"
        // gives a well-formed signature by the wrong key.
        return {"1.4.0", server_.url("/package"),
                base64(signer_->signature_file(package_file_, comment, key, legacy))};
    }

    void expect_untouched() { EXPECT_EQ(folder_contents(app_), before_); }

    testing::ScratchFolder scratch_;
    std::optional<testing::Signer> signer_;
    testing::LoopbackServer server_;
    fs::path app_;
    std::string package_;
    fs::path package_file_;
    UpdateSource source_;
    std::map<std::string, std::string> before_;
};

TEST_F(DownloadTest, PackagesSignedEitherWayInstall) {
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "pre-hashed");
        server_.serve("/package", {200, package_});
        const auto done = download_and_verify(
            release(testing::file_comment("Vorlamen_1.4.0_x64.tar"), "a", legacy), app_, source_);
        ASSERT_TRUE(done) << done.error();
        EXPECT_EQ(read_file(app_ / "vorlamen"), "new program");
        EXPECT_EQ(read_file(app_ / "vorlamen-native-host"), "new host");
        // Puts the old contents back, so that the second round shows its own installation and not
        // the files left by the first.
        write_file(app_ / "vorlamen", "old program");
        write_file(app_ / "vorlamen-native-host", "old host");
    }
}

TEST_F(DownloadTest, RefusalsLeaveTheFolderUntouched) {
    const std::string good = testing::file_comment("Vorlamen_1.4.0_x64.tar");
    // Flips a single bit and keeps the length, so the size gives nothing away and only the
    // signature can tell.
    const auto flipped_package = [&] {
        std::string bytes = package_;
        bytes[bytes.size() / 3] ^= 0x01;
        return bytes;
    };
    // Turns the signed name into "Worlamen_1.4.0_x64.tar" and leaves the signatures as they were.
    // The trusted comment is signed as well, so verification fails although the package is intact.
    const auto edited_comment = [&] {
        std::string file = signer_->signature_file(package_file_, good);
        const std::size_t at = file.find("Vorlamen_1.4.0");
        file[at] = 'W';
        return base64(file);
    };
    struct Row {
        const char* name;
        Release release;
        std::string body;
        const char* error;
    };
    // The rows also pin the order of the checks. The missing package comes with a four-character
    // signature, far too short for a signature file, yet the 404 is reported, so the fetch comes
    // before the signature is read. The edited comment no longer names a fitting file, yet the
    // failed verification is reported, so the signature is checked before the name.
    const Row rows[] = {
        {"another key", release(good, "b"), package_,
         "the update's signature doesn't match: The signature was created with a different key "
         "than the one provided"},
        {"one byte flipped", release(good), flipped_package(),
         "the update's signature doesn't match: The signature verification failed"},
        {"edited trusted comment",
         {"1.4.0", server_.url("/package"), edited_comment()},
         package_,
         "the update's signature doesn't match: The signature verification failed"},
        {"no file field", release("timestamp:1\thashed"), package_,
         "the update's signature names no file"},
        {"signed for another version", release(testing::file_comment("Vorlamen_1.4.01_x64.tar")),
         package_, "the update is signed as Vorlamen_1.4.01_x64.tar, not as version 1.4.0"},
        {"broken base64",
         {"1.4.0", server_.url("/package"), "not base64!"},
         package_,
         "unreadable signature"},
        {"base64 of no UTF-8",
         {"1.4.0", server_.url("/package"), base64("\xff\xfe")},
         package_,
         "unreadable signature"},
        {"not a signature file",
         {"1.4.0", server_.url("/package"), base64("one line\n")},
         package_,
         "Invalid encoding in minisign data"},
        {"missing package",
         {"1.4.0", server_.url("/elsewhere"), "c2ln"},
         package_,
         "the server answered status 404"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_.serve("/package", {200, row.body});
        const auto done = download_and_verify(row.release, app_, source_);
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error(), row.error);
        expect_untouched();
    }
}

TEST_F(DownloadTest, TheBuiltInKeyMustBeReadable) {
    const Release signed_release = release(testing::file_comment("Vorlamen_1.4.0_x64.tar"));
    server_.serve("/package", {200, package_});
    struct Row {
        std::string key;
        const char* error;
    };
    // The key is the base64 form of a whole minisign public key file. The first row is no base64,
    // the second decodes to a file whose key line is too short, and the third shows that blanks
    // and a newline around a good key are accepted. A null error marks the row that must pass.
    const Row rows[] = {
        {"%%%", "unreadable signature"},
        {base64("untrusted comment: k\nRWQ=\n"), "Invalid encoding in minisign data"},
        {"  " + signer_->public_key("a") + "\n", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        UpdateSource source = source_;
        source.public_key = row.key;
        const auto fetched = fetch_verified_package(signed_release, source);
        if (row.error == nullptr) {
            EXPECT_TRUE(fetched) << fetched.error();
        } else {
            ASSERT_FALSE(fetched);
            EXPECT_EQ(fetched.error(), row.error);
        }
    }
}

TEST_F(DownloadTest, TheSignedNameMustBeMadeForTheVersion) {
    struct Row {
        const char* name;
        bool passes;
    };
    // The name must begin with "Vorlamen_", the version and another "_", in exactly this case.
    // Without the closing underscore, "Vorlamen_1.4.01_x64.tar" would pass as 1.4.0, since it
    // begins with the same text. What follows the underscore is not judged, so "Vorlamen_1.4.0_"
    // passes. An empty name is reported as a wrong name, not as a missing one.
    const Row rows[] = {
        {"Vorlamen_1.4.0_x64.tar", true},
        {"Vorlamen_1.4.0_", true},
        {"Vorlamen_1.4.0.tar", false},
        {"Vorlamen_1.4.0", false},
        {"Vorlamen_1.4.01_x64.tar", false},
        {"vorlamen_1.4.0_x64.tar", false},
        {"", false},
    };
    // A view into package_, valid only while that string is left unchanged.
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(package_.data()), package_.size());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string signature =
            base64(signer_->signature_file(package_file_, testing::file_comment(row.name)));
        const auto checked = check_package(source_.public_key, signature, "1.4.0", bytes);
        if (row.passes) {
            EXPECT_TRUE(checked) << checked.error();
        } else {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error(), "the update is signed as " + std::string(row.name) +
                                           ", not as version 1.4.0");
        }
    }
}

TEST_F(DownloadTest, MalformedSignatureFilesGiveTheVerifiersMessage) {
    const fs::path seeds = fs::path(VORLAMEN_UPDATE_DATA) / "minisign";
    struct Row {
        const char* file;
        const char* error;
    };
    // These files come from the test data instead of the signer. Files that can't be read give the
    // verifier's text alone, while the well-formed one by another key gets the "doesn't match"
    // text in front.
    const Row rows[] = {
        {"no_trusted_comment.minisig", "Invalid encoding in minisign data"},
        {"short_signature.minisig", "Invalid encoding in minisign data"},
        {"unknown_algorithm.minisig",
         "This signature algorithm is not supported by this implementation"},
        {"key_id_mismatch.minisig",
         "the update's signature doesn't match: The signature was created with a different key "
         "than the one provided"},
    };
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(package_.data()), package_.size());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const auto checked =
            check_package(source_.public_key, base64(read_file(seeds / row.file)), "1.4.0", bytes);
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error(), row.error);
    }
}

TEST(SignedFileName, TakesTheFirstFileField) {
    struct Row {
        const char* comment;
        std::optional<std::string_view> name;
    };
    // Tabs separate the fields, so "file:" after a space belongs to the field before it. The
    // prefix is matched by case and the first match wins. "file:" with nothing behind it gives an
    // empty name, which is not the same as std::nullopt for no such field.
    const Row rows[] = {
        {"timestamp:1\tfile:a.tar\thashed", "a.tar"},
        {"file:first\tfile:second", "first"},
        {"file:", ""},
        {"timestamp:1\tFile:a.tar", std::nullopt},
        {"timestamp:1 file:a.tar", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.comment);
        EXPECT_EQ(signed_file_name(row.comment), row.name);
    }
}

TEST_F(DownloadTest, SizeIsBoundedAnnouncedAndRead) {
    constexpr std::uint64_t mib = 1024 * 1024;
    const fs::path big = scratch_.path() / "Vorlamen_1.4.0_big";
    // Exactly at the cap: 1,048,576 bytes pass and 1,048,577 are refused. The body is no tar, so
    // the passing cases stop at fetch_verified_package, which verifies but does not install.
    const std::string exact(mib, 'x');
    write_file(big, exact);
    const Release exact_release{
        "1.4.0", server_.url("/package"),
        base64(signer_->signature_file(big, testing::file_comment("Vorlamen_1.4.0_big")))};
    const DownloadLimits one_mib{mib};

    server_.serve("/package", {200, exact});
    const auto fits = fetch_verified_package(exact_release, source_, one_mib);
    ASSERT_TRUE(fits) << fits.error();
    EXPECT_EQ(fits->size(), mib);
    server_.serve("/package", {200, exact, true});
    EXPECT_TRUE(fetch_verified_package(exact_release, source_, one_mib));

    struct Row {
        const char* name;
        testing::Served served;
        DownloadLimits limits;
    };
    // The first row sends one byte but announces one more than max_package_bytes under the default
    // limits, so only the announced length can cause the refusal. The chunked row announces no
    // length, so the bytes have to be counted as they arrive.
    const Row rows[] = {
        {"announced over the real cap", {200, "x", false, max_package_bytes + 1}, {}},
        {"announced one byte over", {200, exact + "x"}, one_mib},
        {"chunked one byte over", {200, exact + "x", true}, one_mib},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_.serve("/package", row.served);
        const auto fetched = fetch_verified_package(exact_release, source_, row.limits);
        ASSERT_FALSE(fetched);
        EXPECT_EQ(fetched.error(), "the update is too big to be one");
        const auto done = download_and_verify(exact_release, app_, source_, row.limits);
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error(), "the update is too big to be one");
        expect_untouched();
    }
}

}  // namespace
}  // namespace vorlamen::updates
