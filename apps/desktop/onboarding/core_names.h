#pragma once

// The Qt-free onboarding types this library builds on.

#include "account/keepers/account_code_items.h"
#include "account/keepers/keeper_invite.h"
#include "base/hot_key/shortcut_texts.h"
#include "onboarding/core/browsers.h"
#include "onboarding/core/steps.h"

namespace vorlamen::onboarding {

// Which spare key a keeper step passes on: the code kinds of the account's items.
using SpareKeyKind = account::keepers::CodeKind;

}  // namespace vorlamen::onboarding
