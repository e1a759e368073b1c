// The bridge's sealed round trip and its pairing agreement, each beside the bare OpenSSL calls
// they are built on, in one run: the framing, JSON, base64 and counters around AES-256-GCM must
// stay small next to the cipher and the socket, and the checks and HKDF of the pairing next to
// the P-256 agreement.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bridge/connection_state.h"
#include "bridge/frame.h"
#include "bridge/pairing_crypto.h"
#include "platform/local_socket.h"
#include "sync/testing/memory_sealer.h"

namespace {

namespace bridge = vorlamen::bridge;
namespace platform = vorlamen::platform;
namespace vault = vorlamen::vault;
using vorlamen::bench::must;

// Both ends stay in this process and are used from one thread, so each message has to fit in the
// socket buffer: a write that blocked would wait for a read that comes only after it.
std::pair<platform::LocalConnection, platform::LocalConnection> socket_pair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        std::abort();
    }
    return {platform::LocalConnection(platform::UniqueFd(fds[0])),
            platform::LocalConnection(platform::UniqueFd(fds[1]))};
}

// A request of 200 bytes, as an extension's status call with its padding.
const std::string request = [] {
    std::string text = R"({"id":7,"method":"search","query":")";
    // The opening text is 35 bytes and the closing quote and brace take 2, so 163 letters are
    // added to reach 200. A longer opening must stay under 198 bytes, or the unsigned subtraction
    // wraps.
    text.append(200 - text.size() - 2, 'q');
    return text + "\"}";
}();

// Built on the first call and kept for the rest of the process, so only one turn pays for it. It
// holds no pairings, as the benchmark writes its session by hand instead of pairing first.
bridge::PairingStore& empty_store() {
    static const auto store = std::make_shared<bridge::PairingStore>(
        "/nonexistent/extensions.json", std::vector<bridge::StoredPairing>{},
        std::make_shared<bridge::PairingKeyProtector>(
            std::make_shared<vorlamen::sync::testing::MemorySealer>()));
    return *store;
}

// One turn is a request from client to app and its echo back. Each direction has its own key, and
// the two ends mirror each other: what the client seals with, the app opens with. Both sides of a
// direction start at 0 and carry their state from turn to turn, so a message sealed but not opened
// would put them out of step.
void SealedRoundTrip(benchmark::State& state) {
    auto [client, app] = socket_pair();
    const vault::SecretBytes key_in(vault::Bytes(32, 1));
    const vault::SecretBytes key_out(vault::Bytes(32, 2));
    bridge::DirectionKey client_out{key_in, 0};
    bridge::DirectionKey client_in{key_out, 0};
    bridge::ConnectionState session;
    session.value =
        bridge::ConnectionState::Session{"id", {{key_in, 0}, {key_out, 0}}, true, false};
    for (auto _ : state) {
        // The extension seals and frames its request.
        const std::string body =
            R"({"type":"sealed","data":")" +
            must(bridge::seal_frame(client_out, vault::as_bytes(request)), "seal") + "\"}";
        vorlamen::bench::check(bridge::write_frame(client, vault::as_bytes(body)), "write");
        // The connection's frame path: read, step (open), echo, seal and send.
        auto frame = must(bridge::read_frame(app), "read");
        // The session is moved into the step and comes back in its result. It has to be stored
        // again before the reply is sealed, since the moved-from object no longer holds the
        // session's keys.
        bridge::StepResult step = bridge::step_connection(std::move(session), frame.value(),
                                                          empty_store(), platform::system_random());
        session = std::move(step.state);
        auto* asked = std::get_if<bridge::OutcomeRequest>(&step.outcome);
        if (asked == nullptr) {
            state.SkipWithError("the request did not open");
            break;
        }
        const vault::SecretBytes reply = asked->plain;
        if (!bridge::seal_and_send(session, app, reply)) {
            state.SkipWithError("the reply was not sealed");
            break;
        }
        // The extension opens the answer.
        auto answer = must(bridge::read_frame(client), "read the answer");
        const std::string text(answer.value().begin(), answer.value().end());
        // Cuts the data out by position instead of parsing: the envelope before it is 25 bytes, as
        // in the request's body above, and the closing quote and brace are 2. An answer of 127
        // bytes thus yields 100. If the reply's envelope changes, both numbers must follow.
        const std::string data = text.substr(25, text.size() - 27);
        auto plain = bridge::open_frame(client_in, data);
        if (!plain) {
            state.SkipWithError("the answer did not open");
            break;
        }
        benchmark::DoNotOptimize(plain->data());
    }
}
BENCHMARK(SealedRoundTrip);

