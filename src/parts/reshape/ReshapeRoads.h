#pragma once
// Registration of the face-reshaping part kinds (face lift, face control) with the part
// factory, and the suit's render roads for their type codes:
//  - type 4: the suit's CGLFaceLiftPreview (a suit extension made and initialised on the
//    first face-lift part) gets the part's reshape type and parameters per selected face
//    ("FaceIDs": empty = every face, [-1] = the first face); with "LiftControlType" k the
//    face is served only while the suit's channel k is enabled, with the parameters mapped
//    from the channel's value;
//  - type 12: MakeupFaceControlPart::RenderFaces per selected face.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/MakeupSuit.h"
#include "reshape/CGLFaceLiftPreview.h"

namespace Orvix {

// The suit's face-lift renderer, kept as a suit extension.
class SuitFaceLiftPreview : public SuitExtension {
public:
    static constexpr int32_t kExtensionKey = kPartTypeFacelift;
    CGLFaceLiftPreview preview;
    bool initialised = false;
};

bool RegisterReshapeKinds();

// The suit's face-lift renderer, or null while no face-lift part has been drawn.
SuitFaceLiftPreview* FaceLiftPreviewOf(const MakeupSuit& suit);

// The face indices (in the order given) a face-lift or face-control part serves.
std::vector<int> SelectedFaceIndices(const MakeupSuit& suit, const MakeupPart& part,
                                     int faceCount, SuitFace** faces);

void DrawFaceliftPart(MakeupSuit& suit, MakeupPart& part, int faceCount, SuitFace** faces);
void DrawFaceControlPart(MakeupSuit& suit, MakeupPart& part, int faceCount, SuitFace** faces);

}  // namespace Orvix
