/*
 * Builds PNG files in memory with libpng through PngRecipe and make_png, decodes them with the
 * engine's decoder, and checks each result's size, sprite mode and packed 0xAARRGGBB pixels.
 * Damaged, cut or oversized files must give null or the out-of-memory fatal error; decode_or_fatal
 * tells the two apart by swapping in a known message and catching the exit seam. Memory use is
 * checked two ways: by running under an allocation ceiling, and by sampling glibc's heap figures
 * at each read callback of CountingSource. Encoded frames are also written through a Sink and read
 * back, as are host files, and the tests cover new-image limits and screenshot names.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/language.h"
#include "media_fixture.h"
#include "png_fixtures.h"
#include "vektest.h"

namespace {

// A PNG made in memory with libpng itself: `rows` hold the raw samples for the colour type and depth.
struct PngRecipe {
    using Rows = std::vector<std::vector<uint8_t>>;
    // The defaults (2 x 2, RGB, 8-bit, no rows) let TooWideFilesFailToLoad start from an empty
    // recipe and set each field by hand.
    PngRecipe() = default;
    // The arguments come in the order the brace lists of colour_cases use, so a case can stop
    // after the rows, or go on to the palette, the palette alphas, the grey-level flag and the
    // interlace flag.
    PngRecipe(int w, int h, int type, int depth, Rows r, std::vector<png_color> pal = {}, std::vector<uint8_t> pal_alpha = {},
            bool grey_clear = false, bool interlace = false)
        : width(w), height(h), colour_type(type), bit_depth(depth), rows(std::move(r)), palette(std::move(pal)),
          palette_alpha(std::move(pal_alpha)), grey_transparent(grey_clear), interlaced(interlace) {}

    int width = 2;
    int height = 2;
    int colour_type = PNG_COLOR_TYPE_RGB;
    int bit_depth = 8;
    Rows rows;
    std::vector<png_color> palette;
    // Holds one alpha per palette index, starting at 0; under the PNG rules, indices past its end
    // stay fully opaque.
    std::vector<uint8_t> palette_alpha;  // tRNS of a palette image
    bool grey_transparent = false;       // tRNS of a grey image: grey level 0
    bool interlaced = false;
};

// The rows must already be packed for the colour type and depth, and hold one vector per image
// row; png_write_png with the identity transform writes them as they are.
std::string make_png(const PngRecipe &s) {
    return vektest::write_png([&](png_structp png, png_infop info) {
        png_set_IHDR(png, info, s.width, s.height, s.bit_depth, s.colour_type,
                     s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // A palette image needs a PLTE chunk, so the palette cases must always pass one; the other
        // colour types leave it empty.
        if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
        if (!s.palette_alpha.empty()) {
            png_set_tRNS(png, info, s.palette_alpha.data(), static_cast<int>(s.palette_alpha.size()), nullptr);
        }
        if (s.grey_transparent) {
            // Value-initialised, so the transparent grey level is 0, which is what the grey tRNS
            // case expects to turn clear.
            png_color_16 grey{};
            png_set_tRNS(png, info, nullptr, 0, &grey);
        }
        std::vector<png_bytep> rows;
        // The pointers point into s.rows, which outlives png_write_png below; the const_cast only
        // fits libpng's non-const row type.
        for (const auto &r : s.rows) rows.push_back(const_cast<png_bytep>(r.data()));
        png_set_rows(png, info, rows.data());
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    });
}

Sprite *decode(const std::string &bytes) { return image_decode_png_memory(bytes.data(), bytes.size()); }

struct ColourCase {
    const char *name;
    PngRecipe recipe;
    // The expected sprite mode. Two cases show it follows the alpha values rather than the colour
    // type: 16-bit grey and alpha with every alpha 0xFFFF must come out opaque, and a palette with
    // a transparent entry comes out as alpha.
    uint8_t mode;
    uint32_t pixel[4];  // (0,0), (1,0), (0,1), (1,1)
};

// Packed rows are read from the high bit down. Grey 2-bit 0x1B holds the levels 0, 1, 2, 3, so row
// 0 gives 0x00 and 0x55, and 0xE4 (3, 2, …) gives 0xFF and 0xAA. At 16 bits the samples are
// big-endian and 0x1234 comes out as 0x12. Clear pixels keep their colour bits, for example
// 0x00060606.
std::vector<ColourCase> colour_cases() {
    const std::vector<png_color> pal = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
    std::vector<ColourCase> c;
    c.push_back({"grey 1-bit", {2, 2, PNG_COLOR_TYPE_GRAY, 1, {{0x80}, {0x40}}},
                 SPRITE_OPAQUE, {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF}});
    c.push_back({"grey 2-bit", {2, 2, PNG_COLOR_TYPE_GRAY, 2, {{0x1B}, {0xE4}}},
                 SPRITE_OPAQUE, {0xFF000000, 0xFF555555, 0xFFFFFFFF, 0xFFAAAAAA}});
    c.push_back({"grey 4-bit", {2, 2, PNG_COLOR_TYPE_GRAY, 4, {{0x0F}, {0x51}}},
                 SPRITE_OPAQUE, {0xFF000000, 0xFFFFFFFF, 0xFF555555, 0xFF111111}});
    c.push_back({"grey 8-bit", {2, 2, PNG_COLOR_TYPE_GRAY, 8, {{0, 7}, {128, 255}}},
                 SPRITE_OPAQUE, {0xFF000000, 0xFF070707, 0xFF808080, 0xFFFFFFFF}});
    c.push_back({"grey 16-bit", {2, 2, PNG_COLOR_TYPE_GRAY, 16, {{0x12, 0x34, 0xFF, 0xFF}, {0, 0, 0x80, 0x01}}},
                 SPRITE_OPAQUE, {0xFF121212, 0xFFFFFFFF, 0xFF000000, 0xFF808080}});
    c.push_back({"grey with a transparent level", {2, 2, PNG_COLOR_TYPE_GRAY, 8, {{0, 9}, {9, 0}}, {}, {}, true},
                 SPRITE_ALPHA, {0x00000000, 0xFF090909, 0xFF090909, 0x00000000}});
    c.push_back({"grey and alpha 8-bit", {2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{5, 255, 6, 0}, {7, 128, 8, 255}}},
                 SPRITE_ALPHA, {0xFF050505, 0x00060606, 0x80070707, 0xFF080808}});
    c.push_back({"grey and alpha 16-bit",
                 {2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {{5, 0, 255, 255, 6, 0, 255, 255}, {7, 0, 255, 255, 8, 0, 255, 255}}},
                 SPRITE_OPAQUE, {0xFF050505, 0xFF060606, 0xFF070707, 0xFF080808}});
    c.push_back({"rgb 8-bit", {2, 2, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}},
                 SPRITE_OPAQUE, {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C}});
    c.push_back({"rgb 16-bit",
                 {2, 2, PNG_COLOR_TYPE_RGB, 16, {{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}, {7, 0, 8, 0, 9, 0, 10, 0, 11, 0, 12, 0}}},
                 SPRITE_OPAQUE, {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C}});
    c.push_back({"rgba all opaque", {2, 2, PNG_COLOR_TYPE_RGBA, 8, {{1, 2, 3, 255, 4, 5, 6, 255}, {7, 8, 9, 255, 1, 1, 1, 255}}},
                 SPRITE_OPAQUE, {0xFF010203, 0xFF040506, 0xFF070809, 0xFF010101}});
    c.push_back({"rgba all clear keeps colour bits", {2, 2, PNG_COLOR_TYPE_RGBA, 8, {{1, 2, 3, 0, 4, 5, 6, 0}, {7, 8, 9, 0, 1, 1, 1, 0}}},
                 SPRITE_CUTOUT, {0x00010203, 0x00040506, 0x00070809, 0x00010101}});
    c.push_back({"rgba 16-bit mixed",
                 {2, 2, PNG_COLOR_TYPE_RGBA, 16,
                  {{1, 0, 2, 0, 3, 0, 0x80, 0, 4, 0, 5, 0, 6, 0, 255, 255}, {7, 0, 8, 0, 9, 0, 0, 0, 1, 0, 1, 0, 1, 0, 255, 255}}},
                 SPRITE_ALPHA, {0x80010203, 0xFF040506, 0x00070809, 0xFF010101}});
    c.push_back({"palette 1-bit", {2, 2, PNG_COLOR_TYPE_PALETTE, 1, {{0x40}, {0x80}}, {pal[0], pal[1]}},
                 SPRITE_OPAQUE, {0xFFFF0000, 0xFF00FF00, 0xFF00FF00, 0xFFFF0000}});
    c.push_back({"palette 2-bit", {2, 2, PNG_COLOR_TYPE_PALETTE, 2, {{0x1B}, {0xE0}}, pal},
                 SPRITE_OPAQUE, {0xFFFF0000, 0xFF00FF00, 0xFF0A141E, 0xFF0000FF}});
    c.push_back({"palette 4-bit", {2, 2, PNG_COLOR_TYPE_PALETTE, 4, {{0x32}, {0x10}}, pal},
                 SPRITE_OPAQUE, {0xFF0A141E, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000}});
    c.push_back({"palette 8-bit", {2, 2, PNG_COLOR_TYPE_PALETTE, 8, {{3, 2}, {1, 0}}, pal},
                 SPRITE_OPAQUE, {0xFF0A141E, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000}});
    c.push_back({"palette with a transparent entry", {2, 2, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1}, {2, 3}}, pal, {0, 255}},
                 SPRITE_ALPHA, {0x00FF0000, 0xFF00FF00, 0xFF0000FF, 0xFF0A141E}});
    c.push_back({"interlaced rgb", {2, 2, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}, {}, {}, false, true},
                 SPRITE_OPAQUE, {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C}});
    return c;
}

// A freshly decoded image must also stand alone, with no next sprite and no name.
TEST(Image, EveryColourTypeAndDepthLoads) {
    for (const ColourCase &c : colour_cases()) {
        const std::string bytes = make_png(c.recipe);
        Sprite *img = decode(bytes);
        ASSERT_NE(img, nullptr) << c.name;
        EXPECT_EQ(img->width, 2) << c.name;
        EXPECT_EQ(img->height, 2) << c.name;
        EXPECT_EQ(img->mode, c.mode) << c.name;
        EXPECT_EQ(img->next, nullptr) << c.name;
        EXPECT_EQ(img->name, nullptr) << c.name;
        for (int i = 0; i < 4; i++) EXPECT_EQ(img->pixels[i], c.pixel[i]) << c.name << " pixel " << i;
        image_free(img);
    }
}

// The tRNS list {0} clears only palette entry 0, so pixel 0 leaves the sentinel in place while
// pixel 1 is drawn as opaque green.
TEST(Image, TransparentPaletteEntriesAreSkippedWhenDrawn) {
    const std::vector<png_color> pal = {{255, 0, 0}, {0, 255, 0}};
    Sprite *img = decode(make_png({2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1}}, pal, {0}}));
    ASSERT_NE(img, nullptr);
    video_set_logical_size(384, 240, 1);
    mediatest::fill_all(mediatest::SENTINEL);
    draw_sprite(img, 0, 0, 0);
    EXPECT_EQ(screen_rows[0][0], mediatest::SENTINEL);
    EXPECT_EQ(screen_rows[0][1], 0xFF00FF00u);
    image_free(img);
}

TEST(Image, CgaModeConvertsByImagePositionAndCutsHalfTransparency) {
    settings.extra_modes |= EXTRA_CGA;
    // An RGBA row: alpha 100 edge, alpha 200 and 255 inside, all of a grey between black and magenta.
    Sprite *img = decode(make_png({3, 1, PNG_COLOR_TYPE_RGBA, 8, {{96, 96, 96, 100, 96, 96, 96, 200, 96, 96, 96, 255}}}));
    Sprite *opaque = decode(make_png({2, 1, PNG_COLOR_TYPE_RGB, 8, {{96, 96, 96, 96, 96, 96}}}));
    // CGA is switched off straight after the two decodes, so only the decoding runs in CGA mode;
    // the pixels checked below are what the decoder stored.
    settings.extra_modes = 0;
    ASSERT_NE(img, nullptr);
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(img->mode, SPRITE_CUTOUT);
    EXPECT_EQ(img->pixels[0], draw_cga_color(0x64606060u, 0));
    EXPECT_EQ(img->pixels[1], draw_cga_color(0xC8606060u, 1));
    EXPECT_EQ(img->pixels[1], 0x80FF55FFu);
    EXPECT_EQ(opaque->mode, SPRITE_OPAQUE);
    // The same grey maps to black colour bits at position 0 and to 0xFF55FF at position 1, which
    // shows that the conversion depends on the pixel's place in the image.
    EXPECT_EQ(opaque->pixels[0] & 0xFFFFFFu, 0u);
    EXPECT_EQ(opaque->pixels[1] & 0xFFFFFFu, 0xFF55FFu);

    video_set_logical_size(384, 240, 1);
    mediatest::fill_all(mediatest::SENTINEL);
    draw_sprite(img, 0, 0, 0);
    EXPECT_EQ(screen_rows[0][0], mediatest::SENTINEL);  // the alpha-100 edge is gone
    EXPECT_EQ(screen_rows[0][1], 0x80FF55FFu);          // alpha 200 drawn whole, in magenta
    image_free(img);
    image_free(opaque);
}

TEST(Image, TooWideFilesFailToLoad) {
    PngRecipe wide;
    wide.width = 70000;
    wide.height = 1;
    wide.colour_type = PNG_COLOR_TYPE_GRAY;
    wide.bit_depth = 1;
    // At 1 bit per pixel a 70000-wide row packs into (70000 + 7) / 8 = 8750 bytes, so the file
    // itself stays tiny.
    wide.rows = {std::vector<uint8_t>((70000 + 7) / 8, 0)};
    EXPECT_EQ(decode(make_png(wide)), nullptr);
}

// Any damage gives null and nothing else (run under the sanitizers): no text on standard error
// either, since the caller decides what a missing image means.
TEST(Image, BrokenAndTruncatedFilesGiveNull) {
    // Capturing standard error lets the last line prove that none of the failures below printed
    // anything.
    testing::internal::CaptureStderr();
    std::vector<std::vector<uint8_t>> rows(16, std::vector<uint8_t>(16 * 4));
    for (int y = 0; y < 16; y++) {
        for (int i = 0; i < 64; i++) rows[y][i] = static_cast<uint8_t>(y * 31 + i * 7);
    }
    const std::string good = make_png({16, 16, PNG_COLOR_TYPE_RGBA, 8, rows});
    Sprite *ok = decode(good);
    ASSERT_NE(ok, nullptr);
    image_free(ok);

    EXPECT_EQ(image_decode_png_memory(nullptr, 0), nullptr);
    EXPECT_EQ(decode("not a png at all"), nullptr);
    // Every cut length up to 64 covers the signature and header byte by byte; past that, steps of
    // 7 keep the loop short.
    for (size_t len = 0; len < good.size(); len += (len < 64 ? 1 : 7)) {
        EXPECT_EQ(decode(good.substr(0, len)), nullptr) << "cut at " << len;
    }
    // Flipped bytes in the header, the image data and the checksums.
    for (size_t at = 8; at < good.size(); at += 5) {
        // Starting at 8 skips the signature; the results are only freed and not checked, because a
        // flip can leave a file libpng still reads. image_free accepts null.
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x5A);
        Sprite *img = decode(bad);
        image_free(img);  // some flips land in ancillary bytes that libpng tolerates
    }
    std::string bad_ihdr = good;
    // Byte 16 is the first byte of the IHDR width (8 signature bytes, then the 4-byte length and
    // 4-byte type), so the width becomes at least 0x7F000000.
    bad_ihdr[16] = 0x7F;  // width far beyond the limit, checksum now wrong too
    EXPECT_EQ(decode(bad_ihdr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

using vektest::header_only_png;
using vektest::zero_png;

// What a decode ends in: an image, null, or the fatal error's message.
struct DecodeEnd {
    Sprite *image = nullptr;
    std::string fatal;
};

// The no-memory text is replaced with "fatal 1" so a caught exit can be matched to that error, and
// ExitThrows turns the exit into an AppExit. The saved text is put back whether the decode
// returned or threw.
DecodeEnd decode_or_fatal(const std::string &bytes) {
    DecodeEnd end;
    const char *saved = text_table[TEXT_ERROR_BASE + ERR_NOMEMORY];
    text_table[TEXT_ERROR_BASE + ERR_NOMEMORY] = "fatal 1";
    vektest::ExitThrows guard;
    try {
        end.image = decode(bytes);
    } catch (const vektest::AppExit &) {
        end.fatal = app_fatal_message();
    }
    text_table[TEXT_ERROR_BASE + ERR_NOMEMORY] = saved;
    return end;
}

// A header past the pixel limit is refused before anything of its size is reserved; one within it
// that the file does not back is simply a broken file.
TEST(Image, HeadersPastThePixelLimitAreRefusedBeforeAnyRow) {
    // The claimed 61440 x 64513 picture needs no more than these 52 bytes, so a refusal cannot
    // depend on how much of the file is read.
    const std::string claim = header_only_png(61440, 64513);
    ASSERT_EQ(claim.size(), 52u);
    struct Case {
        const char *name;
        uint32_t width, height;
        const char *fatal;  // null: the decode gives null
    };
    // A null fatal string means the decode must end in plain null with no exit. 4096 x 4096 lies
    // within the limit and, with no data behind it, fails as a broken file.
    const Case cases[] = {
        {"61440 x 64513 in 52 bytes", 61440, 64513, "fatal 1"},
        {"one row past the limit", 65535, 16385, "fatal 1"},
        {"within the limit, no data behind it", 4096, 4096, nullptr},
        {"a small image, no data behind it", 64, 64, nullptr},
    };
    for (const Case &c : cases) {
        const DecodeEnd end = decode_or_fatal(header_only_png(c.width, c.height));
        EXPECT_EQ(end.image, nullptr) << c.name;
        EXPECT_EQ(end.fatal, c.fatal ? c.fatal : "") << c.name;
        image_free(end.image);
    }
}

// A small file of compressed zeros decodes into little more memory than the image itself: the rows
// go straight into the image's own buffer, with no second copy of the picture in libpng's rows.
TEST(Image, CompressedZerosDecodeIntoTheImageItself) {
    constexpr uint32_t W = 65535, H = 256;
    const std::string zeros = zero_png(W, H, H);
    ASSERT_LT(zeros.size(), 1u << 20) << "the fixture stays small";
    // 65535 x 256 x 4 is 67,107,840 bytes; the ceiling adds 24 MiB (25,165,824 bytes) on top of
    // that.
    const size_t image_bytes = size_t{W} * H * 4;

    // Room for the image and 24 MB more; a second copy of the rows (50 MB) does not fit.
    const int result = vektest::run_with_headroom(image_bytes + (24u << 20), [&] {
        // Runs under the ceiling, and its return code is the child's result: 0 when the size, mode
        // and first and last pixels are right.
        Sprite *img = image_decode_png_memory(zeros.data(), zeros.size());
        if (!img) return 1;
        const bool right = img->width == W && img->height == H && img->mode == SPRITE_OPAQUE &&
                           img->pixels[0] == 0xFF000000u && img->pixels[size_t{W} * H - 1] == 0xFF000000u;
        return right ? 0 : 2;
    });
    EXPECT_EQ(result, 0) << "1: no image, 2: wrong pixels, 120: no limit, -1: a crash";
}

// The bytes of a file handed to the decoder piece by piece, with the most the C allocator held
// beyond its start at any piece (glibc's own figures: zero under the sanitizers, which bring their
// own allocator).
struct CountingSource {
    const std::string *bytes;
    size_t at = 0;
    // Taken when the source is built, just before the decode starts; the heap figure is uordblks
    // (bytes in use) plus hblkhd (mmapped blocks).
    size_t start = held_now();
    size_t most = 0;
    static size_t held_now() {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    }
};

size_t counting_read(void *context, void *buffer, size_t n) {
    auto *source = static_cast<CountingSource *>(context);
    const size_t now = CountingSource::held_now();
    // Sampled only at each read call, and only growth above the starting figure counts; any drop
    // below the start is ignored.
    if (now > source->start) source->most = std::max(source->most, now - source->start);
    // The request is clamped to the bytes left, so once the file is used up each call returns 0.
    n = std::min(n, source->bytes->size() - source->at);
    std::memcpy(buffer, source->bytes->data() + source->at, n);
    source->at += n;
    return n;
}

// The text chunks cost nothing: libpng would keep 60 copies of 15.8 MB while the file is read; the
// decode holds no more than a megabyte beyond what it started with, and the pixel is right.
TEST(Image, TextChunksAreNeverKept) {
    const std::string file = vektest::png_with_text(30);
    ASSERT_GT(file.size(), 60u * 10000) << "the copies are in the file";
    ASSERT_LT(file.size(), 8u << 20) << "the fixture stays small";
    CountingSource source{&file};
    Sprite *img = image_decode_png(counting_read, &source);
    ASSERT_NE(img, nullptr);
    // Reading to the very end shows the text chunks were passed through, not cut short, before the
    // pixel was decoded.
    EXPECT_EQ(source.at, file.size()) << "the whole file was read";
    EXPECT_EQ(img->width, 1);
    EXPECT_EQ(img->pixels[0], 0xFF0A141Eu);
    EXPECT_LT(source.most, size_t{1} << 20);
    image_free(img);
}

TEST(Image, MissingGameFileGivesNull) { EXPECT_EQ(image_load_png("graphics/none/none.png"), nullptr); }

struct Sink {
    std::string bytes;
    // SIZE_MAX means the sink never fails; a smaller value makes any write that would take the
    // total past it return -1.
    size_t fail_after = SIZE_MAX;
};

int sink_write(void *context, const void *data, size_t n) {
    auto *s = static_cast<Sink *>(context);
    // The check covers the bytes already held plus this piece, so a piece that would cross the
    // limit is refused whole.
    if (s->bytes.size() + n > s->fail_after) return -1;
    s->bytes.append(static_cast<const char *>(data), n);
    return 0;
}

TEST(Image, EncodedFramesReadBackUnchanged) {
    std::vector<uint32_t> pixels(5 * 3);
    // i % 4 sets the alpha to 0x00, 0x11, 0x22 or 0x33; for example, i = 5 gives 0x11000000 +
    // 0x050A0F = 0x11050A0F. Without alpha, the read-back must have alpha 0xFF.
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<uint32_t>(0x11000000u * (i % 4) + 0x010203u * i);
    for (const bool alpha : {false, true}) {
        Sink sink;
        ASSERT_EQ(image_encode_png(sink_write, &sink, pixels.data(), 5, 3, 5, alpha), 0);
        Sprite *img = decode(sink.bytes);
        ASSERT_NE(img, nullptr);
        for (size_t i = 0; i < pixels.size(); i++) {
            const uint32_t want = alpha ? pixels[i] : (pixels[i] | 0xFF000000u);
            EXPECT_EQ(img->pixels[i], want) << "alpha " << alpha << " pixel " << i;
        }
        image_free(img);
    }
    Sink failing;
    failing.fail_after = 20;
    EXPECT_EQ(image_encode_png(sink_write, &failing, pixels.data(), 5, 3, 5, false), -1);
    Sink sink;
    // A width of 0 must fail with -1 on a working sink.
    EXPECT_EQ(image_encode_png(sink_write, &sink, pixels.data(), 0, 3, 5, false), -1);
}

TEST(Image, NativeFilesRoundTrip) {
    vektest::TempDir dir;
    const uint32_t pixels[] = {0xFF102030u, 0x80405060u};
    const std::string path = dir.file("two.png");
    // These calls take a host path under the temporary folder; the alpha-0x80 pixel must come back
    // with its alpha, so the image is in alpha mode.
    ASSERT_EQ(image_write_png_native(path.c_str(), pixels, 2, 1, true), 0);
    Sprite *img = image_load_png_native(path.c_str());
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->pixels[0], pixels[0]);
    EXPECT_EQ(img->pixels[1], pixels[1]);
    EXPECT_EQ(img->mode, SPRITE_ALPHA);
    image_free(img);
    EXPECT_EQ(image_load_png_native(dir.file("missing.png").c_str()), nullptr);
    EXPECT_NE(image_write_png_native(dir.file("no/such/folder.png").c_str(), pixels, 2, 1, true), 0);
}

TEST(Image, NewImagesAndOversizedRequests) {
    Sprite *img = image_new(3, 2);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->mode, SPRITE_ALPHA);
    EXPECT_EQ(img->width, 3);
    EXPECT_EQ(img->height, 2);
    image_free(img);
    // Freeing null must be accepted; the broken-file test relies on this.
    image_free(nullptr);
    // 65535 x 65535 must not return at all: the guard turns the fatal exit into AppExit, which
    // must carry status 1.
    vektest::ExitThrows guard;
    try {
        image_new(65535, 65535);
        ADD_FAILURE() << "an oversized image must be fatal";
    } catch (const vektest::AppExit &e) {
        EXPECT_EQ(e.status, 1);
    }
}

TEST(Screenshot, NameHoldsTheLocalTimeDigits) {
    char name[SCREENSHOT_NAME_SIZE];
    screenshot_name(name, 2021, 1, 2, 3, 4, 5);
    EXPECT_STREQ(name, "screenshots/tarvine_20210102030405.png");
    // Each field is cut to its last digits: year 12345 gives 2345 and month 112 gives 12, while
    // second 60 is written as given.
    screenshot_name(name, 12345, 112, 31, 23, 59, 60);
    EXPECT_STREQ(name, "screenshots/tarvine_23451231235960.png");
}

TEST(Screenshot, UnwritableTargetIsFatal) {
    vektest::ExitThrows guard;
    // No file system is started in this test, so the save must end the game with status 1.
    try {
        image_save_png("screenshots/x.png");
        ADD_FAILURE() << "writing without a file system must be fatal";
    } catch (const vektest::AppExit &e) {
        EXPECT_EQ(e.status, 1);
    }
}

}  // namespace
