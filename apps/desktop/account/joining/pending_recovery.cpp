#include "account/joining/pending_recovery.h"

#include <array>
#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/log.h"
#include "vault/base/calendar.h"
#include "vault/draft/draft_dates.h"
#include "vault/item_reader/json_events.h"

namespace vorlamen::account::joining {
namespace {

constexpr std::int64_t ms_per_day = 86'400'000;

enum class Field : std::uint8_t { Email, StartedAt, AvailableAt, Unknown };

Field field_of(std::string_view key) {
    if (key == "email") {
        return Field::Email;
    }
    if (key == "startedAt") {
        return Field::StartedAt;
    }
    if (key == "availableAt") {
        return Field::AvailableAt;
    }
    return Field::Unknown;
}

// Collects the three strings of the object or array form, stopping at the first breach.
class RecoverySink final : public vault::JsonEventSink {
  public:
    bool on_json_event(vault::JsonEvent& event) override {
        using Type = vault::JsonEventType;
        if (form_ == Form::Start) {
            if (event.type == Type::StartObject) {
                form_ = Form::Object;
                return true;
            }
            if (event.type == Type::StartArray) {
                form_ = Form::Array;
                return true;
            }
            return false;
        }
        if (skipping_) {
            if (skip_.take(event.type)) {
                skipping_ = false;
            }
            return true;
        }
        if (form_ == Form::Array) {
            if (event.type == Type::EndArray) {
                complete_ = next_ == 3;
                return complete_;
            }
            if (next_ >= 3 || event.type != Type::String) {
                return false;
            }
            return take(static_cast<Field>(next_++), *event.text);
        }
        // Object form: a key, then its value.
        if (!pending_) {
            if (event.type == Type::EndObject) {
                complete_ = seen_ == std::array{true, true, true};
                return complete_;
            }
            // Only keys come here: the tokenizer pairs every key with a value.
            pending_ = field_of(*event.text);
            if (*pending_ != Field::Unknown && seen_[static_cast<std::size_t>(*pending_)]) {
                return false;
            }
            return true;
        }
        const Field field = *std::exchange(pending_, std::nullopt);
        if (field == Field::Unknown) {
            skipping_ = !skip_.take(event.type);
            return true;
        }
        if (event.type != Type::String) {
            return false;
        }
        seen_[static_cast<std::size_t>(field)] = true;
        return take(field, *event.text);
    }

    std::optional<StoredRecovery> result() && {
        if (!complete_) {
            return std::nullopt;
        }
        return std::move(record_);
    }

  private:
    enum class Form : std::uint8_t { Start, Object, Array };

    bool take(Field field, std::string& text) {
        if (field == Field::Email) {
            record_.email = std::move(text);
            return true;
        }
        const std::optional<std::int64_t> instant = vault::parse_timestamp(text);
        if (!instant || *instant < earliest_recovery_instant ||
            *instant > latest_recovery_instant) {
            return false;
        }
        (field == Field::StartedAt ? record_.started_at : record_.available_at) = *instant;
        return true;
    }

    Form form_ = Form::Start;
    std::optional<Field> pending_;
    bool skipping_ = false;
    vault::JsonSkip skip_;
    std::size_t next_ = 0;
    std::array<bool, 3> seen_{};
    bool complete_ = false;
    StoredRecovery record_;
};

}  // namespace

std::filesystem::path recovery_file_path(const std::filesystem::path& vault_path) {
    return vault_path.parent_path() / recovery_file_name;
}

std::optional<std::string> format_recovery_instant(std::int64_t unix_ms) {
    if (unix_ms < earliest_recovery_instant || unix_ms > latest_recovery_instant) {
        return std::nullopt;
    }
    std::int64_t days = unix_ms / ms_per_day;
    std::int64_t in_day = unix_ms % ms_per_day;
    if (in_day < 0) {
        in_day += ms_per_day;
        --days;
    }
    const vault::CivilDay date = vault::civil_from_days(days);
    const auto millis = static_cast<unsigned>(in_day % 1000);
    const auto seconds = static_cast<unsigned>(in_day / 1000);
    std::array<char, 32> out{};
    int written = std::snprintf(out.data(), out.size(), "%04u-%02u-%02uT%02u:%02u:%02u",
                                static_cast<unsigned>(date.year), date.month, date.day,
                                seconds / 3600, seconds / 60 % 60, seconds % 60);
    std::string text(out.data(), static_cast<std::size_t>(written));
    if (millis != 0) {
        written = std::snprintf(out.data(), out.size(), ".%03u", millis);
        text.append(out.data(), static_cast<std::size_t>(written));
    }
    text += 'Z';
    return text;
}

std::optional<std::string> recovery_file_text(const StoredRecovery& record) {
    auto started = format_recovery_instant(record.started_at);
    auto available = format_recovery_instant(record.available_at);
    if (!started || !available) {
        return std::nullopt;
    }
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["email"] = record.email;
    json["startedAt"] = std::move(*started);
    json["availableAt"] = std::move(*available);
    // Replacing keeps the writer free of exceptions; a typed e-mail is valid UTF-8 anyway.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<StoredRecovery> parse_recovery_file(std::string_view text) {
    RecoverySink sink;
    if (vault::read_json_events(text, sink).end != vault::JsonEnd::Complete) {
        return std::nullopt;
    }
    return std::move(sink).result();
}

std::expected<void, std::error_code> write_pending_recovery(const std::filesystem::path& vault_path,
                                                            const StoredRecovery& record) {
    const std::optional<std::string> text = recovery_file_text(record);
    if (!text) {
        const auto error = std::make_error_code(std::errc::invalid_argument);
        platform::log_failure("could not save the recovery", error.message());
        return std::unexpected(error);
    }
    auto written = platform::write_file_replacing(recovery_file_path(vault_path), *text);
    if (!written) {
        platform::log_failure("could not save the recovery", written.error().message());
    }
    return written;
}

std::optional<StoredRecovery> read_pending_recovery(const std::filesystem::path& vault_path) {
    // One byte past the bound tells a file that is too large from one that fits.
    std::string bytes(max_recovery_file_bytes + 1, '\0');
    const auto read = platform::read_file_start(
        recovery_file_path(vault_path),
        std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    if (!read || *read > max_recovery_file_bytes) {
        return std::nullopt;
    }
    bytes.resize(*read);
    return parse_recovery_file(bytes);
}

void forget_pending_recovery(const std::filesystem::path& vault_path) noexcept {
    std::error_code error;
    if (!std::filesystem::remove(recovery_file_path(vault_path), error) && error &&
        error != std::errc::no_such_file_or_directory) {
        platform::log_failure("could not forget the recovery", error.message());
    }
}

}  // namespace vorlamen::account::joining
