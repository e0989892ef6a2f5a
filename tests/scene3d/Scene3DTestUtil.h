#pragma once
// Test models of the 3D tests: small .obj files written on the fly and the paths of the
// Debian assimp test models.
#include <string>

namespace Orvix::Test {

// Folder of the installed assimp test models (package assimp-testmodels).
inline std::string AssimpModel(const std::string& relative) {
    return "/usr/share/assimp/models/" + relative;
}

// A scratch folder for this test executable (created on first use, removed at exit).
std::string ScratchDir();

// Writes an axis-aligned cube of half size h centred at (cx, cy, cz) as one "o" object,
// 8 positions and 12 triangles, no normals, texture coordinates or material. Returns the
// path. Several cubes go into one file as separate objects (separate meshes).
std::string WriteCubes(const std::string& name, const float (*cubes)[4], int count);

// A cube of half size `half` at the origin with a material file whose diffuse map names "dir\\<texture>" (a Windows
// folder the loader must drop) and a 2 x 2 PPM texture of one colour beside the model.
std::string WriteTexturedCube(const std::string& name, const std::string& texture,
                              unsigned char r, unsigned char g, unsigned char b, float half = 1.0f);

}  // namespace Orvix::Test
