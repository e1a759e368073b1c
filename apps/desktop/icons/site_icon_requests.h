#pragma once

#include <functional>
#include <string>

namespace vorlamen::command::form {

// The item form's way to the site-icon fetcher: an optional global, absent when no fetcher runs.
// `request` looks the site up once in this run (its icon lands in the vault's icon cache, where
// the form's next lookup finds it); `forget` lets the next scan look the site up again.
struct SiteIconRequests {
    std::function<void(const std::string& site)> request;
    std::function<void(const std::string& site)> forget;
};

}  // namespace vorlamen::command::form
