#include "picture/JpegDecoder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

// jpeglib.h relies on <cstdio> for FILE.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/Files.h"

namespace {

// Bounds decoding time, and every buffer sized from the header: even at 1/8
// scale such a picture decodes into at most 4 million pixels.
constexpr uint64_t MaxSourcePixels = uint64_t{1} << 28;
// libjpeg's own buffers. A multi-scan picture keeps the coefficients of the
// whole picture at full size, whatever the output scale.
constexpr long MaxDecoderMemory = 256L << 20;
// Legitimate progressive pictures have about ten scans, and every scan
// revisits the whole picture: a flood of them would take minutes.
constexpr int MaxScans = 256;
// A picture's compressed data stays well within a few bytes per pixel; a
// file that goes on much longer (a header followed by a gigabyte of zeros)
// is no picture, and reading it to the end would hold the first frame back.
constexpr uint64_t MaxBytesBeforeHeader = 16u << 20;
constexpr uint64_t MaxBytesPerPixel = 16;

// Everything a decode touches after setjmp lives here rather than in locals
// of the function that called setjmp, so nothing is indeterminate after
// libjpeg jumps back.
struct DecodeSession {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf escape{};
    char reason[JMSG_LENGTH_MAX + 64] = "";
    std::vector<unsigned char> decoded;  // RGB at the decoded scale, bottom row first
    std::vector<JSAMPLE> inkRow;         // one CMYK scanline
    int width = 0;
    int height = 0;
    uint64_t bytesRead = 0;
    uint64_t byteLimit = MaxBytesBeforeHeader;
    boolean (*fillFromFile)(j_decompress_ptr) = nullptr;  // the stdio or memory source's own
};

DecodeSession& SessionOf(j_common_ptr cinfo) {
    return *static_cast<DecodeSession*>(cinfo->client_data);
}

[[noreturn]] void Refuse(j_common_ptr cinfo, const char* format, unsigned a = 0, unsigned b = 0) {
    DecodeSession& session = SessionOf(cinfo);
    std::snprintf(session.reason, sizeof session.reason, format, a, b);
    std::longjmp(session.escape, 1);
}

// The stdio source's refill, counting what it reads against the limit.
boolean FillCounted(j_decompress_ptr cinfo) {
    DecodeSession& session = SessionOf(reinterpret_cast<j_common_ptr>(cinfo));
    const boolean filled = session.fillFromFile(cinfo);
    session.bytesRead += cinfo->src->bytes_in_buffer;
    if (session.bytesRead > session.byteLimit)
        Refuse(reinterpret_cast<j_common_ptr>(cinfo), "the file goes on far longer than a picture's data");
    return filled;
}

// Replaces libjpeg's handler, which would end the process.
[[noreturn]] void OnDecodeError(j_common_ptr cinfo) {
    DecodeSession& session = SessionOf(cinfo);
    (*cinfo->err->format_message)(cinfo, session.reason);
    std::longjmp(session.escape, 1);
}

// Warnings that leave every pixel intact; the others mean missing or garbled
// image data, which libjpeg would paper over with grey.
bool IsHarmless(int code) {
    switch (code) {
        case JWRN_EXTRANEOUS_DATA:
        case JWRN_JFIF_MAJOR:
        case JWRN_ADOBE_XFORM:
        case JWRN_BOGUS_ICC:
            return true;
        default:
            return false;
    }
}

// A harmless warning is counted and otherwise kept quiet: the picture is used,
// and a picture that is used prints nothing.
void OnDecodeMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace output
    if (!IsHarmless(cinfo->err->msg_code)) OnDecodeError(cinfo);
    cinfo->err->num_warnings++;
}

void OnDecodeProgress(j_common_ptr cinfo) {
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > MaxScans)
        Refuse(cinfo, "more than %u scans", MaxScans);
}

// Adobe's writers store ink inverted (255 = no ink), and their marker is the
// only sign of it; without the marker the ink is taken as stored.
void InkToRgb(const JSAMPLE* ink, unsigned char* rgb, unsigned count, bool inverted) {
    for (unsigned i = 0; i < count; ++i, ink += 4, rgb += 3) {
        const unsigned k = inverted ? ink[3] : 255u - ink[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned paper = inverted ? ink[c] : 255u - ink[c];
            rgb[c] = static_cast<unsigned char>((paper * k + 127) / 255);
        }
    }
}

