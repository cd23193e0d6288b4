// The picture decoder on real files, with no OpenGL anywhere in the process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "picture/JpegDecoder.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path WriteFixture(const std::string& name, const std::string& bytes) {
    const fs::path dir = fs::temp_directory_path() / ("voxtra-decoder-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

struct Result {
    bool usable = false;
    DecodedPicture picture;
    std::string reason;
    std::string printed;  // standard output and error together
};

Result Decode(const fs::path& path, int maxSide) {
    Result r;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.usable = DecodeJpegFile(path.c_str(), maxSide, r.picture, r.reason);
    r.printed = testing::internal::GetCapturedStderr();
    r.printed += testing::internal::GetCapturedStdout();
    return r;
}

TEST(JpegDecoder, DecodesAndFitsThePictureInsideTheLimit) {
    struct Case {
        int maxSide;
        int side;  // the default picture is square: 1/2, 1/4 or 1/8 scale, then averaging
    } cases[] = {{TextureSideCeiling, 256}, {128, 128}, {100, 64}, {20, 20}, {1, 1}};
    for (const Case& c : cases) {
        const Result r = Decode(VOXTRA_DEFAULT_PICTURE, c.maxSide);
        ASSERT_TRUE(r.usable) << r.reason;
        EXPECT_EQ(r.picture.width, c.side) << c.maxSide;
        EXPECT_EQ(r.picture.height, c.side) << c.maxSide;
        EXPECT_EQ(r.picture.pixels.size(), size_t(c.side) * c.side * 3) << c.maxSide;
        EXPECT_EQ(r.reason, "");
        EXPECT_EQ(r.printed, "");
    }
}

// libjpeg warns about a few stray bytes before the end marker but decodes
// every pixel: the picture is used, and a picture that is used prints nothing.
TEST(JpegDecoder, StrayBytesBeforeTheEndMarkerAreUsedQuietly) {
    const std::string whole = ReadBytes(VOXTRA_DEFAULT_PICTURE);
    ASSERT_GT(whole.size(), 2u);
    ASSERT_EQ(whole.substr(whole.size() - 2), "\xFF\xD9");
    const fs::path stray =
        WriteFixture("stray.jpg", whole.substr(0, whole.size() - 2) + "stray" + whole.substr(whole.size() - 2));

    const Result clean = Decode(VOXTRA_DEFAULT_PICTURE, TextureSideCeiling);
    const Result r = Decode(stray, TextureSideCeiling);
    ASSERT_TRUE(r.usable) << r.reason;
    EXPECT_EQ(r.printed, "");
    EXPECT_EQ(r.reason, "");
    EXPECT_EQ(r.picture.pixels, clean.picture.pixels);
}

TEST(JpegDecoder, RefusesWhatIsNotAPictureWithOneLineOfReason) {
    const std::string whole = ReadBytes(VOXTRA_DEFAULT_PICTURE);
    struct Case {
        const char* label;
        fs::path path;
        const char* reason;
    } cases[] = {
        {"missing", WriteFixture("unused", "").parent_path() / "missing.jpg", "no such file or directory"},
        {"directory", WriteFixture("unused", "").parent_path(), "not a regular file"},
        {"empty", WriteFixture("empty.jpg", ""), "empty input file"},
        {"text", WriteFixture("text.jpg", std::string(500, 'x')), "not a JPEG file"},
        {"truncated", WriteFixture("truncated.jpg", whole.substr(0, whole.size() / 2)), "premature end of JPEG file"},
    };
    for (const Case& c : cases) {
        const Result r = Decode(c.path, TextureSideCeiling);
        EXPECT_FALSE(r.usable) << c.label;
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.label << ": " << r.reason;
        EXPECT_EQ(r.reason.find('\n'), std::string::npos) << c.label;
        EXPECT_TRUE(r.picture.pixels.empty()) << c.label;
        EXPECT_EQ(r.picture.width, 0) << c.label;
        EXPECT_EQ(r.printed, "") << c.label;
    }
}

// A header and then zeros for ever (a sparse file, so the disk holds none of
// them): the verdict comes from the first bytes, not after reading them all.
TEST(JpegDecoder, AFileThatGoesOnPastItsPictureIsNotReadToTheEnd) {
    const std::string whole = ReadBytes(VOXTRA_DEFAULT_PICTURE);
    // Everything up to the start of the entropy-coded data.
    const size_t scan = whole.find("\xff\xda");
    ASSERT_NE(scan, std::string::npos);
    const size_t data = scan + 2 + (size_t(uint8_t(whole[scan + 2])) << 8 | uint8_t(whole[scan + 3]));
    const fs::path path = WriteFixture("endless.jpg", whole.substr(0, data));
    fs::resize_file(path, uint64_t{8} << 30);
    const Result r = Decode(path, TextureSideCeiling);
    EXPECT_EQ(r.reason.find('\n'), std::string::npos) << r.reason;
    EXPECT_EQ(r.printed, "");
    fs::remove(path);
}

}  // namespace
