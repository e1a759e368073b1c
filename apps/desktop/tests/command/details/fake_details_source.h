/*
 * Builds rows and a three-row login model, and serves them through callbacks that read a
 * FakeVault's public fields at the time of each call. A test changes those fields between calls to
 * stage a lock, a missing item, a later time or a code about to run out, then compares the
 * counters.
 */
#pragma once

// A details source over one item held as a model and its field values, with every read counted.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "command/details/details.h"

namespace vorlamen::command::details::testing {

using vault::SecretString;
using F = DetailField;

inline FieldRow make_row(F field, std::string_view text, bool concealed = false,
                         bool copyable = true, std::size_t index = 0) {
    FieldRow row;
    row.field = field;
    row.index = index;
    row.text = SecretString(text);
    row.label = SecretString(detail_field_key(field));
    row.concealed = concealed;
    row.copyable = copyable;
    return row;
}

struct FakeVault {
    bool locked = false;
    bool gone = false;
    DetailsModel model;
    std::map<std::uint64_t, std::string> values;  // by field code, index 0
    bool has_code = false;
    int model_builds = 0;
    int field_reads = 0;
    int code_reads = 0;
    std::int64_t now_ns = 0;
    std::uint32_t seconds_left = 7;

    // The callbacks hold this, so the vault must outlive the source and stay at its address. Those
    // that count do so before they look at locked or gone, so failed reads count too.
    DetailsSource source() {
        DetailsSource s;
        s.build_model = [this](const vault::ItemId&, const std::optional<HeldFor>&)
            -> std::expected<DetailsModel, std::pair<ReadFailure, std::string>> {
            ++model_builds;
            if (locked) {
                return std::unexpected(std::pair{ReadFailure::Locked, std::string()});
            }
            if (gone) {
                return std::unexpected(std::pair{ReadFailure::Failed, std::string("not found")});
            }
            return model;
        };
        s.read_field = [this](const vault::ItemId&,
                              const FieldRef& ref) -> std::optional<FieldValue> {
            ++field_reads;
            // Looks up by field alone: the index in ref plays no part, so the list entries of one
            // field share one value.
            const auto found = values.find(static_cast<std::uint64_t>(ref.field));
            if (locked || found == values.end()) {
                return std::nullopt;
            }
            return FieldValue{SecretString(found->second), true};
        };
        s.share_summary = [](const vault::ItemId&) { return ShareSummary{}; };
        s.read_code = [this](const vault::ItemId&) -> std::optional<CurrentCode> {
            ++code_reads;
            if (!has_code || locked) {
                return std::nullopt;
            }
            // seconds_left is handed out as it stands and does not shrink as now_ns grows;
            // counting down is up to the reader.
            return CurrentCode{SecretString("287082"), seconds_left, 30};
        };
        s.now_ns = [this] { return now_ns; };
        return s;
    }
};

// Has no one-time code row, so tests that need one insert it.
inline DetailsModel login_model() {
    DetailsModel model;
    model.rows = {make_row(F::Password, "••••••••", true), make_row(F::Url, "a.example"),
                  make_row(F::Notes, "notes")};
    model.default_row = 0;
    model.access = 2;
    model.account_role = 2;
    model.move_rule = 0;
    model.tags = {SecretString(" Work Tag ")};
    return model;
}

}  // namespace vorlamen::command::details::testing
