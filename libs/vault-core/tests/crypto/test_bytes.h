#pragma once

// Secret bytes as plain bytes, so that a test can compare them with a known answer.

#include "vault/base/bytes.h"
#include "vault/base/secret.h"

namespace vorlamen::vault::testing {

inline Bytes to_bytes(const SecretBytes& secret) {
    return Bytes(secret.span().begin(), secret.span().end());
}

}  // namespace vorlamen::vault::testing
