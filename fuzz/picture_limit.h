#pragma once

// Included once by the target of a picture reader: the target starts under the program's one
// allocation limit for Qt's picture readers, as the program does, rather than Qt's default.

#include "framework/picture_bound.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorlamen::framework::set_picture_allocation_limit();
    return 0;
}
