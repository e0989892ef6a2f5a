#pragma once
// Where the still-image tool reads its networks: the folder the live view uses
// ($OV_MODEL_ROOT when set, else the program's own models folder), or a root the caller
// names. A root may hold "models/" (the source tree, a build tree) or be the networks'
// folder itself; PhotoModelFile takes either.
#include <string>

namespace Orvix {

// $OV_MODEL_ROOT when set and not empty, else <source tree>/models.
std::string DefaultPhotoModelRoot();

// The file of a network named relative to a root holding "models/" (for example
// "models/face_landmark.onnx"): root/relative when it exists, else root/<file name> when that
// exists (a root naming the networks' folder). When neither exists: root/<file name> for a
// root named "models", else root/relative, so a message names where the file was looked for.
// An empty root is the working directory (relative itself).
std::string PhotoModelFile(const std::string& root, const char* relative);

}  // namespace Orvix
