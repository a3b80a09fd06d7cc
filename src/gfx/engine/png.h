#pragma once
// The PNG encoder (stored deflate blocks, so no compression library) and
// the centred copy of the canvas into a window's framebuffer.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gfx/engine/canvas.h"

// The bytes of a PNG file of the pixels (row-major, width x height). Empty
// when width or height is 0 or above 4294967295, or when there are fewer
// pixels than width x height: no valid file exists for those.
std::vector<uint8_t> encode_png(size_t width, size_t height, std::span<const Colour> pixels);

// Appends one chunk: length, type, data, CRC-32 of type and data.
void write_png_chunk(std::vector<uint8_t>& out, const char type[4], std::span<const uint8_t> data);

// The CRC-32 of PNG and zlib, continued from a previous value (0 to start).
uint32_t crc32_update(uint32_t crc, std::span<const uint8_t> bytes);
inline uint32_t crc32(std::span<const uint8_t> bytes) { return crc32_update(0, bytes); }

// Adler-32 of the bytes.
uint32_t adler32(std::span<const uint8_t> bytes);

// Copies the canvas into a framebuffer of width x height words, centred
// between black bars. A buffer shorter than width x height is only
// blackened, never written past its end.
void blit_centred(const Canvas& canvas, std::span<uint32_t> buffer, size_t width, size_t height);

// blit_centred into a buffer that already holds blit_centred of the frame
// before on this canvas: only the tiles painted in this frame or in that
// one are copied. Gives the rectangles of the buffer it wrote, which are
// all that changed.
std::vector<TileRect> blit_changed(const Canvas& canvas, std::span<uint32_t> buffer, size_t width, size_t height);
