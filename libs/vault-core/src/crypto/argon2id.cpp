/*
 * Runs Argon2id through libargon2's context interface, after checking the costs and the input
 * lengths. The hash is written straight into the SecretBytes that is returned, and bad parameters,
 * overlong inputs and a failed run all come back as InvalidKdfParams.
 */
#include "argon2id.h"

#include <argon2.h>

#include <cstdint>

namespace vorlamen::vault::crypto {

std::expected<SecretBytes, VaultError> argon2id(ByteView password, const KdfParams& params,
                                                ByteView secret, ByteView associated_data) {
    // Comes first, so that refused costs never lead to an allocation or a computation.
    if (auto checked = check_kdf_params(params); !checked) {
        return std::unexpected(checked.error());
    }
    // These limits also keep the casts to 32-bit lengths below from cutting a size short.
    if (password.size() > ARGON2_MAX_PWD_LENGTH || secret.size() > ARGON2_MAX_SECRET ||
        associated_data.size() > ARGON2_MAX_AD_LENGTH) {
        return std::unexpected(VaultError(VaultErrorKind::InvalidKdfParams));
    }
    SecretBytes hash(password_hash_bytes);
    // libargon2 takes non-const pointers but writes to none of these without the clearing flags.
    argon2_context context{};
    context.out = hash.data();
    context.outlen = static_cast<std::uint32_t>(hash.size());
    context.pwd = const_cast<std::uint8_t*>(password.data());
    context.pwdlen = static_cast<std::uint32_t>(password.size());
    context.salt = const_cast<std::uint8_t*>(params.salt.data());
    context.saltlen = static_cast<std::uint32_t>(params.salt.size());
    context.secret = const_cast<std::uint8_t*>(secret.data());
    context.secretlen = static_cast<std::uint32_t>(secret.size());
    context.ad = const_cast<std::uint8_t*>(associated_data.data());
    context.adlen = static_cast<std::uint32_t>(associated_data.size());
    context.t_cost = params.iterations;
    context.m_cost = params.memory_kib;
    // The lane count is part of the computation and changes the hash; the thread count only sets
    // how many lanes may run at once.
    context.lanes = params.parallelism;
    context.threads = params.parallelism;
    context.version = ARGON2_VERSION_13;
    context.allocate_cbk = nullptr;  // libargon2's own allocation, wiped before it is freed
    context.free_cbk = nullptr;
    context.flags = ARGON2_DEFAULT_FLAGS;
    if (argon2_ctx(&context, Argon2_id) != ARGON2_OK) {
        return std::unexpected(VaultError(VaultErrorKind::InvalidKdfParams));
    }
    return hash;
}

}  // namespace vorlamen::vault::crypto