// Returns the ciphertext with the 16-byte tag behind it, so 200 bytes become 216. The iv must be
// 12 bytes, GCM's default length, as none is set here.
std::vector<std::uint8_t> bare_seal(const std::uint8_t* key, const std::uint8_t* iv,
                                    const std::string& plain) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::vector<std::uint8_t> out(plain.size() + 16);
    int n = 0;
    int m = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, iv);
    // A null output marks these 24 bytes as authenticated data, not plaintext. bare_open has to
    // pass the same ones or the tag will not match.
    EVP_EncryptUpdate(ctx, nullptr, &n,
                      reinterpret_cast<const std::uint8_t*>("vorlamen/bridge/frame/v1"), 24);
    EVP_EncryptUpdate(ctx, out.data(), &n, reinterpret_cast<const std::uint8_t*>(plain.data()),
                      static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx, out.data() + n, &m);
    // The tag exists only once the final call has run, so it is fetched after it.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.data() + plain.size());
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

// Takes the layout bare_seal returns and needs at least the 16 tag bytes. The plaintext is written
// before the tag is checked, so `plain` counts only when the result is true.
bool bare_open(const std::uint8_t* key, const std::uint8_t* iv, std::vector<std::uint8_t>& sealed,
               std::vector<std::uint8_t>& plain) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const int size = static_cast<int>(sealed.size() - 16);
    plain.resize(static_cast<std::size_t>(size));
    int n = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, iv);
    EVP_DecryptUpdate(ctx, nullptr, &n,
                      reinterpret_cast<const std::uint8_t*>("vorlamen/bridge/frame/v1"), 24);
    EVP_DecryptUpdate(ctx, plain.data(), &n, sealed.data(), size);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, sealed.data() + size);
    const bool ok = EVP_DecryptFinal_ex(ctx, plain.data() + n, &n) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}

// Two messages a turn stand beside the request and reply of SealedRoundTrip. Both go from client
// to app under one key and iv, which leaves out the session and its counters but keeps two seals,
// two openings and two trips through the socket.
void BareGcmAndSocketRoundTrip(benchmark::State& state) {
    auto [client, app] = socket_pair();
    const std::array<std::uint8_t, 32> key{1};
    const std::array<std::uint8_t, 12> iv{};
    std::vector<std::uint8_t> plain;
    std::vector<std::uint8_t> received;
    for (auto _ : state) {
        for (int direction = 0; direction < 2; ++direction) {
            std::vector<std::uint8_t> sealed = bare_seal(key.data(), iv.data(), request);
            // A plain 4-byte length in the machine's own byte order, enough because the reader is
            // the same process.
            const std::uint32_t size = static_cast<std::uint32_t>(sealed.size());
            (void)::write(client.fd(), &size, 4);
            (void)::write(client.fd(), sealed.data(), sealed.size());
            std::uint32_t got = 0;
            (void)::read(app.fd(), &got, 4);
            received.resize(got);
            (void)::read(app.fd(), received.data(), got);
            if (!bare_open(key.data(), iv.data(), received, plain)) {
                state.SkipWithError("bare open");
                return;
            }
            benchmark::DoNotOptimize(plain.data());
        }
    }
}
BENCHMARK(BareGcmAndSocketRoundTrip);

