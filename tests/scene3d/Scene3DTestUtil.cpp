/*
 * Writes small OBJ models, with a material and PPM texture if wanted, into a per-process folder
 * under /tmp and returns their paths. WriteCubes and WriteTexturedCube both build their faces
 * through AppendCube and get the folder from ScratchDir, which creates it on first use and
 * registers its removal at exit.
 */
#include "scene3d/Scene3DTestUtil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Orvix::Test {

std::string ScratchDir() {
    static const std::string dir = [] {
        std::string d = "/tmp/ov_scene3d_test_" + std::to_string(::getpid());
        ::mkdir(d.c_str(), 0755);
        // atexit takes a plain function pointer, so the lambda can't capture d and builds the path
        // again from the pid. The error_code overload reports failure without throwing.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all("/tmp/ov_scene3d_test_" + std::to_string(::getpid()), ec);
        });
        return d;
    }();
    return dir;
}

namespace {

// OBJ indices start at 1 and run through the whole file, so base is the number of vertices already
// written: cube 1 has base 8 and its corner 0 becomes 9.
void AppendCube(std::ostringstream& out, int index, const float c[4], int base, bool uv) {
    const float h = c[3];
    out << "o cube" << index << "\n";
    if (uv) out << "usemtl skin\n";
    for (int i = 0; i < 8; ++i) {
        out << "v " << c[0] + ((i & 1) ? h : -h) << " " << c[1] + ((i & 2) ? h : -h) << " "
            << c[2] + ((i & 4) ? h : -h) << "\n";
    }
    if (uv && index == 0) out << "vt 0.5 0.5\n";
    // Corner bits: x = 1, y = 2, z = 4; two triangles per side.
    const int faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                              {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    for (const auto& f : faces) {
        out << "f";
        for (int k : f) {
            out << " " << base + k + 1;
            if (uv) out << "/1";
        }
        out << "\n";
    }
}

}  // namespace

std::string WriteCubes(const std::string& name, const float (*cubes)[4], int count) {
    std::ostringstream out;
    for (int i = 0; i < count; ++i) AppendCube(out, i, cubes[i], 8 * i, false);
    const std::string path = ScratchDir() + "/" + name;
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the caller opens the path.
    std::ofstream(path) << out.str();
    return path;
}

std::string WriteTexturedCube(const std::string& name, const std::string& texture, unsigned char r,
                              unsigned char g, unsigned char b, float half) {
    const std::string dir = ScratchDir();
    const std::string mtl = name + ".mtl";
    std::ofstream(dir + "/" + mtl) << "newmtl skin\nKd 1 1 1\nmap_Kd dir\\" << texture << "\n";
    {
        std::ofstream ppm(dir + "/" + texture, std::ios::binary);
        ppm << "P6\n2 2\n255\n";
        for (int i = 0; i < 4; ++i) ppm << r << g << b;
    }
    std::ostringstream out;
    out << "mtllib " << mtl << "\n";
    const float cube[4] = {0, 0, 0, half};
    AppendCube(out, 0, cube, 0, true);
    const std::string path = dir + "/" + name;
    std::ofstream(path) << out.str();
    return path;
}

}  // namespace Orvix::Test
