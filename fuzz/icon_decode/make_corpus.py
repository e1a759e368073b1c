#!/usr/bin/env python3
"""Writes the seeds of the image decoders' targets (icon_decode, avatar_image and
avatar_thumbnail): small PNG, JPEG, GIF, BMP, ICO and SVG files written byte by byte here, some
at and one past each bound.

    fuzz/icon_decode/make_corpus.py
"""

import pathlib
import struct
import zlib

here = pathlib.Path(__file__).resolve().parent
icon = here / "corpus"
avatar = here.parent / "avatar_image" / "corpus"
thumbnail = here.parent / "avatar_thumbnail" / "corpus"


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(width, height, colour=6, depth=8, pixel=None, interlace=0, palette=None):
    """A PNG of one colour, or of `pixel(x, y)` when given (bytes of one pixel)."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    size = channels * depth // 8
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows += pixel(x, y) if pixel else bytes([0x40 + (x * 7 + y * 3) % 0x80] * size)
    head = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head)
    if palette:
        out += chunk(b"PLTE", palette)
    return out + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")


def flat_png(width, height, colour, depth):
    """A PNG of one value in every sample, for sizes too large to write pixel by pixel."""
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    rows = (b"\x00" + b"\x40" * (width * channels * depth // 8)) * height
    head = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head)
    return out + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def jpeg(width, height, orientation=None):
    """A baseline grey JPEG of flat blocks, with one-code Huffman tables: each block is the DC
    code "0" (no change) and the AC code "0" (end of block)."""
    out = b"\xff\xd8"
    if orientation:
        tiff = b"MM\x00\x2a\x00\x00\x00\x08" + struct.pack(">H", 1)
        tiff += struct.pack(">HHIHH", 0x0112, 3, 1, orientation, 0) + b"\x00\x00\x00\x00"
        body = b"Exif\x00\x00" + tiff
        out += b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body
    out += b"\xff\xdb" + struct.pack(">HB", 67, 0) + bytes([1] * 64)
    out += b"\xff\xc0" + struct.pack(">HBHHB", 11, 8, height, width, 1) + b"\x01\x11\x00"
    for table in (0x00, 0x10):
        out += b"\xff\xc4" + struct.pack(">HB", 20, table) + bytes([1] + [0] * 15) + b"\x00"
    out += b"\xff\xda" + struct.pack(">HB", 8, 1) + b"\x01\x00\x00\x3f\x00"
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    bits = 2 * blocks
    data = bytearray(bits // 8)
    if bits % 8:
        data.append(0xFF >> (bits % 8))
    return out + bytes(data) + b"\xff\xd9"


def bmp_info(width, height, rows_height):
    return struct.pack("<IiiHHIIiiII", 40, width, rows_height, 1, 32, 0, 0, 2835, 2835, 0, 0)


def bmp(width, height):
    pixels = bytes([0x20, 0x80, 0xE0, 0xFF] * width * height)
    info = bmp_info(width, height, height)
    head = b"BM" + struct.pack("<IHHI", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return head + info + pixels


def ico(entries):
    """An ICO of (width, height, data) entries; a data of None is a 32-bit BMP entry."""
    bodies = []
    for width, height, data in entries:
        if data is None:
            mask_row = ((width + 31) // 32) * 4
            data = bmp_info(width, height, 2 * height)
            data += bytes([0x10, 0x90, 0xF0, 0xC0] * width * height) + bytes(mask_row * height)
        bodies.append((width, height, data))
    out = struct.pack("<HHH", 0, 1, len(bodies))
    offset = 6 + 16 * len(bodies)
    for width, height, data in bodies:
        out += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in bodies)


def chunk_past_end(width=3, height=2):
    """A PNG whose last chunk declares 704 MiB and holds four bytes."""
    whole = png(width, height, colour=2)
    return whole[:-12] + struct.pack(">I", 0x2C000025) + b"tEXtdate"


GIF_1X1 = (b"GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
           b"\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b")


def gif_on_screen(width, height):
    """The 1 x 1 GIF's frame on a logical screen of `width` x `height`."""
    return GIF_1X1[:6] + struct.pack("<HH", width, height) + GIF_1X1[10:]


def ring(x, y):
    inside = (x - 8) ** 2 + (y - 8) ** 2 <= 36
    return bytes([0xD0, 0x30, 0x30, 0xFF if inside else 0])