// Decodes from file, or from the bytes at memory when file is null.
bool Decode(DecodeSession& s, std::FILE* file, const unsigned char* memory, size_t size, int sideLimit) {
    j_common_ptr common = reinterpret_cast<j_common_ptr>(&s.cinfo);
    s.cinfo.err = jpeg_std_error(&s.errors);
    s.errors.error_exit = OnDecodeError;
    s.errors.emit_message = OnDecodeMessage;
    s.cinfo.client_data = &s;
    if (setjmp(s.escape)) {
        jpeg_destroy_decompress(&s.cinfo);
        return false;
    }
    jpeg_create_decompress(&s.cinfo);
    s.cinfo.mem->max_memory_to_use = MaxDecoderMemory;
    s.progress.progress_monitor = OnDecodeProgress;
    s.cinfo.progress = &s.progress;
    if (file)
        jpeg_stdio_src(&s.cinfo, file);
    else
        jpeg_mem_src(&s.cinfo, memory, static_cast<unsigned long>(size));
    s.fillFromFile = s.cinfo.src->fill_input_buffer;
    s.cinfo.src->fill_input_buffer = FillCounted;
    jpeg_read_header(&s.cinfo, TRUE);
    s.byteLimit = s.bytesRead + MaxBytesBeforeHeader +
                  MaxBytesPerPixel * uint64_t{s.cinfo.image_width} * s.cinfo.image_height;

    bool ink = false;
    switch (s.cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
            s.cinfo.out_color_space = JCS_RGB;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            s.cinfo.out_color_space = JCS_CMYK;
            ink = true;
            break;
        default:
            Refuse(common, "unsupported colour space of %u components", s.cinfo.num_components);
    }
    if (uint64_t{s.cinfo.image_width} * s.cinfo.image_height > MaxSourcePixels)
        Refuse(common, "%u x %u pixels are too many", s.cinfo.image_width, s.cinfo.image_height);

    // libjpeg scales down while decoding for little more than the cost of the
    // smaller picture.
    for (unsigned denominator = 1;; denominator *= 2) {
        s.cinfo.scale_num = 1;
        s.cinfo.scale_denom = denominator;
        jpeg_calc_output_dimensions(&s.cinfo);
        const bool fits = s.cinfo.output_width <= unsigned(sideLimit) &&
                          s.cinfo.output_height <= unsigned(sideLimit);
        if (fits || denominator == 8) break;
    }
    if (jpeg_has_multiple_scans(&s.cinfo)) {
        uint64_t coefficientBytes = 0;
        for (int c = 0; c < s.cinfo.num_components; ++c) {
            const jpeg_component_info& component = s.cinfo.comp_info[c];
            coefficientBytes +=
                uint64_t{component.width_in_blocks} * component.height_in_blocks * sizeof(JBLOCK);
        }
        if (coefficientBytes > uint64_t(MaxDecoderMemory))
            Refuse(common, "a multi-scan picture of %u x %u pixels needs too much memory",
                   s.cinfo.image_width, s.cinfo.image_height);
    }

    jpeg_start_decompress(&s.cinfo);
    const unsigned w = s.cinfo.output_width;
    const unsigned h = s.cinfo.output_height;
    if (s.cinfo.output_components != (ink ? 4 : 3)) Refuse(common, "unexpected output format");
    s.decoded.resize(size_t{w} * h * 3);
    if (ink) s.inkRow.resize(size_t{w} * 4);
    const bool inverted = s.cinfo.saw_Adobe_marker;
    while (s.cinfo.output_scanline < h) {
        unsigned char* target = &s.decoded[size_t{h - 1 - s.cinfo.output_scanline} * w * 3];
        JSAMPROW row = ink ? s.inkRow.data() : target;
        if (jpeg_read_scanlines(&s.cinfo, &row, 1) != 1) Refuse(common, "the decoder stalled");
        if (ink) InkToRgb(s.inkRow.data(), target, w, inverted);
    }
    // Every pixel is decoded: what follows up to the end marker cannot change
    // the picture, and a single-scan file may go on for ever.
    if (jpeg_has_multiple_scans(&s.cinfo))
        jpeg_finish_decompress(&s.cinfo);
    else
        jpeg_abort_decompress(&s.cinfo);
    jpeg_destroy_decompress(&s.cinfo);
    s.width = int(w);
    s.height = int(h);
    return true;
}

