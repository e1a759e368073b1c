#include "framework/action.h"

#include <nlohmann/json.hpp>

namespace vorlamen::framework {

ActionRegistry::ActionRegistry(std::span<const ActionRecord> records) {
    names_.reserve(records.size());
    for (const auto& record : records) {
        names_.push_back(record.name);
        builders_.emplace(record.name, record.build);
    }
}

std::expected<ActionBox, ActionBuildError> ActionRegistry::build(
    std::string_view name, const nlohmann::json& value) const {
    const auto found = builders_.find(name);
    if (found == builders_.end()) {
        return std::unexpected(ActionBuildError{ActionBuildError::Kind::UnknownName,
                                                "no action is named " + std::string(name)});
    }
    auto built = found->second(value);
    if (!built) {
        return std::unexpected(
            ActionBuildError{ActionBuildError::Kind::Refused, std::move(built.error())});
    }
    return std::move(*built);
}

}  // namespace vorlamen::framework
