// Images in memory and PNG files: loading PNG into a Sprite (with the CGA conversion), writing the
// framebuffer and plain pixel buffers as PNG, and screenshots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/media/draw.h"

constexpr uint32_t IMAGE_MAX_PIXELS = 0x3FFFFFFE;
constexpr int IMAGE_MAX_SIDE = 65535;
constexpr size_t SCREENSHOT_NAME_SIZE = 64;

// A new image, pixels not cleared, mode alpha-blended. Oversized or out of memory: fatal error 1.
Sprite *image_new(int width, int height);
// Frees pixels and record; null is ignored.
void image_free(Sprite *image);

// Reads up to n bytes into buffer; returns the count read (less means end or error).
using ImageReadFn = size_t (*)(void *context, void *buffer, size_t n);
// Writes n bytes; returns 0 on success.
using ImageWriteFn = int (*)(void *context, const void *data, size_t n);

// "gamefs/<path>" as an image, or null when it does not open or does not decode.
Sprite *image_load_png(const char *path);
// The decoder over any byte source; null on any decoding error.
Sprite *image_decode_png(ImageReadFn read, void *context);
Sprite *image_decode_png_memory(const void *data, size_t size);
// A native file (tools and tests); null on failure.
Sprite *image_load_png_native(const char *native_path);

// Encodes width x height pixels 0xAARRGGBB (rows `stride` pixels apart) as 8-bit RGB, or RGBA when
// with_alpha. Returns 0 on success, -1 on a write or encoder error.
[[nodiscard]] int image_encode_png(ImageWriteFn write, void *context, const uint32_t *pixels, int width,
                                   int height, int stride, bool with_alpha);
// The same into a native file; 0 on success.
[[nodiscard]] int image_write_png_native(const char *native_path, const uint32_t *pixels, int width,
                                         int height, bool with_alpha);

// Writes the used framebuffer as RGB to `path` in the writable area ("savefs/..." without the
// "savefs/"), whole or not at all (file_save_whole), so a failure leaves any old file whole. Returns only
// on success: out of memory is fatal 1, any file or encoder failure fatal 33.
void image_save_png(const char *path);

// "screenshots/tarvine_YYYYMMDDhhmmss.png" into a buffer of SCREENSHOT_NAME_SIZE bytes; the year is
// taken modulo 10000, the others modulo 100.
void screenshot_name(char *buffer, int year, int month, int day, int hour, int minute, int second);
// The framebuffer as it is now, under the local time's name. Fatal 33 when the time or the write fails.
void screenshot_save();
