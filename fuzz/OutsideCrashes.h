#pragma once
// Inputs that reach known crashes of libraries outside the project (fuzz/README.md lists
// them with a reproducer under fuzz/regressions/). The targets leave such files out so a
// bounded run keeps looking for crashes of our own code; OV_FUZZ_OUTSIDE_CRASHES=1 feeds
// them anyway, to check a library update or hunt for more.
//   - 3D model files and their material libraries (.obj, .mtl, .gltf, .glb, .fbx, .dae,
//     .3ds): the model importer (assimp 5.2) reads wild and null pointers on some of them;
//   - DICOM files ("DICM" at byte 128): OpenCV's DICOM reader (GDCM 3.0) aborts on a
//     failed assertion for a truncated header.
#include <string>

namespace Orvix::Fuzz {

// True when the file (name and bytes) is one of the above and the environment does not
// ask for them.
bool ReachesOutsideCrash(const std::string& name, const std::string& bytes);

}  // namespace Orvix::Fuzz
