#include "vault/item.h"

#include <gtest/gtest.h>
