#include "platform/named_thread.h"

#include <pthread.h>

#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace vorlamen::platform {

std::expected<std::thread, std::error_code> start_joinable_named_thread(
    std::string name, std::move_only_function<void()> body) noexcept {
    if (name.size() > max_thread_name_bytes || name.find('\0') != std::string::npos) {
        return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    }
    try {
        std::thread thread([name, body = std::move(body)]() mutable {
            // Fails only for a name over the limit, which was refused above.
            (void)::pthread_setname_np(::pthread_self(), name.c_str());
            body();
        });
        // Named from here too, so that the name is in place once this returns, whether or not
        // the thread has been scheduled yet.
        (void)::pthread_setname_np(thread.native_handle(), name.c_str());
        return thread;
    } catch (const std::system_error& error) {
        return std::unexpected(error.code());
    } catch (const std::bad_alloc&) {
        return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
    }
}

std::expected<void, std::error_code> start_named_thread(
    std::string name, std::move_only_function<void()> body) noexcept {
    auto thread = start_joinable_named_thread(std::move(name), std::move(body));
    if (!thread) {
        return std::unexpected(thread.error());
    }
    thread->detach();
    return {};
}

}  // namespace vorlamen::platform
