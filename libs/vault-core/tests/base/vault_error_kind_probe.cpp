// Compiled alone with KIND naming an error kind: it compiles only when that kind needs no payload.
#include "vault/base/vault_error.h"

const vorlamen::vault::VaultError probe = vorlamen::vault::VaultErrorKind::KIND;
