// Images in memory and PNG files. PNG coding goes through libpng over read and write callbacks, so
// the same decoder serves game data, native files and memory. libpng reports errors by a long jump;
// the setjmp sits only in the two functions below that call libpng, and nothing with a destructor
// is alive across it.
#include "engine/media/image.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/video.h"

namespace {

// Strip 16, packing, expand, shift and grey to RGB: every file arrives as 8-bit RGB or RGBA rows.
constexpr int PNG_LOAD_TRANSFORMS = PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_PACKING | PNG_TRANSFORM_EXPAND |
                                    PNG_TRANSFORM_SHIFT | PNG_TRANSFORM_GRAY_TO_RGB;
static_assert(PNG_LOAD_TRANSFORMS == 0x2055);

struct PngSource {
    ImageReadFn read;
    void *context;
    Sprite *image;  // while it is read; freed when libpng gives up
};

struct PngSink {
    ImageWriteFn write;
    void *context;
};

void image_png_read_cb(png_structp png, png_bytep data, png_size_t length) {
    auto *source = static_cast<PngSource *>(png_get_io_ptr(png));
    if (source->read(source->context, data, length) != length) png_error(png, "");
}

void image_png_write_cb(png_structp png, png_bytep data, png_size_t length) {
    auto *sink = static_cast<PngSink *>(png_get_io_ptr(png));
    if (sink->write(sink->context, data, length) != 0) png_error(png, "");
}

void image_png_flush_cb(png_structp) {}

// libpng's warnings and error texts are of no use to the player: a file that does not decode is a
// null image (its caller decides what to say), and the read and write callbacks give no text at all.
// The error still ends in the long jump, as libpng's own handler would.
void png_quiet_warning(png_structp, png_const_charp) {}
[[noreturn]] void png_quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

size_t read_game_file(void *context, void *buffer, size_t n) {
    return file_read_exact(static_cast<FileHandle *>(context), buffer, n) == 0 ? n : 0;
}

size_t read_native_file(void *context, void *buffer, size_t n) {
    return std::fread(buffer, 1, n, static_cast<std::FILE *>(context));
}

struct MemorySource {
    const uint8_t *data;
    size_t left;
};

size_t read_memory(void *context, void *buffer, size_t n) {
    auto *m = static_cast<MemorySource *>(context);
    if (n > m->left) n = m->left;
    if (n == 0) return 0;
    std::memcpy(buffer, m->data, n);
    m->data += n;
    m->left -= n;
    return n;
}

int write_game_file(void *context, const void *data, size_t n) {
    return file_write(static_cast<FileHandle *>(context), data, n) == 0 ? 0 : -1;
}

int write_native_file(void *context, const void *data, size_t n) {
    return std::fwrite(data, 1, n, static_cast<std::FILE *>(context)) == n ? 0 : -1;
}

// Turns the decoded bytes, which libpng left at the front of each row of the image's own buffer,
// into the image's words in place and picks its draw mode. A row of 3-byte pixels is widened from
// its right end, so no pixel is overwritten before it is read.
void fill_image(Sprite *image, int channels) {
    const int w = image->width;
    const int h = image->height;
    bool all_opaque = true;
    bool any_visible = false;
    for (int y = 0; y < h; y++) {
        uint32_t *out = image->pixels + static_cast<size_t>(y) * w;
        const auto *row = reinterpret_cast<const uint8_t *>(out);
        for (int x = w - 1; x >= 0; x--) {
            const uint8_t *p = row + static_cast<size_t>(x) * channels;
            const uint32_t a = channels == 4 ? p[3] : 255u;
            out[x] = a << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
            all_opaque = all_opaque && a == 255;
            any_visible = any_visible || a != 0;
        }
    }
    image->mode = all_opaque ? SPRITE_OPAQUE : any_visible ? SPRITE_ALPHA : SPRITE_CUTOUT;

    if (settings.extra_modes & EXTRA_CGA) {
        for (int y = 0; y < h; y++) {
            uint32_t *out = image->pixels + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; x++) out[x] = draw_cga_color(out[x], (x + y) & 1);
        }
        if (image->mode == SPRITE_ALPHA) image->mode = SPRITE_CUTOUT;
    }
}

// The transforms of PNG_LOAD_TRANSFORMS, set one by one as png_read_png would set them.
void set_load_transforms(png_structp png, png_infop info) {
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_expand(png);
    png_color_8p significant = nullptr;
    if (png_get_valid(png, info, PNG_INFO_sBIT) && png_get_sBIT(png, info, &significant)) {
        png_set_shift(png, significant);
    }
    png_set_gray_to_rgb(png);
}

// Text chunks and suggested palettes say nothing about the pixels, and libpng would keep up to a
// thousand of them, each inflated to 8 MB: a file of a few kilobytes could hold gigabytes. They are
// skipped as they are read, never inflated or stored.
void ignore_stored_chunks(png_structp png) {
    static const png_byte ignored[] = {'t', 'E', 'X', 't', '\0', 'z', 'T', 'X', 't', '\0',
                                       'i', 'T', 'X', 't', '\0', 's', 'P', 'L', 'T', '\0'};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, ignored, sizeof ignored / 5);
}

