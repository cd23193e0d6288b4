// The picture decoder on arbitrary bytes as the picture file: no crash, no
// leak, nothing printed, memory bounded whatever size the header claims (the
// run sets libFuzzer's -rss_limit_mb and -malloc_limit_mb), and a picture
// that decodes fits the limit with every pixel present.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "picture/JpegDecoder.h"

namespace {

std::string picturePath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/voxtra-picture-fuzz-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) std::abort();
    close(fd);
    picturePath = pattern;
    std::atexit([] { std::remove(picturePath.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* out = std::fopen(picturePath.c_str(), "wb");
    if (out == nullptr || (size != 0 && std::fwrite(data, 1, size, out) != size) || std::fclose(out) != 0)
        std::abort();

    // Small limits as well as the texture's, so that the averaging down
    // after libjpeg's smallest scale is reached too.
    const int maxSide = size % 3 == 0 ? TextureSideCeiling : int(size % 61) + 1;
    DecodedPicture picture;
    std::string reason;
    if (DecodeJpegFile(picturePath.c_str(), maxSide, picture, reason)) {
        if (picture.width < 1 || picture.height < 1 || picture.width > maxSide || picture.height > maxSide ||
            picture.pixels.size() != size_t(picture.width) * picture.height * 3 || !reason.empty()) {
            std::fprintf(stderr, "picture: %d x %d within %d, %zu bytes\n", picture.width, picture.height,
                         maxSide, picture.pixels.size());
            std::abort();
        }
    } else if (reason.empty() || !picture.pixels.empty() || reason.find('\n') != std::string::npos) {
        std::fprintf(stderr, "picture: refused without a one-line reason or with pixels\n");
        std::abort();
    }
    return 0;
}
