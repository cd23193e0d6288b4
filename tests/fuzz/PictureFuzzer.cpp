// The picture decoder on arbitrary bytes as the picture file, without an
// OpenGL context, as nothing guarantees one while a picture is read: no
// crash, no leak, and memory bounded whatever size the header claims (the
// run sets libFuzzer's -rss_limit_mb and -malloc_limit_mb).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/JpegTexture.h"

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

    std::string name = picturePath;
    JpegTexture picture;
    // Debug mode reports every refused picture on standard error; keep it to
    // a few inputs so the log stays readable.
    picture.SetDebugMode(size % 64 == 0);
    picture.LoadFromFile(name.data());
    // With no context there is no texture to make, whatever was decoded.
    if (picture.BindAsTexture() != 0) {
        std::fprintf(stderr, "picture: a texture name without an OpenGL context\n");
        std::abort();
    }
    return 0;
}
