#pragma once
// MakeupSplitEffectPart ("Split", "SplitEffect", type code 19): the frame as a grid of
// cells, whole sub-effects (sub-suits of their own) running in selected cells.
//
// Layouts ("Models": groups "rows,cols" separated by ';'; default 1,1; 2,2; 4,4) and one
// rule per layout ("Rule<n>": the sub-effect index of each cell in row-major order, -1
// for the plain picture, repeated when shorter than the grid) say which cell shows what;
// each firing of the Trigger word moves to the next layout, cyclically. Sub-effect i is
// "<folder of the material><EffectPath>/<EffectPath><i>/configuration.plist" for i below
// the first number of "EffectInfo".
// Drawing (the suit's road for type 19 calls RenderSuits once per frame): the render
// region is copied twice at cell size, copy 1 and copy 2. Cells of index -1 show copy 1
// (the unprocessed region). Each sub-suit renders copy 2 as its input and copy 1 as its
// second texture (which it renders into and whose picture it hands back), with the
// faces mapped into the cell (copies of the face records: the suit's records stay as
// they are) under a render rectangle of one cell. Each cell image is drawn through the
// normal-texture blender pass (kind 2: mixed over the frame by its alpha) into its cells
// of the back texture, then laid onto the front texture.
// Bounds, checked where the material is read: a layout needs rows and columns of at least
// 1 and at most kMaxCells cells (else it is logged with the material file and the value,
// and shown as 1 x 1); layouts after the first kMaxLayouts are ignored; a sub-effect count
// below 0 or above kMaxEffects is refused (logged, no sub-effect loaded).
// A sub-effect whose configuration is missing or holds no part gets no sub-suit (an empty
// slot, Suit(i) is null): its cells show the plain region, as do the cells of a sub-effect
// that draws nothing this frame (its parts hidden until a trigger).
// Example:
//   <dict><key>Type</key><string>Split</string><key>EffectPath</key><string>split</string>
//   <key>EffectInfo</key><string>2</string><key>Models</key><string>1,2;2,2</string>
//   <key>Rule0</key><string>0,1</string><key>Rule1</key><string>0,-1,-1,1</string>
//   <key>Trigger</key><string>1703936</string></dict>
// GL thread only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/MakeupPart.h"
#include "engine/MaterialConfig.h"
#include "filters/SVFilterPhotoshopBlender.h"

namespace Orvix {

class Face;
class MakeupSuit;
struct SuitFlags;

class MakeupSplitEffectPart : public MakeupPart {
public:
    using Cell = std::pair<float, float>;  // row, col
    // Blend kind of the pass that draws the cells.
    static constexpr int kCellBlendKind = 2;
    // Largest grid of a layout: 64 cells (8 x 8, 4 x 16, 1 x 64, ...). Cells are drawn one
    // by one and each sub-suit renders at cell size, so a larger grid has cells too small to
    // show anything and costs a draw per cell.
    static constexpr int64_t kMaxCells = 64;
    // Most layouts read from "Models" (one cell table each).
    static constexpr size_t kMaxLayouts = 64;
    // Most sub-effects read from "EffectInfo" (one configuration file and sub-suit each).
    static constexpr int kMaxEffects = 64;

    MakeupSplitEffectPart();
    ~MakeupSplitEffectPart() override;

    // "Models" text into (rows, cols) pairs; (1, 1) when none results. A layout with a
    // dimension that is not a number, 0 or negative, or more than kMaxCells cells becomes
    // (1, 1); groups after kMaxLayouts are dropped. Each refusal is logged naming file.
    static std::vector<std::pair<int, int>> ParseModels(const std::string& text, const std::string& file = "");
    // A face record mapped into the cell of a grid over region (x, y, w, h): rectangle,
    // eyes and landmarks scaled by (1 / cols, 1 / rows) about the region's origin, image
    // size one cell, pose estimated again.
    static Face MapFaceToCell(const Face& face, float cols, float rows, const float region[4]);

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    void Prepare() override;
    void OnEvent(uint32_t word) override;
    void ResetTrigger() override;

    void SetSearchRootA(const std::string& root) { mSearchRootA = root; }
    void SetSearchRootB(const std::string& root) { mSearchRootB = root; }
    void SetModelRoot(const std::string& root) { mModelRoot = root; }
    // The first number; one below 0 or above kMaxEffects is refused (logged with text, the
    // value as the material wrote it) and no sub-effect is loaded.
    void SetEffectCount(const std::vector<int32_t>& list, const std::string& text = "");
    void AddRule(int number, const std::vector<int32_t>& list) { mRules[number] = list; }
    void BuildRuleTables();
    void AddSuit(PartList parts, const SuitFlags& flags);
    void NextRule();
    const std::vector<Cell>& GetCells(int suitIndex);
    // One frame (the owning suit's road): faces may hold the placeholder with count 0.
    void RenderSuits(SuitRenderTarget* target, float dtMs, int faceCount, SuitFace** faces, float alpha);

    const std::vector<std::pair<int, int>>& Models() const { return mModels; }
    const std::map<int, std::vector<int32_t>>& Rules() const { return mRules; }
    const std::string& ModelRoot() const { return mModelRoot; }
    int EffectCount() const { return mEffectCount; }
    int RuleIndex() const { return mRuleIndex; }
    float Rows() const { return mRows; }
    float Cols() const { return mCols; }
    // Sub-suit slots, one per sub-effect index; a slot is null when its sub-effect has no part.
    size_t SuitCount() const { return mSuits.size(); }
    MakeupSuit* Suit(size_t i) const { return i < mSuits.size() ? mSuits[i].get() : nullptr; }
    const SVFilterPhotoshopBlender* Blender() const { return mBlender.get(); }

    // Registers the suit road of type 19.
    static void RegisterRoad();

private:
    // Layout m as drawn: (rows, cols), each at least 1, at most kMaxCells cells together.
    std::pair<int, int> Layout(size_t m) const;
    // A cell-sized copy of region rect of the target's front texture (caller deletes).
    uint32_t CropToCellTexture(SuitRenderTarget* target, const float rect[4]);

    std::vector<std::pair<int, int>> mModels{{1, 1}, {2, 2}, {4, 4}};
    std::vector<std::map<int, std::vector<Cell>>> mCellTables;
    std::map<int, std::vector<int32_t>> mRules;
    std::string mSearchRootA, mSearchRootB;
    std::string mModelRoot;
    int mEffectCount = 0;
    std::vector<std::unique_ptr<MakeupSuit>> mSuits;
    std::vector<PartList> mPartLists;
    int mRuleIndex = 0;
    float mRows = 1.0f;
    float mCols = 1.0f;
    std::unique_ptr<SVFilterPhotoshopBlender> mBlender;
    uint32_t mFramebuffer = 0;
};

}  // namespace Orvix
