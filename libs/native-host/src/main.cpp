// vorlamen-native-host: what a browser starts for the extension. Its arguments and environment,
// beyond the folders, are never read.

#include <unistd.h>

#include "native_host/host.h"
#include "platform/executable_path.h"
#include "platform/folders.h"

int main() {
    namespace native_host = vorlamen::native_host;
    namespace platform = vorlamen::platform;
    const native_host::HostSystem system{
        .processes = &platform::system_processes(),
        .self = ::getpid(),
        .local_folder = platform::local_folder(),
        .launch = [] { return native_host::launch_app(platform::executable_path()); },
    };
    return native_host::run_host(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, system);
}
