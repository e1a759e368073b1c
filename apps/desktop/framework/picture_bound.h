#pragma once

// One bound on what Qt's picture readers may allocate, for the whole program, and the size a
// reader's picture takes once decoded, for readers that bound their pictures tighter. Qt keeps
// its allocation limit per process, so a reader that changed it would change every other
// reader's bound with it: readers never set it and check their own bound before decoding.

#include <QImageReader>

#include <cstdint>
#include <optional>

namespace vorlamen::framework {

// Qt's allocation limit for one decoded picture, in MiB: room for the largest picture any reader
// of the program accepts (a 4096 x 4096 avatar in 32 bits).
inline constexpr int picture_allocation_limit_mib = 64;
inline constexpr std::int64_t picture_allocation_limit_bytes =
    std::int64_t{picture_allocation_limit_mib} << 20;

// Sets Qt's process-wide allocation limit to `picture_allocation_limit_mib`. Called once at
// start-up, before any picture is read; safe to call again.
void set_picture_allocation_limit();

// The bytes the reader's current picture takes decoded: the size its header declares times the
// depth of the format it decodes to (32 bits where the handler does not say). None when the
// header declares no valid size. Reads the header, not the pixels.
[[nodiscard]] std::optional<std::int64_t> decoded_bytes(QImageReader& reader);

// Whether a reader's format (as `QImageReader::format` names it) is one of the raster formats
// the program decodes from outside bytes: PNG, JPEG, GIF, WebP, ICO and BMP. Other formats Qt's
// plugins read (SVG among them, which draws documents rather than pixels) are refused.
[[nodiscard]] bool is_raster_format(const QByteArray& format) noexcept;

}  // namespace vorlamen::framework
