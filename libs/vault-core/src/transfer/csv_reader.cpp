#include "csv_reader.h"

#include <csv.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <utility>

namespace vorlamen::vault::transfer_detail {
namespace {

// The bytes before the ones handed out: room for the holder's address, aligned as malloc aligns.
constexpr std::size_t header_bytes = alignof(std::max_align_t);

struct FieldBlock {
    SecretBytes bytes;
};

FieldBlock* holder_of(void* data) noexcept {
    FieldBlock* holder = nullptr;
    std::memcpy(&holder, static_cast<std::uint8_t*>(data) - header_bytes, sizeof holder);
    return holder;
}

// libcsv would otherwise drop spaces and tabs around unquoted fields.
int no_space(unsigned char) {
    return 0;
}

class Splitter {
  public:
    explicit Splitter(CsvRowHandler& handler) : handler_(handler) {
        csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI);
        csv_set_space_func(&parser_, no_space);
        csv_set_realloc_func(&parser_, csv_field_realloc);
        csv_set_free_func(&parser_, csv_field_free);
    }
    Splitter(const Splitter&) = delete;
    Splitter& operator=(const Splitter&) = delete;
    ~Splitter() { csv_free(&parser_); }

    CsvStatus run(std::string_view text) {
        for (std::size_t at = 0; at < text.size(); at += csv_feed_bytes) {
            const std::size_t length = std::min(csv_feed_bytes, text.size() - at);
            const std::size_t parsed =
                csv_parse(&parser_, text.data() + at, length, on_field, on_record, this);
            rethrow();
            if (stopped_) {
                return CsvStatus::Stopped;
            }
            if (parsed != length) {
                return CsvStatus::Malformed;
            }
        }
        // After a failed parse the last field would be flushed half-read: never reached then.
        const int finished = csv_fini(&parser_, on_field, on_record, this);
        rethrow();
        if (finished != 0) {
            return CsvStatus::Malformed;
        }
        return stopped_ ? CsvStatus::Stopped : CsvStatus::Complete;
    }

  private:
    static void on_field(void* data, std::size_t length, void* self) {
        static_cast<Splitter*>(self)->add_field(static_cast<const char*>(data), length);
    }
    static void on_record(int, void* self) { static_cast<Splitter*>(self)->end_record(); }

    void add_field(const char* data, std::size_t length) noexcept {
        if (stopped_) {
            return;
        }
        try {
            bounds_.push_back(row_bytes_.size());
            row_bytes_.append(std::string_view(data, length));
        } catch (...) {
            stop_with(std::current_exception());
        }
    }

    void end_record() noexcept {
        if (stopped_) {
            return;
        }
        try {
            bounds_.push_back(row_bytes_.size());
            fields_.clear();
            const std::string_view bytes = row_bytes_.view();
            for (std::size_t i = 0; i + 1 < bounds_.size(); ++i) {
                fields_.push_back(bytes.substr(bounds_[i], bounds_[i + 1] - bounds_[i]));
            }
            const bool go_on = handler_.on_row(CsvRow(fields_));
            // Only the bytes this record used are wiped, so a long record earlier costs nothing
            // for the short ones after it.
            row_bytes_.resize(0);
            bounds_.clear();
            fields_.clear();
            stopped_ = !go_on;
        } catch (...) {
            stop_with(std::current_exception());
        }
    }

    // No exception may unwind through libcsv's frames: it is kept and thrown once libcsv returns.
    void stop_with(std::exception_ptr error) noexcept {
        error_ = std::move(error);
        stopped_ = true;
    }
    void rethrow() {
        if (error_) {
            std::rethrow_exception(std::exchange(error_, nullptr));
        }
    }

    CsvRowHandler& handler_;
    csv_parser parser_{};
    SecretString row_bytes_;
    std::vector<std::size_t> bounds_;  // where each field of the record starts, then its end
    std::vector<std::string_view> fields_;
    bool stopped_ = false;
    std::exception_ptr error_;
};

}  // namespace

void* csv_field_realloc(void* block, std::size_t size) noexcept {
    try {
        if (block == nullptr) {
            auto holder = std::make_unique<FieldBlock>();
            holder->bytes.resize(header_bytes + size);
            FieldBlock* address = holder.get();
            std::memcpy(holder->bytes.data(), &address, sizeof address);
            return holder.release()->bytes.data() + header_bytes;
        }
        FieldBlock* holder = holder_of(block);
        const std::size_t held = holder->bytes.size();
        if (header_bytes + size > held) {
            // At least doubled, so that growing 128 bytes at a time stays linear overall.
            holder->bytes.resize(std::max(header_bytes + size, held * 2));
        }
        return holder->bytes.data() + header_bytes;
    } catch (...) {
        return nullptr;
    }
}

void csv_field_free(void* block) noexcept {
    if (block != nullptr) {
        delete holder_of(block);
    }
}

CsvStatus read_csv_records(std::string_view text, CsvRowHandler& handler) {
    Splitter splitter(handler);
    return splitter.run(text);
}

}  // namespace vorlamen::vault::transfer_detail
