/*
 * Gives a test both ends of one in-process stream connection, so code that takes a LocalConnection
 * can run without a listener; a failure to create the sockets goes to platform::fatal.
 */
#pragma once

#include <sys/socket.h>

#include <utility>

#include "platform/local_socket.h"
#include "platform/log.h"

namespace vorlamen::bridge::testing {

// Two connected AF_UNIX stream sockets.
inline std::pair<platform::LocalConnection, platform::LocalConnection> socket_pair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        platform::fatal("socketpair", "failed");
    }
    return {platform::LocalConnection(platform::UniqueFd(fds[0])),
            platform::LocalConnection(platform::UniqueFd(fds[1]))};
}

}  // namespace vorlamen::bridge::testing
