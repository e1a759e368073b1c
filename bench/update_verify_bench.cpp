// Checking a 32 MiB update package beside libsodium's own calls, timed in turns: `check_package`
// (both base64 texts decoded, key and signature files read, key ids compared, the package
// hashed once, both signatures verified, the signed name read) must stay within 1.1x of
// - VerifyPrehashed: crypto_generichash (64 bytes) of the package and two
//   crypto_sign_verify_detached calls, for a pre-hashed ("ED") signature;
// - VerifyLegacy: crypto_sign_verify_detached over the whole package and the global one, for a
//   legacy ("Ed") signature.
// The key and signatures are made by Debian's `minisign`, as the tests make theirs.
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_check.h"
#include "paired_timing.h"
#include "updates/package/download.h"
#include "updates/package/minisign.h"
#include "vault/base/encoding.h"

namespace {

namespace fs = std::filesystem;
using namespace vorlamen::updates;
using vorlamen::bench::PairedTiming;

// 33,554,432 bytes. The throughput figure counts the package once per iteration, although both
// timed sides read it.
constexpr std::size_t package_bytes = 32 * 1024 * 1024;

// Binary mode keeps the bytes exactly as minisign wrote them. A file that cannot be opened gives
// an empty string here, not an error.
std::string read_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::string base64_of(const std::string& text) {
    return vorlamen::vault::encode_base64(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Holds each key and signature twice: as base64 text, which `check_package` takes and has to
// decode, and already parsed, so the libsodium side pays for no decoding or reading.
struct Fixture {
    std::vector<std::uint8_t> package;
    std::string public_key;  // base64 of the key file, as built in
    std::string prehashed;   // base64 of the signature files
    std::string legacy;
    MinisignKey key;
    MinisignSignature prehashed_parsed;
    MinisignSignature legacy_parsed;
};

// Built on the first call and shared by both benchmarks, so the package is filled and signed once
// per process. `verify` calls `sodium_init` before coming here, ahead of the `randombytes_buf`
// below.
const Fixture& fixture() {
    static const Fixture made = [] {
        // Has to be a writable array: `mkdtemp` replaces the X's in place and returns a pointer
        // into it.
        char pattern[] = "/tmp/vorlamen-update-bench-XXXXXX";
        const char* folder_name = ::mkdtemp(pattern);
        if (folder_name == nullptr) {
            vorlamen::bench::fail("a scratch folder", "mkdtemp failed");
        }
        const fs::path folder(folder_name);
        const fs::path file = folder / "Vorlamen_1.4.0_x64.tar";
        Fixture fixture;
        fixture.package.resize(package_bytes);
        randombytes_buf(fixture.package.data(), fixture.package.size());
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before minisign opens it; a named stream could still hold buffered bytes
        // then.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(fixture.package.data()),
                   static_cast<std::streamsize>(fixture.package.size()));
        const std::string key = (folder / "key").string();
        const std::string sign = "/usr/bin/minisign -S -s " + key + " -m " + file.string() +
                                 " -t 'timestamp:1\tfile:Vorlamen_1.4.0_x64.tar\thashed'";
        // Run in this order, since both signing commands need the key pair the first one makes.
        // `-W` makes a key without a password, so nothing waits for a prompt, and `-l` asks for
        // the legacy signature over the package itself.
        const std::string commands[] = {
            "/usr/bin/minisign -G -W -f -p " + key + ".pub -s " + key + " > /dev/null",
            sign + " -x " + (folder / "prehashed").string() + " > /dev/null",
            sign + " -l -x " + (folder / "legacy").string() + " > /dev/null",
        };
        for (const std::string& command : commands) {
            if (std::system(command.c_str()) != 0) {
                vorlamen::bench::fail("signing with minisign", command);
            }
        }
        const std::string key_text = read_text(key + ".pub");
        const std::string prehashed = read_text(folder / "prehashed");
        const std::string legacy = read_text(folder / "legacy");
        // Everything needed later is in memory by now, so the scratch folder goes, the secret key
        // with it, before any timing starts.
        fs::remove_all(folder);
        fixture.public_key = base64_of(key_text);
        fixture.prehashed = base64_of(prehashed);
        fixture.legacy = base64_of(legacy);
        auto parsed_key = read_minisign_key(key_text);
        auto parsed_prehashed = read_minisign_signature(prehashed);
        auto parsed_legacy = read_minisign_signature(legacy);
        if (!parsed_key || !parsed_prehashed || !parsed_legacy) {
            vorlamen::bench::fail("reading minisign's files", "malformed");
        }
        fixture.key = *parsed_key;
        fixture.prehashed_parsed = *parsed_prehashed;
        fixture.legacy_parsed = *parsed_legacy;
        return fixture;
    }();
    return made;
}

// The bare libsodium calls a verification needs, on already parsed files.
bool bare_verify(const Fixture& fixture, const MinisignSignature& signature) {
    const MinisignKey& key = fixture.key;
    // `crypto_sign_verify_detached` returns 0 or -1, so OR-ing keeps any failure. The second check
    // runs even after a failed first one.
    int failed = 0;
    if (signature.prehashed) {
        // The signature covers this 64-byte unkeyed hash, so the package is read once, here, and
        // Ed25519 then handles only 64 bytes. In the legacy branch the verification itself runs
        // over all 32 MiB.
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash(digest.data(), digest.size(), fixture.package.data(),
                           fixture.package.size(), nullptr, 0);
        failed |= crypto_sign_verify_detached(signature.signature.data(), digest.data(),
                                              digest.size(), key.public_key.data());
    } else {
        failed |= crypto_sign_verify_detached(signature.signature.data(), fixture.package.data(),
                                              fixture.package.size(), key.public_key.data());
    }
    // The global signature covers the signature bytes followed by the trusted comment, in that
    // order and with nothing between them; any other layout fails to verify.
    std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    failed |= crypto_sign_verify_detached(signature.global_signature.data(), global.data(),
                                          global.size(), key.public_key.data());
    return failed == 0;
}

void verify(benchmark::State& state, bool legacy) {
    // Returns 1 when the library is already initialised, as it is for the second benchmark, so
    // only a negative result is an error.
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    // The first call does the slow key making and signing, so it stays outside the loop and both
    // timed sections.
    const Fixture& made = fixture();
    const std::string& signature = legacy ? made.legacy : made.prehashed;
    const MinisignSignature& parsed = legacy ? made.legacy_parsed : made.prehashed_parsed;
    PairedTiming timing;
    for (auto _ : state) {
        // The results leave the lambdas so that they can be tested after both sides have been
        // timed, with no error handling inside either figure.
        bool checked = false;
        timing.measured([&] {
            checked = check_package(made.public_key, signature, "1.4.0", made.package).has_value();
        });
        bool bare = false;
        timing.baseline([&] { bare = bare_verify(made, parsed); });
        // A refusal can return before the package is hashed and would make the ratio look better
        // than it is, so either failure ends the run before `timing.next` and the report. If both
        // sides fail, the message names `check_package`.
        if (!checked || !bare) {
            state.SkipWithError(checked ? "libsodium's verification failed"
                                        : "check_package refused the package");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "check_package", "libsodium");
    // Widened to 64 bits before multiplying: 100 iterations already make 3,355,443,200 bytes, more
    // than a 32-bit int holds.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(package_bytes));
}

void VerifyPrehashed(benchmark::State& state) {
    verify(state, false);
}
BENCHMARK(VerifyPrehashed)->UseManualTime()->Unit(benchmark::kMillisecond);

void VerifyLegacy(benchmark::State& state) {
    verify(state, true);
}
BENCHMARK(VerifyLegacy)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
