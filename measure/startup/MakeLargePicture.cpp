// Writes a large JPEG photograph-like test picture (smooth colour fields with
// fine grain) row by row, so even 12000 x 9000 needs little memory.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>  // after cstdio: it needs FILE and size_t

// Fills one row buffer at a time and hands it to libjpeg, so memory does not grow with the number
// of rows; bad arguments or an unopenable output end with status 2.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT OUT.jpg\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    std::FILE* out = std::fopen(argv[3], "wb");
    if (width <= 0 || height <= 0 || out == nullptr) return 2;

    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // Must precede jpeg_create_compress, which can already report errors through it.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Reads in_color_space, so that is set first; the quality follows because the defaults would
    // overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);

    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    uint32_t grain = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Unsigned overflow wraps, and the fixed seed gives the same grain on every run.
            grain = grain * 1664525u + 1013904223u;
            // The top four bits, 0 to 15, become -8 to 7; sharing g across the channels varies
            // brightness, hardly hue.
            const int g = static_cast<int>(grain >> 28) - 8;
            const double u = x / 700.0, v = y / 500.0;
            const int r = static_cast<int>(128 + 90 * std::sin(u) * std::cos(v * 0.7)) + g;
            const int gr = static_cast<int>(120 + 80 * std::sin(v + u * 0.3)) + g;
            const int b = static_cast<int>(110 + 70 * std::cos(u * 0.5 - v)) + g;
            // Red spans 128 ± 90 plus grain, 30 to 225, so the clamp matters only if the
            // amplitudes grow.
            row[3 * x] = static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
            row[3 * x + 1] = static_cast<uint8_t>(gr < 0 ? 0 : gr > 255 ? 255 : gr);
            row[3 * x + 2] = static_cast<uint8_t>(b < 0 ? 0 : b > 255 ? 255 : b);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Writes out the remaining buffered data, so it comes before fclose.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(out);
    return 0;
}
