#include "icons/tile_png.h"

#include <png.h>

#include <array>
#include <csetjmp>

namespace vorlamen::icons {
namespace {

// Collects the encoder's output until it passes the limit; then it only notes that it did.
struct Sink {
    std::vector<std::uint8_t> bytes;
    std::size_t limit = 0;
    bool over = false;
};

void append(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (sink->over || length > sink->limit - sink->bytes.size()) {
        sink->over = true;
        return;
    }
    sink->bytes.insert(sink->bytes.end(), data, data + length);
}

void flush(png_structp) {}

// libpng's own handlers print to the standard error; a tile that fails is only not made.
[[noreturn]] void fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignore(png_structp, png_const_charp) {}

class Writer {
  public:
    Writer() {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
        if (png_ != nullptr) {
            info_ = png_create_info_struct(png_);
        }
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { png_destroy_write_struct(&png_, &info_); }

    [[nodiscard]] bool ready() const noexcept { return png_ != nullptr && info_ != nullptr; }
    png_structp png() const noexcept { return png_; }
    png_infop info() const noexcept { return info_; }

  private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// Writes the rows until the sink is over its limit. Only trivially destructible state lives
// here, as an error leaves through a long jump back to this frame.
bool write_rows(png_structp png, png_infop info, const RgbaImage& tile, int filters, Sink& sink) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_write_fn(png, &sink, append, flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(tile.width),
                 static_cast<png_uint_32>(tile.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_write_info(png, info);
    const std::size_t row = static_cast<std::size_t>(tile.width) * 4;
    for (int y = 0; y < tile.height && !sink.over; ++y) {
        png_write_row(png, tile.pixels.data() + row * static_cast<std::size_t>(y));
    }
    if (!sink.over) {
        png_write_end(png, nullptr);
    }
    return !sink.over;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encode_tile_png(const RgbaImage& tile,
                                                         std::size_t max_bytes) {
    if (!tile.valid()) {
        return std::nullopt;
    }
    for (const int filters : std::array{PNG_FILTER_NONE, PNG_ALL_FILTERS}) {
        Writer writer;
        if (!writer.ready()) {
            return std::nullopt;
        }
        Sink sink{.bytes = {}, .limit = max_bytes, .over = false};
        sink.bytes.reserve(max_bytes);
        if (write_rows(writer.png(), writer.info(), tile, filters, sink)) {
            return std::move(sink.bytes);
        }
    }
    return std::nullopt;
}

}  // namespace vorlamen::icons
