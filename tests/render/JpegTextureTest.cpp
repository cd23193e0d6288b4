// JpegTexture against pictures written by libjpeg's compressor at test time
// and the OpenGL of a real GLUT window.
#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "render/JpegTexture.h"

namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

// A picture of two halves, in the colour space and coding it is stored with.
struct Picture {
    // At three bytes a pixel a row is 37 * 3 = 111 bytes, one short of a multiple of four, so a
    // wrong row alignment skews the picture or runs past its buffer.
    int width = 37;  // odd, so unpadded rows matter
    int height = 32;
    Rgb top{230, 120, 40};
    Rgb bottom{30, 60, 200};
    J_COLOR_SPACE stored = JCS_YCbCr;
    bool adobeInk = true;  // ink pictures: inverted, with Adobe's marker
    bool progressive = false;
    bool arithmetic = false;
    std::vector<jpeg_scan_info> scans;  // a scan script of its own, if any
};

// Starts from the defaults, so a case names just the fields in which it differs.
template <typename Change>
Picture With(Change change) {
    Picture p;
    change(p);
    return p;
}

fs::path FixtureDir() {
    // Made on the first call and shared by all tests; GlutWindow::TearDown removes it. mkdtemp
    // writes the final name over the X's, which is why the pattern is a mutable string.
    static const fs::path dir = [] {
        std::string pattern = fs::temp_directory_path() / "voxtra-texture-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return fs::path(pattern);
    }();
    return dir;
}

// Ink that prints the colour: black for the shade, the rest in C, M and Y.
void RgbToInk(Rgb c, bool inverted, JSAMPLE* ink) {
    // The default top (230, 120, 40) has 230 as its largest channel: C = 0, M = 255 - 133 = 122, Y
    // = 255 - 44 = 211 and K = 25, or 255, 133, 44, 230 when inverted. Pure black would divide by
    // zero and is printed with K alone.
    const int most = std::max({c.r, c.g, c.b});
    const int paper[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) ink[i] = JSAMPLE(most == 0 ? 0 : 255 - paper[i] * 255 / most);
    ink[3] = JSAMPLE(255 - most);
    if (inverted)
        for (int i = 0; i < 4; ++i) ink[i] = JSAMPLE(255 - ink[i]);
}

