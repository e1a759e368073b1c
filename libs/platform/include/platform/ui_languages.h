#pragma once

#include <string>
#include <vector>

namespace vorlamen::platform {

// The user's preferred UI languages, most preferred first, as language tags ("pt-BR", "en"):
// $LANGUAGE's colon-separated list unless the messages locale is "C" or "POSIX" (or unset), else
// the messages locale itself, the first set of $LC_ALL, $LC_MESSAGES and $LANG. Each name loses
// its ".codeset" and "@modifier" and has "_" turned into "-"; "C", "POSIX" and empty names are
// left out. Empty when the environment names no language.
[[nodiscard]] std::vector<std::string> preferred_ui_languages();

}  // namespace vorlamen::platform
