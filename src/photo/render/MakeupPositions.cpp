#include "photo/render/MakeupPositions.h"

namespace Orvix {

namespace {

const MakeupPositionInfo kPositionTable[kMakeupPositionCount] = {
    {"", "", "", ""},
    {"Foundation", "粉底", "Fundation", ""},
    {"Lipstick", "唇彩", "Mouth", ""},
    {"Blushes", "腮红", "Blusher", "BlusherColor"},
    {"Brows", "眉毛", "EyeBrow", "EyeBrowColor"},
    {"Eyeshadow", "眼影", "Eye", ""},
    {"Contour", "五官立体", "Bronzers", ""},
    {"Contact", "眼瞳", "EyePupil", ""},
    {"Decoration", "妆扮", "Accessories", ""},
    {"Double Eyelids", "双眼皮", "Doubleeyelid", ""},
    {"Eyeliner", "眼线", "EyeLiner", "EyeLinerColor"},
    {"Mascara", "睫毛", "EyeLash", "EyeLashColor"},
    {"Hair Color", "染发", "Hair", ""},
    {"Before Makeup", "上妆前", "MakeupFirst", ""},
    {"After Makeup", "上妆后", "MakeupBack", ""},
    {"BeautyLevel", "美颜程度", "Beauty", ""},
    {"AR", "AR效果", "", ""},
    {"WaterMark", "水印", "", ""},
};

}  // namespace

const int kMakeupRenderOrder[kMakeupPositionCount] = {15, 1, 13, 6, 3, 2, 7, 5, 10,
                                                      11, 4, 9, 12, 8, 14, 16, 17, 0};

const MakeupPositionInfo& PositionInfo(int position) {
    if (position < 0 || position >= kMakeupPositionCount) return kPositionTable[0];
    return kPositionTable[position];
}

}  // namespace Orvix
