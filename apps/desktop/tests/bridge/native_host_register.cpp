// `register_native_host` from the command line, for the browser walk:
//   native_host_register HOST CONFIG_FOLDER EXTENSION_ID
// Status 0 when registered; otherwise the error's text on standard error and status 1.

#include <cstdio>

#include "bridge/native_host_registration.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: native_host_register HOST CONFIG_FOLDER EXTENSION_ID\n", stderr);
        return 2;
    }
    const auto registered = vorlamen::desktop_bridge::register_native_host({
        .host = std::filesystem::path(argv[1]),
        .config_folder = argv[2],
        .extension_ids = {argv[3]},
    });
    if (!registered) {
        std::fprintf(stderr, "%s\n", registered.error().text.c_str());
        return 1;
    }
    return 0;
}
