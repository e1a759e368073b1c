/*
 * Renders a SyncReport as one line of debug text, in a form like "SyncReport { pushed: 2, applied:
 * 0, ... }". The fields are appended in a fixed order to one growing string, whose last character
 * decides whether a comma is due.
 */
#include "sync/engine/sync_report.h"

#include <string_view>

#include "sync/client/api_client.h"
#include "sync/client/debug_text.h"

namespace vorlamen::sync {
namespace {

// The opening brace doubles as the first-field marker: while it is still the last character no
// comma is written, so "SyncReport {" becomes "SyncReport { pushed: 2" and then gains ", applied:
// 0". `out` must not be empty, because back() on an empty string is undefined.
void add(std::string& out, std::string_view name, std::string_view value) {
    if (out.back() != '{') {
        out += ',';
    }
    out += ' ';
    out += name;
    out += ": ";
    out += value;
}

std::string_view flag(bool value) {
    return value ? "true" : "false";
}

}  // namespace

std::string to_text(const SyncReport& report) {
    std::string out = "SyncReport {";
    add(out, "pushed", std::to_string(report.pushed));
    add(out, "applied", std::to_string(report.applied));
    add(out, "conflicts", std::to_string(report.conflicts));
    add(out, "failed", std::to_string(report.failed));
    add(out, "pending", std::to_string(report.pending));
    add(out, "locked", flag(report.locked));
    if (report.recovery) {
        add(out, "recovery",
            "PendingRecovery { id: " + uuid_text(report.recovery->id) +
                ", created_at: " + quoted_debug_text(report.recovery->created_at) +
                ", available_at: " + quoted_debug_text(report.recovery->available_at) + " }");
    } else {
        add(out, "recovery", "none");
    }
    if (report.backup) {
        // Only the sizes of the two lists are written, not their entries.
        add(out, "backup",
            "Backup { invitations: " + std::to_string(report.backup->invitations.size()) +
                ", keeping: " + std::to_string(report.backup->keeping.size()) + " }");
    } else {
        add(out, "backup", "none");
    }
    add(out, "circles_changed", flag(report.circles_changed));
    add(out, "devices_changed", flag(report.devices_changed));
    add(out, "account_changed", flag(report.account_changed));
    add(out, "people_changed", flag(report.people_changed));
    add(out, "invitations_changed", flag(report.invitations_changed));
    out += " }";
    return out;
}

}  // namespace vorlamen::sync