// The extension's key, fixed, as received in its reveal.
struct Agreement {
    bridge::BridgeSecret app = must(bridge::generate_bridge_secret(), "secret");
    bridge::BridgeSecret extension = must(bridge::generate_bridge_secret(), "secret");
    // Members are initialised in the order they are declared, so this one has to stay below
    // `extension`.
    bridge::PublicKey extension_public = bridge::bridge_public_key(extension);
    vault::Bytes extension_nonce = vault::Bytes(32, 3);
    vault::Bytes app_nonce = vault::Bytes(32, 4);
};

void PairingAgreement(benchmark::State& state) {
    Agreement keys;
    for (auto _ : state) {
        auto shared = bridge::bridge_key_agreement(keys.app, keys.extension_public);
        if (!shared) {
            state.SkipWithError("agreement");
            break;
        }
        // Derived inside the loop, so its cost is part of the measured time. Below, the
        // extension's key and nonce each come before the app's; the pairs share a type, so a swap
        // would compile and this benchmark would not notice.
        const bridge::PublicKey app_public = bridge::bridge_public_key(keys.app);
        bridge::PairingSecrets secrets = bridge::derive_pairing(
            *shared, keys.extension_public, app_public, keys.extension_nonce, keys.app_nonce);
        benchmark::DoNotOptimize(secrets.key.data());
    }
}
BENCHMARK(PairingAgreement);

// The reference for PairingAgreement: one P-256 derivation and one HKDF a turn. The peer key, the
// fetched KDF, the salt and the info are prepared outside the loop, so their cost is not counted.
void BareDeriveAndHkdf(benchmark::State& state) {
    Agreement keys;
    EVP_PKEY* peer = nullptr;
    {
        // The peer as a key of its own, built once outside the loop.
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
        char group[] = "prime256v1";
        // The parameters point at these buffers without copying them, so the buffers must live
        // until the key is built. A length of 0 makes OpenSSL measure the string itself.
        OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
            OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, keys.extension_public.data(),
                                              keys.extension_public.size()),
            OSSL_PARAM_construct_end()};
        EVP_PKEY_fromdata_init(ctx);
        EVP_PKEY_fromdata(ctx, &peer, EVP_PKEY_PUBLIC_KEY, params);
        EVP_PKEY_CTX_free(ctx);
    }
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    const vault::Bytes salt = vault::concat_bytes(keys.extension_nonce, keys.app_nonce);
    // Filler of 156 bytes: HKDF's work depends on the length of the info, not on its contents.
    const vault::Bytes info(26 + 65 + 65, 5);
    for (auto _ : state) {
        std::array<std::uint8_t, 32> shared{};
        // Holds the buffer's capacity going in and the length of the secret coming out.
        std::size_t size = shared.size();
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, keys.app.key(), nullptr);
        EVP_PKEY_derive_init(ctx);
        // Setting the peer also checks its public key, so that check is timed in each turn.
        EVP_PKEY_derive_set_peer(ctx, peer);
        EVP_PKEY_derive(ctx, shared.data(), &size);
        EVP_PKEY_CTX_free(ctx);
        EVP_KDF_CTX* kctx = EVP_KDF_CTX_new(kdf);
        char digest[] = "SHA256";
        OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, shared.data(), shared.size()),
            OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT,
                                              const_cast<std::uint8_t*>(salt.data()), salt.size()),
            OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO,
                                              const_cast<std::uint8_t*>(info.data()), info.size()),
            OSSL_PARAM_construct_end()};
        // SHA-256 gives 32 bytes a block, so 36 bytes make HKDF expand twice; 32 or fewer would
        // take one block and less time.
        std::array<std::uint8_t, 36> okm{};
        EVP_KDF_derive(kctx, okm.data(), okm.size(), params);
        EVP_KDF_CTX_free(kctx);
        benchmark::DoNotOptimize(okm.data());
    }
    EVP_KDF_free(kdf);
    EVP_PKEY_free(peer);
}
BENCHMARK(BareDeriveAndHkdf);

}  // namespace
