// Fills the whole screen with one colour until a key is pressed, after
// decoding the JPEG file named on the command line (if any) and printing its
// size and centre pixel. Exits 0 on a key, 3 if no key comes within a minute.
#include <cstdio>  // before jpeglib.h, which uses FILE without including it
#include <cstdlib>
#include <vector>

#include <GL/freeglut.h>
#include <jpeglib.h>

namespace {

void decode(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::printf("jpeg: cannot open %s\n", path);
        return;
    }
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const unsigned stride = info.output_width * info.output_components;
    std::vector<unsigned char> pixels(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &pixels[info.output_scanline * stride];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    const unsigned char* centre = &pixels[(info.output_height / 2) * stride + (info.output_width / 2) * 3];
    std::printf("jpeg: %ux%u centre %u,%u,%u\n", info.output_width, info.output_height,
                centre[0], centre[1], centre[2]);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
}

void display() {
    glClearColor(32 / 255.0f, 160 / 255.0f, 96 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, 1, 0, 1);  // links GLU as the saver does
    glutSwapBuffers();
}

void key(unsigned char, int, int) {
    std::printf("key\n");
    std::fflush(stdout);
    std::exit(0);
}

void timeout(int) {
    std::printf("no key\n");
    std::fflush(stdout);
    std::exit(3);
}

}  // namespace

int main(int argc, char** argv) {
    // Wine hands the X display's DISPLAY variable to Windows programs, and
    // freeglut on Windows takes it for a device name: CreateDC fails.
    _putenv("DISPLAY=");
    if (argc > 1) decode(argv[1]);
    std::fflush(stdout);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutCreateWindow("voxtra smoke");
    glutFullScreen();
    glutDisplayFunc(display);
    glutKeyboardFunc(key);
    glutTimerFunc(60000, timeout, 0);
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::fflush(stdout);
    glutMainLoop();
    return 1;
}
