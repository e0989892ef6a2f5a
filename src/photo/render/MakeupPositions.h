#pragma once
// The eighteen makeup positions of the still-image tool and the order in which the
// renderer draws them. GL-free.
//
// A position only fixes when its parts are drawn; what draws a part is its own kind,
// makeup type ("MUType") and operation ("Operation").
//
//   position  label (English / Chinese)   part folder     colour key        drawn in
//             (labels: engine/StartupGlobals.h)
//   0         -                           -                                 pass 4, last
//   1         Foundation / 粉底           Fundation                         foundation
//   2         Lipstick / 唇彩             Mouth                             pass 2
//   3         Blushes / 腮红              Blusher         BlusherColor      pass 2
//   4         Brows / 眉毛                EyeBrow         EyeBrowColor      pass 2
//   ...       (the whole table is kPositionTable in MakeupPositions.cpp)
//   12        Hair Color / 染发           Hair                              pass 3, face 0
//   15        BeautyLevel / 美颜程度      Beauty                            never drawn
namespace Orvix {

constexpr int kMakeupPositionCount = 18;
constexpr int kMakeupFaceCount = 5;
constexpr int kMakeupRecordCount = kMakeupPositionCount * kMakeupFaceCount;

enum MakeupPosition : int {
    kPositionUnnamed = 0,
    kPositionFoundation = 1,
    kPositionLipstick = 2,
    kPositionBlushes = 3,
    kPositionBrows = 4,
    kPositionEyeshadow = 5,
    kPositionContour = 6,
    kPositionContact = 7,
    kPositionDecoration = 8,
    kPositionDoubleEyelids = 9,
    kPositionEyeliner = 10,
    kPositionMascara = 11,
    kPositionHairColor = 12,
    kPositionBeforeMakeup = 13,
    kPositionAfterMakeup = 14,
    kPositionBeautyLevel = 15,
    kPositionAR = 16,
    kPositionWaterMark = 17,
};

struct MakeupPositionInfo {
    const char* partFolder;  // under "MakeUpMaterial/SmallPartPlist/MakeUpPart/", "" = none
    const char* colourKey;   // whole-look colour key, "" = none
};

// The table row of a position; the row of position 0 for a position outside 0..17.
const MakeupPositionInfo& PositionInfo(int position);

// The category label of a position in English or Chinese: the start-up constants'
// category labels (StartupGlobals::kCategoryLabelsEnglish / kCategoryLabelsChinese),
// entry position - 1; "" for position 0 and outside 0..17.
const char* PositionLabel(int position, bool english);

// The render order: 15, 1, 13, 6, 3, 2, 7, 5, 10, 11, 4, 9, 12, 8, 14, 16, 17, 0.
// Entries 0 and 1 are never dispatched (15 is not drawn, 1 has its own foundation pass);
// entry 2 is pass 1, entries 3..11 pass 2, 12..13 pass 3, 14..17 pass 4.
extern const int kMakeupRenderOrder[kMakeupPositionCount];
constexpr int kPass2First = 3, kPass2End = 12;
constexpr int kPass3First = 12, kPass3End = 14;
constexpr int kPass4First = 14, kPass4End = 18;

// Record index of a face and position (face-major); position 12 always uses face 0: the
// photo has one hair colour, drawn for the face it was chosen for (the renderer's HairFace).
inline int MakeupRecordIndex(int face, int position) {
    return position + (position == kPositionHairColor ? 0 : face) * kMakeupPositionCount;
}

}  // namespace Orvix
