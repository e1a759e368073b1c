#pragma once

// A keep sheet's view that records what the confirmations do to it: the typed password handed
// over once, focus requests, renders and each outcome as "ok: <text>" or "error: <text>".

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session/backup/keep_sheet.h"

namespace vorlamen::backup::testing {

class FakeKeepSheet final : public KeepSheetPort {
  public:
    KeepSheet& sheet() override { return sheet_; }
    vault::SecretString take_password() override {
        return vault::SecretString(std::exchange(typed, std::string()));
    }
    void focus_password() override { ++focused; }
    void render() override { ++renders; }
    void show_outcome(std::optional<std::string> success, std::optional<std::string> error,
                      bool left) override {
        outcomes.push_back(error ? "error: " + *error : "ok: " + success.value_or(""));
        last_left = left;
    }

    KeepSheet sheet_;
    std::string typed;
    int focused = 0;
    int renders = 0;
    bool last_left = false;
    std::vector<std::string> outcomes;
};

}  // namespace vorlamen::backup::testing