// The largest size within limit x limit with the picture's proportions.
void FitInside(int& w, int& h, int limit) {
    if (w <= limit && h <= limit) return;
    if (w >= h) {
        h = std::max(1, int((int64_t{h} * limit + w / 2) / w));
        w = limit;
    } else {
        w = std::max(1, int((int64_t{w} * limit + h / 2) / h));
        h = limit;
    }
}
// libjpeg's messages start with a capital; the reason reads on after a
// colon, so it starts in lower case, keeping acronyms such as "JPEG".
std::string AsReason(const char* text) {
    std::string reason = text;
    if (reason.size() >= 2 && std::isupper(static_cast<unsigned char>(reason[0])) &&
        std::islower(static_cast<unsigned char>(reason[1])))
        reason[0] = char(std::tolower(static_cast<unsigned char>(reason[0])));
    return reason;
}

}  // namespace

// Each target pixel is the mean of the source pixels it covers, so shrinking
// keeps fine detail as its average colour instead of skipping it.
std::vector<unsigned char> ShrinkPixels(const unsigned char* source, int sw, int sh, int tw, int th) {
    std::vector<unsigned char> target(size_t(tw) * th * 3);
    unsigned char* out = target.data();
    for (int y = 0; y < th; ++y) {
        const int y0 = int(int64_t{y} * sh / th);
        const int y1 = std::max(y0 + 1, int(int64_t{y + 1} * sh / th));
        for (int x = 0; x < tw; ++x) {
            const int x0 = int(int64_t{x} * sw / tw);
            const int x1 = std::max(x0 + 1, int(int64_t{x + 1} * sw / tw));
            uint64_t sum[3] = {0, 0, 0};
            for (int yy = y0; yy < y1; ++yy) {
                const unsigned char* p = source + (size_t(yy) * sw + x0) * 3;
                for (int xx = x0; xx < x1; ++xx, p += 3) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            const uint64_t count = uint64_t(y1 - y0) * (x1 - x0);
            for (int c = 0; c < 3; ++c) *out++ = static_cast<unsigned char>((sum[c] + count / 2) / count);
        }
    }
    return target;
}

bool DecodeJpegFile(const char* fileName, int maxSide, DecodedPicture& picture, std::string& reason) {
    picture = DecodedPicture();
    reason.clear();
    if (fileName == nullptr || maxSide < 1) {
        reason = fileName == nullptr ? "no file name" : "no room for a picture";
        return false;
    }
    const unsigned char* builtIn = nullptr;
    size_t builtInSize = 0;
    const bool fromProgram = fileName[0] == '\0' && BuiltInPicture(builtIn, builtInSize);
    std::FILE* file = fromProgram ? nullptr : OpenRegularFileForReading(fileName);
    if (file == nullptr && !fromProgram) {
        const std::string problem = RegularFileProblem(fileName);
        reason = AsReason(problem.empty() ? "cannot be opened for reading" : problem.c_str());
        return false;
    }
    DecodeSession session;
    const bool decoded = Decode(session, file, builtIn, builtInSize, maxSide);
    if (file) std::fclose(file);
    if (!decoded) {
        reason = AsReason(session.reason);
        return false;
    }
    // Still too large after libjpeg's smallest scale: average down ourselves.
    int w = session.width;
    int h = session.height;
    FitInside(w, h, maxSide);
    if (w != session.width || h != session.height)
        picture.pixels = ShrinkPixels(session.decoded.data(), session.width, session.height, w, h);
    else
        picture.pixels.swap(session.decoded);
    picture.width = w;
    picture.height = h;
    return true;
}
