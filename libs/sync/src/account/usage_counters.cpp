/*
 * Converts between counters and a JSON object whose keys are UUID texts and whose values are
 * integer arrays. The reader lets a SAX handler fill the counters directly while a small state
 * machine tracks the position in the document, and a callback that returns false ends the parse.
 * The writer builds the same shape as text and hands it to the platform layer to replace the file,
 * after making sure that its directory exists.
 */
#include "sync/account/usage_counters.h"

#include <limits>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "sync/client/api_client.h"
#include "vault/base/item_id.h"

namespace vorlamen::sync {
namespace {

// Accepts exactly {"<uuid>": [int, …], …}; every other event stops the parse.
class UsageSax final : public nlohmann::json_sax<nlohmann::json> {
  public:
    explicit UsageSax(UsageCounters& out) : out_(out) {}

    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t value) override { return push(value); }
    bool number_unsigned(number_unsigned_t value) override {
        // The parser reports integers without a minus sign here. 9223372036854775807 still fits
        // and is stored; 9223372036854775808 stops the parse instead of becoming negative in the
        // cast.
        if (value > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
            return false;
        }
        return push(static_cast<std::int64_t>(value));
    }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool string(string_t&) override { return false; }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override {
        if (state_ != State::Start) {
            return false;
        }
        state_ = State::Keys;
        return true;
    }
    bool key(string_t& text) override {
        if (state_ != State::Keys) {
            return false;
        }
        auto id = read_uuid_value(nlohmann::ordered_json(text));
        // Duplicates are judged by the parsed id, not by the key's text. A second entry for an id
        // stops the parse instead of adding to the first.
        if (!id || !out_.try_emplace(*id).second) {
            return false;
        }
        // Points into the map, so it must be set again for each key; nothing is inserted between
        // here and the end of that key's array.
        current_ = &out_[*id];
        state_ = State::Value;
        return true;
    }
    bool end_object() override {
        if (state_ != State::Keys) {
            return false;
        }
        state_ = State::Done;
        return true;
    }
    bool start_array(std::size_t) override {
        if (state_ != State::Value) {
            return false;
        }
        state_ = State::Numbers;
        return true;
    }
    bool end_array() override {
        if (state_ != State::Numbers) {
            return false;
        }
        state_ = State::Keys;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    bool done() const noexcept { return state_ == State::Done; }

  private:
    // One id with the array [3] runs through Start, Keys, Value, Numbers, Keys, Done. The object
    // may close only in Keys, so an empty object is accepted and gives no counters.
    enum class State { Start, Keys, Value, Numbers, Done };
    bool push(std::int64_t value) {
        if (state_ != State::Numbers) {
            return false;
        }
        current_->push_back(value);
        return true;
    }

    UsageCounters& out_;
    std::vector<std::int64_t>* current_ = nullptr;
    State state_ = State::Start;
};

}  // namespace

std::optional<UsageCounters> read_usage_counters(std::string_view text) {
    UsageCounters counters;
    UsageSax sax(counters);
    // Strict parsing also fails when anything but whitespace follows the closing brace.
    const bool read = nlohmann::json::sax_parse(text, &sax, nlohmann::json::input_format_t::json,
                                                /*strict=*/true, /*ignore_comments=*/false);
    // A failed parse may leave some entries in the counters; they are dropped here, so a caller
    // gets the whole document or nothing.
    if (!read || !sax.done()) {
        return std::nullopt;
    }
    return counters;
}

std::string usage_file_text(const UsageCounters& counters) {
    // Starting from an object rather than a null value makes empty counters come out as {}, which
    // the reader accepts.
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [id, times] : counters) {
        object[vault::ItemId(id).to_string()] = times;
    }
    return object.dump();
}

std::expected<void, std::error_code> write_usage_file(const std::filesystem::path& path,
                                                      const UsageCounters& counters) {
    std::error_code error;
    // A bare file name has an empty parent path, and there is no directory to create for it.
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) {
            return std::unexpected(error);
        }
    }
    return platform::write_file_replacing(path, usage_file_text(counters));
}

}  // namespace vorlamen::sync
