// Temporary stand-in for the saver's decoder: plain libjpeg, RGB output.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "render/JpegDecoder.h"
#include "shell/Settings.h"

namespace {
// What an error needs to get back to DecodeJpegFile: the jump target and the message. client_data
// leads from libjpeg's struct to it.
struct Session {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    std::jmp_buf escape{};
    char reason[JMSG_LENGTH_MAX] = "";
};
// libjpeg requires that error_exit does not return, so this stores the message and jumps.
[[noreturn]] void OnError(j_common_ptr cinfo) {
    Session& s = *static_cast<Session*>(cinfo->client_data);
    (*cinfo->err->format_message)(cinfo, s.reason);
    std::longjmp(s.escape, 1);
}
}  // namespace

bool DecodeJpegFile(const char* fileName, int maxSide, DecodedPicture& picture, std::string& reason) {
    picture = DecodedPicture();
    std::FILE* file = OpenRegularFileForReading(fileName);
    if (file == nullptr) {
        reason = "cannot be opened";
        return false;
    }
    Session s;
    s.cinfo.err = jpeg_std_error(&s.errors);
    s.errors.error_exit = OnError;
    s.cinfo.client_data = &s;
    // Zero on the first pass; OnError comes back here with 1, and the file and decoder are
    // released.
    if (setjmp(s.escape)) {
        jpeg_destroy_decompress(&s.cinfo);
        std::fclose(file);
        reason = s.reason;
        picture = DecodedPicture();
        return false;
    }
    jpeg_create_decompress(&s.cinfo);
    jpeg_stdio_src(&s.cinfo, file);
    jpeg_read_header(&s.cinfo, TRUE);
    s.cinfo.out_color_space = JCS_RGB;
    // Takes the mildest reduction that fits. With maxSide 2048, a 5000x3000 picture is tried at
    // 5000x3000 and 2500x1500, then kept at 1250x750.
    for (unsigned d = 1; d <= 8; d *= 2) {
        s.cinfo.scale_num = 1;
        s.cinfo.scale_denom = d;
        jpeg_calc_output_dimensions(&s.cinfo);
        if (int(s.cinfo.output_width) <= maxSide && int(s.cinfo.output_height) <= maxSide) break;
    }
    jpeg_start_decompress(&s.cinfo);
    const unsigned w = s.cinfo.output_width, h = s.cinfo.output_height;
    picture.pixels.resize(size_t(w) * h * 3);
    while (s.cinfo.output_scanline < h) {
        // libjpeg delivers the top row first: with three rows, scanline 0 goes to row 2.
        JSAMPROW row = &picture.pixels[size_t(h - 1 - s.cinfo.output_scanline) * w * 3];
        jpeg_read_scanlines(&s.cinfo, &row, 1);
    }
    jpeg_finish_decompress(&s.cinfo);
    jpeg_destroy_decompress(&s.cinfo);
    std::fclose(file);
    picture.width = int(w);
    picture.height = int(h);
    return true;
}
