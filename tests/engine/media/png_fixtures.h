// PNG files made for the tests of what an image costs to read.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

namespace vektest {

// A PNG written by libpng itself into memory: `write` gets the write struct and its info, already
// set to write into the result. Empty (and a test failure) when libpng gives up.
template <typename Write>
std::string write_png(Write write) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test image";
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string *>(png_get_io_ptr(p))->append(reinterpret_cast<const char *>(data), n);
        },
        [](png_structp) {});
    write(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A PNG whose header claims width x height RGB pixels, written row by row from one zero row, so the
// file stays small however large the image: libpng itself compresses the zeros.
inline std::string zero_png(uint32_t width, uint32_t height, uint32_t rows_written) {
    return write_png([&](png_structp png, png_infop info) {
        std::vector<uint8_t> zero(size_t{width} * 3);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png, 0, PNG_FILTER_NONE);  // no filter search: the rows are all zero anyway
        png_set_compression_level(png, 1);
        png_write_info(png, info);
        for (uint32_t y = 0; y < rows_written; y++) png_write_row(png, zero.data());
        if (rows_written == height) png_write_end(png, info);
    });
}

// The signature and header, then the start of an image data chunk that the file never finishes.
inline std::string header_only_png(uint32_t width, uint32_t height) {
    std::string out = zero_png(width, height, 0);
    out.append("\0\0\x10\0IDAT\x78\x9c\x01\x02\x03\x04\x05\x06\x07\x08\x09", 19);
    return out;
}

// A 1 x 1 image with text chunks of each kind (tEXt, and zTXt and iTXt each inflating to 7.9 MB,
// the most libpng inflates by default), then `copies` of each of them before the image data and as
// many after it: a file of a few megabytes libpng would keep gigabytes of.
inline std::string png_with_text(int copies) {
    const std::string long_text(7900000, 'a');
    const std::string out = write_png([&](png_structp png, png_infop info) {
        char key[] = "Comment";
        char small[] = "small";
        png_text texts[3] = {};
        texts[0] = {PNG_TEXT_COMPRESSION_NONE, key, small, 5, 0, nullptr, nullptr};
        texts[1] = {PNG_TEXT_COMPRESSION_zTXt, key, const_cast<char *>(long_text.c_str()), long_text.size(), 0, nullptr, nullptr};
        texts[2] = {PNG_ITXT_COMPRESSION_zTXt, key, const_cast<char *>(long_text.c_str()), 0, long_text.size(), nullptr, nullptr};
        std::vector<uint8_t> pixel = {10, 20, 30};
        png_bytep rows[] = {pixel.data()};
        png_set_IHDR(png, info, 1, 1, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_text(png, info, texts, 3);
        png_set_rows(png, info, rows);
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    });

    // The chunks as written, the text ones gathered and repeated around the image data.
    std::string before, text, after;
    for (size_t at = 8; at + 12 <= out.size();) {
        const auto *p = reinterpret_cast<const uint8_t *>(out.data() + at);
        const size_t length = size_t{p[0]} << 24 | size_t{p[1]} << 16 | size_t{p[2]} << 8 | p[3];
        const std::string chunk = out.substr(at, length + 12);
        const std::string type = chunk.substr(4, 4);
        if (type == "tEXt" || type == "zTXt" || type == "iTXt") text += chunk;
        else if (type == "IHDR") before += chunk;
        else after += chunk;
        at += length + 12;
    }
    std::string repeated;
    for (int i = 0; i < copies; i++) repeated += text;
    const size_t iend = after.size() - 12;
    return out.substr(0, 8) + before + repeated + after.substr(0, iend) + repeated + after.substr(iend);
}

}  // namespace vektest