// The image is read row by row into its own buffer: a header that promises far more than the file
// holds costs no more than the image would, and one past the pixel limit costs nothing at all.
Sprite *decode(PngSource *source) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    if (!png) app_fatal_error(ERR_NOMEMORY);
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        app_fatal_error(ERR_NOMEMORY);
    }
    source->image = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        image_free(source->image);
        source->image = nullptr;
        return nullptr;
    }
    png_set_read_fn(png, source, image_png_read_cb);
    png_set_user_limits(png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
    ignore_stored_chunks(png);
    png_read_info(png, info);

    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (uint64_t{w} * h > IMAGE_MAX_PIXELS) {
        png_destroy_read_struct(&png, &info, nullptr);
        app_fatal_error(ERR_NOMEMORY);
    }
    set_load_transforms(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    if (png_get_bit_depth(png, info) != 8 || (channels != 3 && channels != 4) ||
        png_get_rowbytes(png, info) > size_t{w} * sizeof(uint32_t)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    source->image = image_new(static_cast<int>(w), static_cast<int>(h));
    for (int pass = 0; pass < passes; pass++) {
        for (png_uint_32 y = 0; y < h; y++) {
            png_read_row(png, reinterpret_cast<png_bytep>(source->image->pixels + size_t{y} * w), nullptr);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    Sprite *image = source->image;
    source->image = nullptr;
    fill_image(image, channels);
    return image;
}

// 0 on success, -1 on a write or encoder failure; fatal error 1 when memory runs out.
int encode(PngSink *sink, const uint32_t *pixels, int width, int height, int stride, bool with_alpha) {
    if (width <= 0 || height <= 0 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE) return -1;
    const size_t channels = with_alpha ? 4 : 3;
    const size_t row_bytes = static_cast<size_t>(width) * channels;
    auto *bytes = static_cast<png_byte *>(std::malloc(row_bytes * static_cast<size_t>(height)));
    auto *rows = static_cast<png_bytep *>(std::malloc(sizeof(png_bytep) * static_cast<size_t>(height)));
    if (!bytes || !rows) app_fatal_error(ERR_NOMEMORY);
    for (int y = 0; y < height; y++) {
        png_bytep out = bytes + row_bytes * static_cast<size_t>(y);
        rows[y] = out;
        const uint32_t *in = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < width; x++) {
            *out++ = static_cast<png_byte>(in[x] >> 16);
            *out++ = static_cast<png_byte>(in[x] >> 8);
            *out++ = static_cast<png_byte>(in[x]);
            if (with_alpha) *out++ = static_cast<png_byte>(in[x] >> 24);
        }
    }

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    if (!png) {
        std::free(rows);
        std::free(bytes);
        return -1;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::free(rows);
        std::free(bytes);
        app_fatal_error(ERR_NOMEMORY);
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::free(rows);
        std::free(bytes);
        return -1;
    }
    png_set_write_fn(png, sink, image_png_write_cb, image_png_flush_cb);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 with_alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    std::free(rows);
    std::free(bytes);
    return 0;
}

}  // namespace

Sprite *image_new(int width, int height) {
    if (width < 0 || height < 0 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > IMAGE_MAX_PIXELS) {
        app_fatal_error(ERR_NOMEMORY);
    }
    auto *image = static_cast<Sprite *>(std::calloc(1, sizeof(Sprite)));
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    auto *pixels = static_cast<uint32_t *>(std::malloc(count ? count * sizeof(uint32_t) : 1));
    if (!image || !pixels) app_fatal_error(ERR_NOMEMORY);
    image->pixels = pixels;
    image->width = static_cast<uint16_t>(width);
    image->height = static_cast<uint16_t>(height);
    image->mode = SPRITE_ALPHA;
    return image;
}

void image_free(Sprite *image) {
    if (!image) return;
    std::free(image->pixels);
    std::free(image);
}

Sprite *image_decode_png(ImageReadFn read, void *context) {
    PngSource source = {read, context, nullptr};
    return decode(&source);
}

Sprite *image_decode_png_memory(const void *data, size_t size) {
    MemorySource memory = {static_cast<const uint8_t *>(data), size};
    return image_decode_png(read_memory, &memory);
}

Sprite *image_load_png(const char *path) {
    FileHandle *file = file_open_game(path, FILE_READ);
    if (!file) return nullptr;
    Sprite *image = image_decode_png(read_game_file, file);
    (void)file_close(file);
    return image;
}

Sprite *image_load_png_native(const char *native_path) {
    std::FILE *file = std::fopen(native_path, "rb");
    if (!file) return nullptr;
    Sprite *image = image_decode_png(read_native_file, file);
    std::fclose(file);
    return image;
}

int image_encode_png(ImageWriteFn write, void *context, const uint32_t *pixels, int width, int height, int stride,
                     bool with_alpha) {
    PngSink sink = {write, context};
    return encode(&sink, pixels, width, height, stride, with_alpha);
}

int image_write_png_native(const char *native_path, const uint32_t *pixels, int width, int height,
                           bool with_alpha) {
    std::FILE *file = std::fopen(native_path, "wb");
    if (!file) return -1;
    const int result = image_encode_png(write_native_file, file, pixels, width, height, width, with_alpha);
    const int closed = std::fclose(file);
    return result == 0 && closed == 0 ? 0 : -1;
}

void image_save_png(const char *path) {
    // Whole or not at all: a failed write leaves no cut-off picture under the real name.
    auto write = [](FileHandle *file, void *) {
        return image_encode_png(write_game_file, file, screen_framebuffer, screen_width, screen_height, screen_width,
                                false);
    };
    if (file_save_whole(path, write, nullptr) != 0) app_fatal_error(ERR_UNKNOWN);
}

void screenshot_name(char *buffer, int year, int month, int day, int hour, int minute, int second) {
    std::snprintf(buffer, SCREENSHOT_NAME_SIZE, "screenshots/tarvine_%04d%02d%02d%02d%02d%02d.png", year % 10000,
                  month % 100, day % 100, hour % 100, minute % 100, second % 100);
    buffer[SCREENSHOT_NAME_SIZE - 1] = 0;
}

void screenshot_save() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local)) app_fatal_error(ERR_UNKNOWN);
    char name[SCREENSHOT_NAME_SIZE];
    screenshot_name(name, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                    local.tm_sec);
    image_save_png(name);
}
