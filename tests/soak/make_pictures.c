/* Writes the pictures that tests/soak/bad_input.py gives the saver, all made
 * here: usage: make_pictures DIR. Colour pictures are orange (255, 128, 0),
 * a colour no falling piece has, so a textured cube can be told from the
 * rest on the screen. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

enum Kind { Baseline, Progressive, Arithmetic, Grey, Cmyk };

static int Write(const char* dir, const char* name, enum Kind kind, int w, int h) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    FILE* f = fopen(path, "wb");
    if (f == NULL) return 1;
    struct jpeg_compress_struct c;
    struct jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = (JDIMENSION)w;
    c.image_height = (JDIMENSION)h;
    c.input_components = kind == Grey ? 1 : kind == Cmyk ? 4 : 3;
    c.in_color_space = kind == Grey ? JCS_GRAYSCALE : kind == Cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 80, TRUE);
    if (kind == Progressive) jpeg_simple_progression(&c);
    if (kind == Arithmetic) c.arith_code = TRUE;
    jpeg_start_compress(&c, TRUE);
    JSAMPLE* row = malloc((size_t)w * 4);
    for (int x = 0; x < w; ++x) {
        JSAMPLE* p = row + (size_t)x * c.input_components;
        if (kind == Grey) {
            p[0] = (JSAMPLE)((x / 4) % 2 ? 230 : 30);  /* stripes */
        } else if (kind == Cmyk) {
            /* Stored inverted, as Adobe's marker (written by default) says:
             * no cyan, half magenta, full yellow, no black. */
            p[0] = 255; p[1] = 128; p[2] = 0; p[3] = 255;
        } else {
            p[0] = 255; p[1] = 128; p[2] = 0;
        }
    }
    for (int y = 0; y < h; ++y) {
        JSAMPROW r = row;
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    free(row);
    return fclose(f) != 0;
}

/* A copy of `from` with its frame header claiming w x h pixels, or cut to
 * `keep` bytes when keep > 0. */
static int Doctor(const char* dir, const char* from, const char* name, int w, int h, long keep) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", dir, from);
    FILE* f = fopen(path, "rb");
    if (f == NULL) return 1;
    static unsigned char data[1 << 20];
    const size_t n = fread(data, 1, sizeof data, f);
    fclose(f);
    size_t out = n;
    if (keep > 0) out = (size_t)keep < n ? (size_t)keep : n;
    if (w > 0) {
        for (size_t i = 0; i + 9 < n; ++i)
            if (data[i] == 0xFF && (data[i + 1] == 0xC0 || data[i + 1] == 0xC2)) {
                data[i + 5] = (unsigned char)(h >> 8); data[i + 6] = (unsigned char)h;
                data[i + 7] = (unsigned char)(w >> 8); data[i + 8] = (unsigned char)w;
                break;
            }
    }
    snprintf(path, sizeof path, "%s/%s", dir, name);
    f = fopen(path, "wb");
    if (f == NULL) return 1;
    fwrite(data, 1, out, f);
    return fclose(f) != 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_pictures DIR\n");
        return 2;
    }
    const char* d = argv[1];
    int failed = 0;
    failed |= Write(d, "orange.jpg", Baseline, 64, 48);
    failed |= Write(d, "progressive.jpg", Progressive, 64, 48);
    failed |= Write(d, "arithmetic.jpg", Arithmetic, 64, 48);
    failed |= Write(d, "grey.jpg", Grey, 64, 48);
    failed |= Write(d, "cmyk.jpg", Cmyk, 64, 48);
    failed |= Write(d, "one-pixel.jpg", Baseline, 1, 1);
    failed |= Write(d, "large.jpg", Baseline, 6000, 4000);
    failed |= Doctor(d, "orange.jpg", "claims-65000-square.jpg", 65000, 65000, 0);
    failed |= Doctor(d, "progressive.jpg", "progressive-claims-16000-square.jpg", 16000, 16000, 0);
    failed |= Doctor(d, "orange.jpg", "truncated.jpg", 0, 0, 300);
    failed |= Doctor(d, "orange.jpg", "header-only.jpg", 0, 0, 160);
    return failed;
}
