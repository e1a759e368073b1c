#pragma once

// The translated name of a share level, as menus and chips show it.

#include <string>

#include "vault/crypto/permissions.h"

namespace vorlamen::command {

// "Can view", "Can edit" or "Manages".
[[nodiscard]] std::string share_level_name(vault::ItemPermission level);

}  // namespace vorlamen::command
