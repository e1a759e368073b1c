/*
 * Reports the running kernel's release from uname, or an empty string on failure.
 */
#include "platform/os_info.h"

#include <sys/utsname.h>

namespace vorlamen::platform {

std::string os_version_text() {
    struct utsname names {};
    if (::uname(&names) != 0) {
        return {};
    }
    return names.release;
}

}  // namespace vorlamen::platform
