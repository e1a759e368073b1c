#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/app_context.h"

namespace vorlamen {

// "--takes-over", then "--start-hidden" when asked.
[[nodiscard]] std::vector<std::string> restart_arguments(bool start_hidden);

// Starts `program` (the program's own path; none when unknown) detached with
// `restart_arguments` and quits the application; does nothing when `Updates` has no program
// folder. A missing path or a failed start logs "vorlamen: could not restart into the update: "
// + the error, and the program runs on. The started process's id, when one started. Main thread.
std::optional<pid_t> restart_into(framework::AppContext& context,
                                  const std::optional<std::filesystem::path>& program,
                                  bool start_hidden);

// `restart_into` the running program's own executable.
void restart_into_update(framework::AppContext& context, bool start_hidden);

}  // namespace vorlamen