icon_seeds = {
    "transparent_16.png": png(16, 16, pixel=ring),
    "opaque_20x12.png": png(20, 12, colour=2),
    "grey_alpha_9x7_interlaced.png": png(9, 7, colour=4, interlace=1),
    "palette_4x4.png": png(4, 4, colour=3, palette=b"\x00\x00\x00\xff\x00\x00\x00\xff\x00",
                           pixel=lambda x, y: bytes([(x + y) % 3])),
    "deep_5x3.png": png(5, 3, colour=6, depth=16),
    "at_bound_2048x1.png": png(2048, 1, colour=0),
    "past_bound_4096x8.png": png(4096, 8, colour=0),
    "past_bound_8x2049.png": png(8, 2049, colour=0),
    "grey_24x16.jpg": jpeg(24, 16),
    "turned_16x8.jpg": jpeg(16, 8, orientation=6),
    "past_bound_16x2049.jpg": jpeg(16, 2049),
    "one.gif": GIF_1X1,
    "screen_past_bound_2049x1.gif": gif_on_screen(2049, 1),
    "chunk_past_end.png": chunk_past_end(),
    "blue_3x2.bmp": bmp(3, 2),
    "two_entries.ico": ico([(16, 16, None), (32, 32, None)]),
    "png_entry.ico": ico([(8, 8, None), (16, 16, png(16, 16, pixel=ring))]),
    # PNG entries that declare more than their 16 x 16 in the directory, or a chunk they lack.
    "png_entry_chunk_past_end.ico": ico([(16, 16, chunk_past_end(16, 16))]),
    "png_entry_past_bound_2049x1.ico": ico([(16, 16, png(2049, 1, colour=0))]),
    "png_entry_deep_past_bytes_1449x1449.ico": ico([(16, 16, flat_png(1449, 1449, 2, 16))]),
    "plain.svg": b'<svg xmlns="http://www.w3.org/2000/svg" width="24" height="12">'
                 b'<rect x="2" y="2" width="20" height="8" fill="#36c"/></svg>',
    "declared.svg": b'\xef\xbb\xbf  <?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg"'
                    b' viewBox="0 0 10 30"><defs><linearGradient id="g"><stop offset="0"'
                    b' stop-color="red"/><stop offset="1" stop-color="blue"/></linearGradient>'
                    b'</defs><circle cx="5" cy="15" r="5" fill="url(#g)"/></svg>',
    "linked.svg": b'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"'
                  b' width="8" height="8"><image xlink:href="http://example.com/a.png"'
                  b' width="8" height="8"/></svg>',
}

avatar_seeds = {
    "red_3x2.png": png(3, 2, colour=2, pixel=lambda x, y: b"\xff\x00\x00"),
    "transparent_16.png": icon_seeds["transparent_16.png"],
    "wide_300x40.png": png(300, 40, colour=2),
    "at_bound_8x4096.png": png(8, 4096, colour=0),
    "past_bound_8x4097.png": png(8, 4097, colour=0),
    "at_area_bound_1024x4096.png": png(1024, 4096, colour=0, pixel=lambda x, y: b"\x80"),
    "past_area_bound_2048x2049.png": png(2048, 2049, colour=0, pixel=lambda x, y: b"\x80"),
    "grey_24x16.jpg": icon_seeds["grey_24x16.jpg"],
    "turned_16x8.jpg": icon_seeds["turned_16x8.jpg"],
    "tall_16x600.jpg": jpeg(16, 600),
    "past_bound_4097x8.jpg": jpeg(4097, 8),
    "one.gif": GIF_1X1,
    "chunk_past_end.png": chunk_past_end(),
}

thumbnail_seeds = {
    "red_3x2.png": avatar_seeds["red_3x2.png"],
    "transparent_16.png": icon_seeds["transparent_16.png"],
    "grey_alpha_9x7_interlaced.png": icon_seeds["grey_alpha_9x7_interlaced.png"],
    "palette_4x4.png": icon_seeds["palette_4x4.png"],
    "deep_5x3.png": icon_seeds["deep_5x3.png"],
    "at_bound_8x4096.png": avatar_seeds["at_bound_8x4096.png"],
    "past_bound_8x4097.png": avatar_seeds["past_bound_8x4097.png"],
    "past_bound_4097x1.png": png(4097, 1, colour=0),
    # 2896 x 2896 x 8 bytes is just within 64 MiB decoded, 2897 x 2897 x 8 just past it.
    "deep_within_2896x2896.png": flat_png(2896, 2896, colour=2, depth=16),
    "deep_past_2897x2897.png": flat_png(2897, 2897, colour=2, depth=16),
    "grey_24x16.jpg": icon_seeds["grey_24x16.jpg"],
    "turned_16x8.jpg": icon_seeds["turned_16x8.jpg"],
    "tall_16x600.jpg": avatar_seeds["tall_16x600.jpg"],
    "past_bound_4097x8.jpg": avatar_seeds["past_bound_4097x8.jpg"],
    "one.gif": GIF_1X1,
    "screen_at_bound_4096x1.gif": gif_on_screen(4096, 1),
    "screen_past_bound_4097x1.gif": gif_on_screen(4097, 1),
    "blue_3x2.bmp": icon_seeds["blue_3x2.bmp"],
    "two_entries.ico": icon_seeds["two_entries.ico"],
    "png_entry.ico": icon_seeds["png_entry.ico"],
    "png_entry_past_bound_4097x1.ico": ico([(16, 16, png(4097, 1, colour=0))]),
    "png_entry_chunk_past_end.ico": icon_seeds["png_entry_chunk_past_end.ico"],
    "chunk_past_end.png": chunk_past_end(),
    "plain.svg": icon_seeds["plain.svg"],
}

for folder, seeds in ((icon, icon_seeds), (avatar, avatar_seeds), (thumbnail, thumbnail_seeds)):
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)