// The ASSERT leaves only this function, so a caller carries on after a failed open. Errors inside
// libjpeg end the whole test program, as its standard error manager exits.
void WriteJpeg(const fs::path& path, const Picture& p) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    // Set before jpeg_create_compress, which may already report errors through it.
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, file);
    const bool grey = p.stored == JCS_GRAYSCALE;
    const bool ink = p.stored == JCS_CMYK || p.stored == JCS_YCCK;
    c.image_width = JDIMENSION(p.width);
    c.image_height = JDIMENSION(p.height);
    // The input format has to be known before jpeg_set_defaults, which chooses its settings from
    // in_color_space. jpeg_set_colorspace then replaces the stored colour space and the component
    // table, so the adjustments to components, marker and scans come after both.
    c.input_components = grey ? 1 : ink ? 4 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : ink ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, p.stored);
    jpeg_set_quality(&c, 95, TRUE);
    // jpeg_set_colorspace sets this flag itself, so the choice has to follow it. Without the
    // marker the samples are written as plain ink amounts.
    if (ink) c.write_Adobe_marker = p.adobeInk;
    // Full-resolution colour, so that reduced scales never mix the halves.
    c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
    if (p.progressive) jpeg_simple_progression(&c);
    if (!p.scans.empty()) {
        // libjpeg keeps the pointer instead of copying the script; the picture outlives the
        // compression, so it stays valid.
        c.scan_info = p.scans.data();
        c.num_scans = int(p.scans.size());
    }
    c.arith_code = p.arithmetic;
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(size_t(p.width) * c.input_components);
    while (c.next_scanline < c.image_height) {
        // With 32 rows the colour changes at row 16, a multiple of 8, so no 8 x 8 block holds both
        // halves.
        const Rgb colour = int(c.next_scanline) < p.height / 2 ? p.top : p.bottom;
        JSAMPLE pixel[4] = {JSAMPLE(colour.r), JSAMPLE(colour.g), JSAMPLE(colour.b), 0};
        if (ink) RgbToInk(colour, p.adobeInk, pixel);
        // Repeats the pixel's components along the row. A grey picture takes the red channel
        // alone, so its colours need three equal channels to be comparable later.
        for (size_t i = 0; i < row.size(); ++i) row[i] = pixel[i % c.input_components];
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    // Finishing writes out what is still buffered, so the file must stay open until then.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(file);
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file when
    // the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Makes the frame header of a written picture claim another size.
void ClaimSize(const fs::path& path, int width, int height) {
    std::string bytes = ReadBytes(path);
    // Searches byte by byte from behind the two-byte start marker and takes the first baseline,
    // extended or progressive Huffman header. Arithmetic-coded pictures use other markers and
    // would end in the FAIL.
    for (size_t i = 2; i + 9 < bytes.size(); ++i) {
        const unsigned char marker = static_cast<unsigned char>(bytes[i + 1]);
        if (bytes[i] == '\xff' && (marker == 0xc0 || marker == 0xc1 || marker == 0xc2)) {
            // After the marker come two bytes of length and one of precision, then height before
            // width, high byte first: 65000 is written as 0xfd, 0xe8. The coded data stay those of
            // the small picture.
            bytes[i + 5] = char(height >> 8);
            bytes[i + 6] = char(height & 0xff);
            bytes[i + 7] = char(width >> 8);
            bytes[i + 8] = char(width & 0xff);
            WriteBytes(path, bytes);
            return;
        }
    }
    FAIL() << "no frame header in " << path;
}

// A valid progression of 379 scans: the DC, then every AC coefficient of
// every component alone, first coarse and then refined.
std::vector<jpeg_scan_info> FloodOfScans() {
    // Each entry holds the component count, the component indices, the first and last coefficient,
    // and the previous and new bit position. The count is 1 + 2 * 3 * 63 = 379.
    std::vector<jpeg_scan_info> scans{{3, {0, 1, 2, 0}, 0, 0, 0, 0}};
    for (int pass = 0; pass < 2; ++pass)
        for (int component = 0; component < 3; ++component)
            for (int k = 1; k < 64; ++k) scans.push_back({1, {component, 0, 0, 0}, k, k, pass, 1 - pass});
    return scans;
}

struct Texture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> texels;
    // Rows are packed without padding and row 0 is the bottom one, as OpenGL returns them. The
    // coordinates are not checked.
    Rgb At(int x, int y) const {
        const unsigned char* p = &texels[(size_t(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

Texture ReadTexture(GLuint name, int level = 0) {
    Texture t;
    GLint previous = 0;
    // The caller's binding is put back at the end, so reading a texture does not disturb the tests
    // that compare bindings.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &t.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &t.height);
    t.texels.resize(size_t(t.width) * t.height * 3);
    // With the default alignment of 4, rows of 111 bytes would be spaced 112 apart and the last
    // ones would overrun the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, t.texels.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return t;
}

void ExpectColour(Rgb actual, Rgb expected, const std::string& where) {
    // Leaves room for JPEG's loss and for rounding between colour spaces.
    constexpr int tolerance = 10;
    EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
}

// Bottom row first in the texture: the picture's top is at t = 1.
void ExpectHalves(const Texture& t, const Picture& p, const std::string& label) {
    // The first and last rows lie farthest from the seam between the halves, so reduced pictures
    // can be checked the same way.
    ExpectColour(t.At(t.width / 2, 0), p.bottom, label + " bottom");
    ExpectColour(t.At(t.width / 2, t.height - 1), p.top, label + " top");
}

struct Outputs {
    std::string out;
    std::string err;
};

// The capture works on the file descriptors, so output from C libraries is caught too. A failing
// EXPECT inside the action prints to stdout and thus lands in `out`. Calls must not be nested.
Outputs Captured(const std::function<void()>& action) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    action();
    Outputs o;
    o.err = testing::internal::GetCapturedStderr();
    o.out = testing::internal::GetCapturedStdout();
    return o;
}

long OpenDescriptors() {
    // The count includes the descriptor that the listing itself opens; it is there in each call,
    // so differences stay right.
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

int BoundTexture() {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    return bound;
}

// Peak resident memory since the last reset, in MiB; -1 where the kernel
// cannot reset the peak.
long PeakMiBSinceReset(bool reset) {
    // Writing 5 lowers the recorded peak to the memory resident now, so a call with `reset`
    // returns the baseline for a later call without it.
    if (reset) {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        // The write reaches the kernel only here, so a refusal would not show in the stream's
        // state before.
        clear.flush();
        if (!clear) return -1;
    }
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
    return -1;
}

TEST(JpegTexture, PicturesOfEveryKindBecomeTexturesOfTheirColours) {
    // A greyscale picture stores one channel, so the default colours could not come back from it.
    const Rgb light{200, 200, 200};
    const Rgb dark{60, 60, 60};
    struct Case {
        const char* label;
        Picture picture;
    } cases[] = {
        {"baseline", {}},
        {"rgb", With([](Picture& p) { p.stored = JCS_RGB; })},
        {"grey", With([&](Picture& p) {
             p.top = light;
             p.bottom = dark;
             p.stored = JCS_GRAYSCALE;
         })},
        {"adobe-cmyk", With([](Picture& p) { p.stored = JCS_CMYK; })},
        {"ycck", With([](Picture& p) { p.stored = JCS_YCCK; })},
        {"plain-cmyk", With([](Picture& p) {
             p.stored = JCS_CMYK;
             p.adobeInk = false;
         })},
        {"progressive", With([](Picture& p) { p.progressive = true; })},
        {"arithmetic", With([](Picture& p) { p.arithmetic = true; })},
    };
    for (const Case& c : cases) {
        const fs::path path = FixtureDir() / (std::string(c.label) + ".jpg");
        WriteJpeg(path, c.picture);
        // LoadFromFile is handed a mutable char pointer, which a path does not offer.
        std::string name = path;
        int texture = 0;
        const Outputs outputs = Captured([&] {
            JpegTexture picture;
            // Reporting is on although nothing should be printed: a successful load has to be
            // silent.
            picture.SetReportFailures(true);
            EXPECT_TRUE(picture.LoadFromFile(name.data())) << c.label;
            texture = picture.BindAsTexture();
        });
        EXPECT_EQ(outputs.out + outputs.err, "") << c.label;
        ASSERT_GT(texture, 0) << c.label;
        const Texture t = ReadTexture(GLuint(texture));
        EXPECT_EQ(t.width, c.picture.width) << c.label;
        EXPECT_EQ(t.height, c.picture.height) << c.label;
        ExpectHalves(t, c.picture, c.label);
    }
    // OpenGL keeps an error until it is asked for, so this one check covers all the cases.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(JpegTexture, TextureOutlivesTheObjectAndTheStateIsLeftAsFound) {
    const Picture p;
    const fs::path path = FixtureDir() / "outlives.jpg";
    WriteJpeg(path, p);
    std::string name = path;
    GLuint other = 0;
    glGenTextures(1, &other);
    // Another texture and an alignment of 8 differ from the defaults 0 and 4, so merely resetting
    // to the defaults would be noticed.
    glBindTexture(GL_TEXTURE_2D, other);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    int texture = 0;
    {
        JpegTexture picture;
        ASSERT_TRUE(picture.LoadFromFile(name.data()));
        texture = picture.BindAsTexture();
    }
    EXPECT_EQ(BoundTexture(), int(other));
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 8);
    ASSERT_TRUE(glIsTexture(GLuint(texture)));
    ExpectHalves(ReadTexture(GLuint(texture)), p, "level 0");
    // 37 x 32 halves down to 1 x 1 in five steps; that last level is the
    // picture's mean colour, so small cubes show the picture's tone.
    const Texture last = ReadTexture(GLuint(texture), 5);
    // A level that does not exist reports a size of 0 x 0; stopping here keeps At from reading an
    // empty vector.
    ASSERT_EQ(last.width * last.height, 1);
    // The mean of the default halves is (130, 90, 120).
    ExpectColour(last.At(0, 0),
                 {(p.top.r + p.bottom.r) / 2, (p.top.g + p.bottom.g) / 2, (p.top.b + p.bottom.b) / 2},
                 "mean");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The tests share one context, so the defaults are restored for those that follow.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &other);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

TEST(JpegTexture, UnusablePicturesLeaveTheObjectEmpty) {
    const fs::path good = FixtureDir() / "good.jpg";
    WriteJpeg(good, {});
    struct Case {
        const char* label;
        std::function<void(const fs::path&)> make;
        const char* reason;
    } cases[] = {
        {"missing", [](const fs::path&) {}, "no such file or directory"},
        {"directory", [](const fs::path& f) { fs::create_directory(f); }, "not a regular file"},
        {"fifo", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, "not a regular file"},
        {"empty", [](const fs::path& f) { WriteBytes(f, ""); }, "empty input file"},
        {"garbage", [](const fs::path& f) { WriteBytes(f, std::string(5000, 'x')); }, "not a JPEG file"},
        {"truncated",
         [&](const fs::path& f) {
             // libjpeg's own file source merely warns when the data end early and supplies an end
             // marker, so a cut picture is refused only if that warning is treated as a failure.
             const std::string whole = ReadBytes(good);
             WriteBytes(f, whole.substr(0, whole.size() * 2 / 3));
         },
         "premature end of JPEG file"},
        {"claims 65000 x 65000",
         [](const fs::path& f) {
             WriteJpeg(f, {});
             // 65000 is below libjpeg's own limit of 65500 a side, so the refusal has to come from
             // the pixel count.
             ClaimSize(f, 65000, 65000);
         },
         "65000 x 65000 pixels are too many"},
        {"progressive claims 16000 x 16000",
         [](const fs::path& f) {
             WriteJpeg(f, With([](Picture& p) { p.progressive = true; }));
             // A progressive decoder holds the coefficients of the whole picture: 16000 * 16000 *
             // 3 components * 2 bytes is about 1.5 GB, claimed by a tiny file.
             ClaimSize(f, 16000, 16000);
         },
         "needs too much memory"},
        {"379 scans", [](const fs::path& f) { WriteJpeg(f, With([](Picture& p) { p.scans = FloodOfScans(); })); }, "more than 256 scans"},
    };
    // Compared after the last case: no failure may leave its file open.
    const long descriptors = OpenDescriptors();
    for (const Case& c : cases) {
        const fs::path path = FixtureDir() / c.label;
        c.make(path);
        std::string name = path;
        const std::string expected = "3dvoxtrass: picture \"" + name + "\" cannot be used: ";
        for (bool report : {false, true}) {
            JpegTexture picture;
            std::string goodName = good;
            ASSERT_TRUE(picture.LoadFromFile(goodName.data()));  // must not survive the failure
            picture.SetReportFailures(report);
            const int bound = BoundTexture();
            // Taken after the good picture is loaded, so the growth measured below belongs to the
            // failing load alone.
            const long peakBefore = PeakMiBSinceReset(true);
            const Outputs outputs = Captured([&] {
                EXPECT_FALSE(picture.LoadFromFile(name.data())) << c.label;
                EXPECT_EQ(picture.BindAsTexture(), 0) << c.label;
            });
            if (peakBefore >= 0) {
                // Large claims must be turned down before memory is filled for them.
                EXPECT_LT(PeakMiBSinceReset(false) - peakBefore, 64) << c.label;
            }
            EXPECT_EQ(BoundTexture(), bound);
            EXPECT_EQ(outputs.out, "") << c.label;
            if (!report) {
                EXPECT_EQ(outputs.err, "") << c.label;
                continue;
            }
            // Finding the prefix at position 0 means that the message starts with it. The single
            // newline, in last place, makes it exactly one full line.
            EXPECT_EQ(outputs.err.rfind(expected, 0), 0u) << outputs.err;
            EXPECT_NE(outputs.err.find(c.reason), std::string::npos) << outputs.err;
            EXPECT_EQ(std::count(outputs.err.begin(), outputs.err.end(), '\n'), 1) << outputs.err;
            EXPECT_EQ(outputs.err.back(), '\n') << outputs.err;
        }
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST(JpegTexture, OversizedPicturesAreDecodedAtReducedScale) {
    struct Case {
        int maxTextureSize;  // 0: what Mesa reports (16384)
        int width, height;
        // For 300 x 200, one half fits within 160. Within 64 a quarter is still 75 wide, so an
        // eighth is taken, 37.5 rounded up to 38. Within 16 the height follows the proportions: 16
        // * 200 / 300 = 10.7, so 11.
        int textureWidth, textureHeight;
    } cases[] = {
        {0, 16400, 32, 2048, 4},  // wider than the context allows: 1/8, then averaged
        {160, 300, 200, 150, 100},
        {64, 300, 200, 38, 25},
        {16, 300, 200, 16, 11},  // 1/8 is not enough: averaged down further
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.width) + " x " + std::to_string(c.height) + " within " +
                                  std::to_string(c.maxTextureSize);
        Picture p;
        p.width = c.width;
        p.height = c.height;
        const fs::path path = FixtureDir() / (label + ".jpg");
        WriteJpeg(path, p);
        std::string name = path;
        OverrideMaxTextureSize(c.maxTextureSize);
        JpegTexture picture;
        // An EXPECT, not an ASSERT, so that a failed load still reaches the line that lifts the
        // override. The limit applies during the load alone, so the load must settle the size.
        EXPECT_TRUE(picture.LoadFromFile(name.data())) << label;
        OverrideMaxTextureSize(0);
        const int texture = picture.BindAsTexture();
        ASSERT_GT(texture, 0) << label;
        const Texture t = ReadTexture(GLuint(texture));
        EXPECT_EQ(t.width, c.textureWidth) << label;
        EXPECT_EQ(t.height, c.textureHeight) << label;
        ExpectHalves(t, p, label);
    }
}

TEST(JpegTexture, ShippedDefaultPictureIsAWarmTile) {
    std::string name = VOXTRA_DEFAULT_PICTURE;
    JpegTexture picture;
    ASSERT_TRUE(picture.LoadFromFile(name.data()));
    const GLuint texture = GLuint(picture.BindAsTexture());
    ASSERT_GT(texture, 0u);
    // 256 halves to 1 in eight steps, hence level 8 below.
    EXPECT_EQ(ReadTexture(texture).width, 256);
    // The 1 x 1 level is the mean colour: far from the grey of untextured cubes.
    const Rgb mean = ReadTexture(texture, 8).At(0, 0);
    EXPECT_GT(mean.r - mean.b, 60) << mean.r << " " << mean.g << " " << mean.b;
}

// Opens the window before the first test, because every OpenGL call needs the current context that
// glutCreateWindow provides. The window's main loop is never entered.
class GlutWindow : public testing::Environment {
public:
    void SetUp() override {
        int argc = 1;
        // glutInit may rewrite its arguments, so it gets a mutable, null-terminated list of its
        // own and never sees the test program's options.
        char program[] = "voxtra_texture_tests";
        char* argv[] = {program, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
        glutInitWindowSize(64, 64);
        glutCreateWindow("texture tests");
    }
    void TearDown() override {
        fs::remove_all(FixtureDir());
        glutExit();  // while the OpenGL driver is whole, as the saver ends
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest takes ownership of the environment and deletes it; it must be registered before
    // RUN_ALL_TESTS.
    testing::AddGlobalTestEnvironment(new GlutWindow);
    return RUN_ALL_TESTS();
}
