#pragma once

// The account-layer context of the calls a test makes as one of its devices.

#include "sync/spaces/space_calls.h"
#include "sync/testing/local_device.h"

namespace vorlamen::sync::testing {

// The account-layer context of calls made as `device`, with no sync hooks.
inline SpaceCallContext on(LocalDevice& device) {
    return {device.service(), device.vault, nullptr};
}

}  // namespace vorlamen::sync::testing
