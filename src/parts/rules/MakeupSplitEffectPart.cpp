/*
 * Divides the render region into a grid of cells and shows in each either the plain region, scaled
 * down, or that picture after a sub-effect has processed it. ReadConfig gathers layouts, rules and
 * the sub-effect location; Prepare loads the sub-effects as suits, builds a cell table for each
 * layout and selects the first. RenderSuits shrinks the region to cell size, runs the sub-suits on
 * it with the face mapped to match, and blends the results into their cells. A matching trigger
 * event moves on to the next layout. mSuits and mPartLists share one index, which the rules also
 * use.
 */
#include "parts/rules/MakeupSplitEffectPart.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "config/OVPathHelper.h"
#include "config/OVPugiAny.h"
#include "config/OVPugiDict.h"
#include "config/ValueListParser.h"
#include "engine/DoubleBufferTarget.h"
#include "engine/FaceRecordAdapter.h"
#include "engine/GlobalStateService.h"
#include "engine/MakeupSuit.h"
#include "engine/MaterialConfig.h"
#include "engine/SuitFace.h"
#include "face/Face.h"
#include "parts/rules/FullFrameCopy.h"
#include "parts/rules/GameDraw.h"
#include "platform/Log.h"
#include "render/GLUtils.h"

namespace Orvix {

MakeupSplitEffectPart::MakeupSplitEffectPart() { mTypeCode = kPartTypeSplitEffect; }

MakeupSplitEffectPart::~MakeupSplitEffectPart() {
    // The suits were given raw pointers to parts that mPartLists owns, so they are cleared and
    // dropped before the parts are destroyed.
    for (auto& suit : mSuits)
        if (suit) suit->Clear();
    mSuits.clear();
    mPartLists.clear();
    mBlender.reset();
    if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
}

namespace {

// The value as a log shows it: at most 40 characters.
std::string Excerpt(const std::string& text) {
    return text.size() <= 40 ? text : text.substr(0, 40) + "...";
}

const char* FileName(const std::string& file) { return file.empty() ? "(material made in code)" : file.c_str(); }

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Whether field k of the group (fields separated by ',' as the list grammar reads them)
// holds a number: an empty field repeats the field before it (none before: no number).
bool FieldIsNumber(const std::string& group, size_t k) {
    // Starts false and is only updated by a non-empty field, which is how repetition works: in
    // "3,," field 1 is still a number, in ",5" field 0 is not, and in "3,x" field 1 is not. A
    // field of blanks alone is not empty and counts as no number.
    bool number = false;
    size_t begin = 0;
    for (size_t field = 0; field <= k; ++field) {
        if (begin > group.size()) return number;
        size_t end = group.find(',', begin);
        if (end == std::string::npos) end = group.size();
        size_t p = begin;
        while (p < end && IsBlankChar(group[p])) ++p;
        if (end > begin) {
            if (p < end && (group[p] == '+' || group[p] == '-')) ++p;
            number = p < end && group[p] >= '0' && group[p] <= '9';
        }
        begin = end + 1;
    }
    return number;
}

}  // namespace

// Turns "2,3;4" into the layouts 2 x 3 and 4 x 1, rows first. The result holds at least one
// layout, since a text that yields none becomes a single 1 x 1.
std::vector<std::pair<int, int>> MakeupSplitEffectPart::ParseModels(const std::string& text, const std::string& file) {
    std::vector<std::pair<int, int>> models;
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find(';', begin);
        if (end == std::string::npos) end = text.size();
        const std::string group = text.substr(begin, end - begin);
        // Stepping past the separator also ends the loop: after the last group begin is
        // text.size() + 1.
        begin = end + 1;
        // Only the first two numbers count: the group is read up to its third ',' (the
        // third field decides nothing about the first two, a list repeats to the right).
        size_t cut = 0;
        // For "2,3,4,5" the cut falls at the third comma and leaves "2,3,4". With fewer commas it
        // ends as npos, and substr then takes the whole group.
        for (int commas = 0; commas < 3 && cut != std::string::npos; ++commas)
            cut = group.find(',', commas == 0 ? 0 : cut + 1);
        std::vector<int64_t> numbers;
        ParseInt64List(group.substr(0, cut).c_str(), &numbers);
        // A group without numbers takes no layout index, so the groups after it move up by one and
        // pair with lower rule numbers.
        if (numbers.empty()) continue;
        if (models.size() == kMaxLayouts) {
            OV_LOGE("%s: \"Models\": more than %zu layouts; \"%s\" and the layouts after it are ignored",
                    FileName(file), kMaxLayouts, Excerpt(group).c_str());
            break;
        }
        // The second number, when missing, is 1.
        const int64_t rows = numbers[0], cols = numbers.size() > 1 ? numbers[1] : 1;
        const bool rowsNumber = FieldIsNumber(group, 0), colsNumber = numbers.size() < 2 || FieldIsNumber(group, 1);
        char reason[160] = "";
        if (!rowsNumber || !colsNumber) {
            std::snprintf(reason, sizeof(reason), "the %s not a number", !rowsNumber ? "rows are" : "columns are");
        } else if (rows <= 0 || cols <= 0) {
            std::snprintf(reason, sizeof(reason), "%s %lld is not positive", rows <= 0 ? "rows" : "columns",
                          static_cast<long long>(rows <= 0 ? rows : cols));
        } else if (rows > kMaxCells || cols > kMaxCells || rows * cols > kMaxCells) {
            // Each factor is at most kMaxCells first, so the product cannot overflow.
            std::snprintf(reason, sizeof(reason), "%lld x %lld cells, more than %lld", static_cast<long long>(rows),
                          static_cast<long long>(cols), static_cast<long long>(kMaxCells));
        }
        if (reason[0] != '\0') {
            OV_LOGE("%s: \"Models\" layout %zu \"%s\" refused: %s; it is shown as 1 x 1", FileName(file),
                    models.size(), Excerpt(group).c_str(), reason);
            // A refused layout keeps its place as 1 x 1, because rules find their layout by index
            // and would otherwise shift.
            models.emplace_back(1, 1);
        } else {
            models.emplace_back(static_cast<int>(rows), static_cast<int>(cols));
        }
    }
    if (models.empty()) models.emplace_back(1, 1);
    return models;
}

// Returns 1 x 1 for an index out of range or a pair outside the limits. The table builder and
// NextRule both go through here, so the cells and the grid they are drawn on agree.
std::pair<int, int> MakeupSplitEffectPart::Layout(size_t m) const {
    if (m >= mModels.size()) return {1, 1};
    const int64_t rows = mModels[m].first, cols = mModels[m].second;
    if (rows < 1 || cols < 1 || rows > kMaxCells || cols > kMaxCells || rows * cols > kMaxCells) return {1, 1};
    return {static_cast<int>(rows), static_cast<int>(cols)};
}

// Moves a copy of the face from frame pixels into cell pixels: subtract the region's origin, then
// divide by the grid. In a 2 x 2 grid over a region at 0,0 the point (360, 320) lands on (180,
// 160). The third value of each eye takes the smaller of the two factors, as it has no axis of its
// own.
Face MakeupSplitEffectPart::MapFaceToCell(const Face& face, float cols, float rows, const float region[4]) {
    Face mapped(face);
    const float sx = cols > 0 ? 1.0f / cols : 1.0f, sy = rows > 0 ? 1.0f / rows : 1.0f;
    const float smin = std::min(sx, sy), cx = region[0], cy = region[1];
    mapped.SetImageSize(static_cast<int>(static_cast<int64_t>(region[2] / cols)),
                        static_cast<int>(static_cast<int64_t>(region[3] / rows)));
    const nuvik::OvRectF r = face.Rect();
    mapped.SetPreviousRect(r);
    mapped.SetRect(nuvik::OvRectF((r.x - cx) * sx, (r.y - cy) * sy, r.width * sx, r.height * sy));
    const float* e = face.Eyes();
    const float eyes[6] = {(e[0] - cx) * sx, (e[1] - cy) * sy, e[2] * smin, (e[3] - cx) * sx, (e[4] - cy) * sy,
                           e[5] * smin};
    mapped.SetEyes(eyes);
    float* l = mapped.Landmarks();
    const float* src = face.Landmarks();
    // 77 points are stored as x, y pairs, so both arrays need 154 floats. A face without landmarks
    // keeps only the mapped rectangle and eyes.
    if (l && src) {
        for (int k = 0; k < 77; ++k) {
            l[2 * k] = (src[2 * k] - cx) * sx;
            l[2 * k + 1] = (src[2 * k + 1] - cy) * sy;
        }
    }
    mapped.EstimatePose();
    return mapped;
}

void MakeupSplitEffectPart::ClearRuntimeHandles() {
    // Sub-suits, their parts and the blender are never copied (Clone builds a fresh
    // part); nothing copied needs forgetting.
    mFramebuffer = 0;
}

// Copies settings only and lets Prepare load the sub-effects again, so no suit or part is shared.
// Prepare also restarts the copy at layout 0, whichever layout the original shows.
std::unique_ptr<MakeupPart> MakeupSplitEffectPart::Clone() const {
    auto copy = std::make_unique<MakeupSplitEffectPart>();
    copy->MakeupPart::operator=(*this);
    copy->mModels = mModels;
    copy->mRules = mRules;
    copy->mModelRoot = mModelRoot;
    copy->mEffectCount = mEffectCount;
    copy->mRuleIndex = mRuleIndex;
    copy->mRows = mRows;
    copy->mCols = mCols;
    copy->Prepare();
    return copy;
}

// Only the first number counts. An empty list keeps the current count, while a number out of range
// sets it to 0 rather than to the nearest limit.
void MakeupSplitEffectPart::SetEffectCount(const std::vector<int32_t>& list, const std::string& text) {
    if (list.empty()) return;
    if (list[0] < 0 || list[0] > kMaxEffects) {
        const std::string value = text.empty() ? std::to_string(list[0]) : Excerpt(text);
        OV_LOGE("%s: \"EffectInfo\" \"%s\" refused: 0 to %d sub-effects; none is loaded", FileName(ConfigFile()),
                value.c_str(), kMaxEffects);
        mEffectCount = 0;
        return;
    }
    mEffectCount = list[0];
}

bool MakeupSplitEffectPart::ReadConfig(const OVPugiDict& dict) {
    const bool ok = MakeupPart::ReadConfig(dict);
    std::string configDir;
    if (const OVPathHelper* helper = dict.GetPathHelper()) {
        SetSearchRootA(helper->GetRootA());
        SetSearchRootB(helper->GetRootB());
        const std::string& path = helper->GetConfigPath();
        const size_t slash = path.find_last_of("/\\");
        // The slash is kept, so "a/b/x.plist" gives "a/b/" and names can be appended directly. A
        // path without a slash leaves the directory empty.
        if (slash != std::string::npos) configDir = path.substr(0, slash + 1);
    }
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string key(it->first);
        const OVPugiAny& value = it->second;
        const std::string text = value.GetString() ? value.GetString() : "";
        if (key == "EffectPath") {
            // The name is used twice, as the folder and as the prefix inside it: "fx" gives
            // "fx/fx". Prepare appends the sub-effect number to mModelRoot with no separator.
            const std::string root = configDir + text + "/" + text;
            if (InsideLibrary(root, "EffectPath")) SetModelRoot(root);
        } else if (key == "EffectInfo") {
            SetEffectCount(value.ToIntVector(), text);
        } else if (key == "Models") {
            mModels = ParseModels(text, ConfigFile());
        } else if (key.compare(0, 4, "Rule") == 0) {
            int number = -1;
            // "Rule12" stores a rule under 12. A key with no number after "Rule", or a negative
            // one, is skipped. Rules and layouts may come in either order, as they are only
            // combined in Prepare.
            if (std::sscanf(key.c_str(), "Rule%d", &number) == 1 && number >= 0) AddRule(number, value.ToIntVector());
        }
    }
    return ok;
}

// Wraps prepared parts in a suit with a render target of its own. The raw pointers handed to the
// suit stay valid when the list moves into mPartLists, because only the owning pointers move, not
// the parts.
void MakeupSplitEffectPart::AddSuit(PartList parts, const SuitFlags& flags) {
    auto suit = std::make_unique<MakeupSuit>();
    suit->SetRenderTarget(std::make_unique<DoubleBufferTarget>());
    suit->Clear();
    std::vector<MakeupPart*> pointers;
    for (auto& p : parts) {
        p->Prepare();
        pointers.push_back(p.get());
    }
    suit->SetParts(pointers, flags);
    mPartLists.push_back(std::move(parts));
    mSuits.push_back(std::move(suit));
}

void MakeupSplitEffectPart::Prepare() {
    MakeupPart::Prepare();
    mBlender = SVFilterPhotoshopBlender::Create(kCellBlendKind, false);
    if (mBlender) mBlender->Initialize();
    mRuleIndex = -1;
    mTriggered = false;
    for (auto& suit : mSuits)
        if (suit) suit->Clear();
    mSuits.clear();
    mPartLists.clear();
    // The count is limited again here, so the loop stays within bounds however mEffectCount was
    // set.
    const int count = std::min(std::max(mEffectCount, 0), kMaxEffects);
    std::string missing;  // indices without a file, told in one line
    int empty = 0;
    // A sub-effect that is this material (directly or through others) or nests too deep is
    // refused (logged) and left empty.
    const NestedMaterialLoad::Owner owner(ConfigFile());
    for (int i = 0; i < count; ++i) {
        const std::string path = mModelRoot + std::to_string(i) + "/configuration.plist";
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) {
            // The load object lives to the end of this branch and so covers AddSuit, where
            // preparing the parts may load further materials.
            missing += (missing.empty() ? "" : ", ") + std::to_string(i);
        } else if (const NestedMaterialLoad load(ConfigFile(), path, "EffectPath"); load.Allowed()) {
            SuitFlags flags;
            PartList parts = ReadSuitConfig(NestedPathHelper(path), &flags);  // says why it read no part
            if (!parts.empty()) {
                AddSuit(std::move(parts), flags);  // prepares the parts, which may load further
                continue;
            }
        }
        // An empty slot keeps the indices aligned; its cells show the plain region.
        mSuits.push_back(nullptr);
        mPartLists.emplace_back();
        ++empty;
    }
    if (empty > 0)
        OV_LOGE("%s: %d of the %d sub-effects (\"EffectInfo\") have no part in %s<n>/configuration.plist "
                "(no file for n = %s); their cells show the frame as it is",
                FileName(ConfigFile()), empty, count, mModelRoot.c_str(), missing.empty() ? "none" : missing.c_str());
    // With a count of 0 a single suit without parts is added, which keeps BuildRuleTables from
    // returning before it has built the tables.
    if (mSuits.empty()) AddSuit(PartList(), SuitFlags{});
    BuildRuleTables();
    NextRule();
}

// Inverts each rule from cell -> sub-effect to sub-effect -> cells, so a sub-suit renders once
// however many cells show it. For 2 x 2 with rule 0,1 the list grows to 0,1,0,1: sub-effect 0 gets
// (row, column) cells (0,0) and (1,0), sub-effect 1 gets (0,1) and (1,1).
void MakeupSplitEffectPart::BuildRuleTables() {
    if (mSuits.empty()) return;
    mCellTables.assign(mModels.size(), {});
    for (size_t m = 0; m < mModels.size(); ++m) {
        // Bounded where read (ParseModels); Layout also holds for pairs set otherwise.
        const auto [rows, cols] = Layout(m);
        const int cells = rows * cols;
        auto rule = mRules.find(static_cast<int>(m));
        std::vector<int32_t> list;
        if (rule != mRules.end() && !rule->second.empty()) {
            // Only the first entry of each cell is used; a shorter rule repeats itself.
            const std::vector<int32_t>& given = rule->second;
            list.assign(given.begin(), given.begin() + std::min<size_t>(given.size(), static_cast<size_t>(cells)));
        } else {
            // A layout without a rule gives its cells the index -1, which RenderSuits draws as the
            // plain region.
            list.assign(static_cast<size_t>(cells), -1);
        }
        // Reads from the front of the list it is extending, so three entries a,b,c fill eight
        // cells as a,b,c,a,b,c,a,b. The list has at least one entry at this point, which the
        // repetition relies on.
        for (size_t k = 0; list.size() < static_cast<size_t>(cells); ++k) list.push_back(list[k]);
        for (int c = 0; c < cells; ++c)
            mCellTables[m][list[c]].emplace_back(static_cast<float>(c / cols), static_cast<float>(c % cols));
    }
}

// Steps through the layouts in a circle: -1 leads to 0, and with three layouts 2 leads back to 0.
// mRows and mCols must change together with mRuleIndex, as the drawing divides by them and takes
// its cells from the table of that index.
void MakeupSplitEffectPart::NextRule() {
    if (mModels.empty()) return;
    const int count = static_cast<int>(std::min(mModels.size(), kMaxLayouts));
    mRuleIndex = mRuleIndex < 0 ? 0 : (mRuleIndex + 1) % count;
    // The grid the cell tables were built for: never 0, negative or oversized.
    const auto [rows, cols] = Layout(static_cast<size_t>(mRuleIndex));
    mRows = static_cast<float>(rows);
    mCols = static_cast<float>(cols);
}

// Looking up an index no rule names adds an empty entry to the table, hence no const. The static
// empty list gives callers a valid reference when no layout is selected.
const std::vector<MakeupSplitEffectPart::Cell>& MakeupSplitEffectPart::GetCells(int suitIndex) {
    static const std::vector<Cell> kNone;
    if (mRuleIndex < 0 || mRuleIndex >= static_cast<int>(mCellTables.size())) return kNone;
    return mCellTables[mRuleIndex][suitIndex];
}

// The base class handles the word first, and mEventFlag is read only afterwards.
void MakeupSplitEffectPart::OnEvent(uint32_t word) {
    MakeupPart::OnEvent(word);
    if (word == mTrigger && mEventFlag == 1) NextRule();
}

void MakeupSplitEffectPart::ResetTrigger() {
    mTriggered = false;
    if (mTrigger != 0) {
        // When the low 16 bits of the trigger are 0, as in 655360, the part shows only if this
        // condition holds; with other triggers it shows only if it does not. A trigger of 0 leaves
        // visibility alone.
        const bool condition = mInitialCount >= 0 && mCounter == mTarget;
        const bool modeZero = (mTrigger & 0xffffu) == 0;
        SetVisible(modeZero ? condition : !condition);
    }
    for (auto& suit : mSuits) {
        if (!suit) continue;
        // Within the sub-suits only parts that ask for a reset when the face returns are reset.
        // The current layout stays as it is.
        for (MakeupPart* p : suit->Parts())
            if (p->ResetWhenFaceReturns()) p->ResetTrigger();
    }
}

// Draws the whole region, scaled down, into a new texture the size of one cell: 720 x 1280 in a 2
// x 2 grid gives 360 x 640. Returns 0 when a side would be under one pixel. The caller owns the
// texture and must delete it.
uint32_t MakeupSplitEffectPart::CropToCellTexture(SuitRenderTarget* target, const float rect[4]) {
    const int outW = static_cast<int>(rect[2] / mCols), outH = static_cast<int>(rect[3] / mRows);
    if (outW <= 0 || outH <= 0) return 0;
    const GLuint texture = CreateTexture(outW, outH);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!mFramebuffer) glGenFramebuffers(1, &mFramebuffer);
    BindTargetTexture(mFramebuffer, texture);
    glViewport(0, 0, outW, outH);
    glDisable(GL_BLEND);
    const float W = static_cast<float>(target->Width()), H = static_cast<float>(target->Height());
    // Region pixels become fractions of the target, so the strip samples just that part of the
    // front texture. Corners follow the same order as the positions.
    const float u0 = rect[0] / W, v0 = rect[1] / H, u1 = (rect[0] + rect[2]) / W, v1 = (rect[1] + rect[3]) / H;
    const float positions[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const float texcoords[8] = {u0, v0, u1, v0, u0, v1, u1, v1};
    DrawBaseTextureStrip(PooledProgram(2), target->FrontTexture(), positions, texcoords);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return texture;
}

void MakeupSplitEffectPart::RenderSuits(SuitRenderTarget* target, float dtMs, int faceCount, SuitFace** faces,
                                        float alpha) {
    if (!target) return;
    if (!IsVisible()) {
        if (faceCount > 0 && faces && faces[0]) {
            FaceMeshBuffers b = faces[0]->MeshBuffers();
            // Zeroing the index count leaves the first face's mesh without triangles while the
            // part is hidden.
            if (b.indexCount) *b.indexCount = 0;
        }
        return;
    }
    const int W = target->Width(), H = target->Height();
    auto state = GlobalStateService::getInstance();
    // The render rectangle is shared state that is replaced below while the sub-suits run. The
    // early returns all come before that change, and the end of the method puts this value back.
    const RectF saved = state->renderRect;
    RectF r = saved;
    if (r.width == 0.0f || r.height == 0.0f) r = RectF{r.x, r.y, state->frameRect.width, state->frameRect.height};
    // A region that cannot hold a cell, or is no number or far beyond any texture, draws
    // nothing (cell positions are converted to int).
    constexpr float kFar = 1 << 20;
    // Written as a negated list of conditions so that a NaN, which fails every comparison, also
    // ends up in the return.
    if (!(std::fabs(r.x) <= kFar && std::fabs(r.y) <= kFar && r.width >= 1.0f && r.height >= 1.0f &&
          r.width <= kFar && r.height <= kFar))
        return;
    const float region[4] = {r.x, r.y, r.width, r.height};
    const float cellW = r.width / mCols, cellH = r.height / mRows;
    const GLuint copy1 = CropToCellTexture(target, region);
    const GLuint copy2 = CropToCellTexture(target, region);
    if (!copy1 || !copy2) {
        // One copy may exist without the other, so each is deleted on its own before leaving.
        if (copy1) glDeleteTextures(1, &copy1);
        if (copy2) glDeleteTextures(1, &copy2);
        return;
    }
    // The faces mapped into the cell: copies, so the suit's own records stay as they are.
    std::vector<Face> mapped;
    std::vector<FaceRecordAdapter> adapters;
    for (int i = 0; i < faceCount && faces; ++i) {
        auto* adapter = dynamic_cast<FaceRecordAdapter*>(faces[i]);
        if (adapter && adapter->Record() && !faces[i]->IsNoFace())
            mapped.push_back(MapFaceToCell(*adapter->Record(), mCols, mRows, region));
    }
    // The adapters point into mapped, and mappedFaces points into adapters. Each vector is
    // therefore filled completely before the next takes addresses, since growing it later would
    // leave those pointers dangling.
    for (Face& f : mapped) adapters.emplace_back(&f);
    std::vector<SuitFace*> mappedFaces;
    for (auto& a : adapters) mappedFaces.push_back(&a);
    state->renderRect = RectF{0.0f, 0.0f, cellW, cellH};
    // Index -1, the plain cells, has to come first: it shows copy 1, which the sub-suits after it
    // use as their output texture.
    for (int s = -1; s < static_cast<int>(mSuits.size()); ++s) {
        const std::vector<Cell>& cells = GetCells(s);
        if (cells.empty()) continue;
        GLuint image = copy1;  // the unprocessed region
        if (s >= 0 && !mSuits[s]) {
            // A sub-effect without parts shows the plain region: copy 2, which no sub-suit
            // writes (copy 1 may hold an earlier sub-suit's picture by now).
            image = copy2;
        } else if (s >= 0) {
            // Copy 2 is the sub-suit's input, copy 1 its second texture, which it renders
            // into and hands back as its picture; a sub-suit that draws nothing this frame
            // leaves its input there.
            MakeupSuit& suit = *mSuits[s];
            suit.SetInputTexture(copy2);
            suit.SetOutputTexture(copy1);
            suit.SetSize(static_cast<int>(cellW), static_cast<int>(cellH));
            suit.SetBorrowInput(false);
            // A sub-suit gets at most the first mapped face, and null with a count of 0 when there
            // is none.
            const int n = std::min<int>(1, static_cast<int>(mappedFaces.size()));
            suit.Render(n, n ? mappedFaces.data() : nullptr, alpha, dtMs);
            image = suit.RenderTarget() ? suit.RenderTarget()->BackTexture() : copy1;
        }
        for (const Cell& cell : cells) {
            // A cell is (row, column), so x comes from second and y from first. In a 720 x 1280
            // region at 0,0 with a 2 x 2 grid, cell (1,0) covers x 0 to 360 and y 640 to 1280.
            const int x0 = static_cast<int>(cell.second * cellW + r.x), y0 = static_cast<int>(cell.first * cellH + r.y);
            const int x1 = static_cast<int>(x0 + cellW), y1 = static_cast<int>(y0 + cellH);
            const float positions[8] = {float(x0), float(y0), float(x1), float(y0), float(x0), float(y1), float(x1), float(y1)};
            const float normalised[8] = {x0 / float(W), y0 / float(H), x1 / float(W), y0 / float(H),
                                         x0 / float(W), y1 / float(H), x1 / float(W), y1 / float(H)};
            static const float kCellCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
            static const uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
            if (mBlender) {
                // The cell image through the blender: the frame so far as its source, the
                // image as its material, into the back texture.
                mBlender->BindSource(target->FrontTexture(), W, H, 0);
                mBlender->SetExtraTexture(image, 0);
                mBlender->SetTargetFrameBuffer(target->FrameBuffer());
                mBlender->SetTargetTexture(target->BackTexture());
                glEnable(GL_BLEND);
                // These factors expect colour already multiplied by its alpha. Blending is
                // switched off again after the draw, so the state does not carry over to what
                // follows.
                glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                mBlender->FilterToFBOMesh(positions, normalised, kCellCoords, nullptr, 6, kIndices);
                glDisable(GL_BLEND);
            }
            target->DrawElements(positions, normalised, 6, kIndices);
        }
    }
    state->renderRect = saved;
    // The copies are made anew for each call and are deleted only now, because a cell's image may
    // be either of them.
    glDeleteTextures(1, &copy1);
    glDeleteTextures(1, &copy2);
}

// Ties this type code to RenderSuits. The downcast in the lambda relies on the road being
// registered under the code that this class's constructor sets.
void MakeupSplitEffectPart::RegisterRoad() {
    SuitRenderRoad road;
    road.draw = [](MakeupSuit& suit, MakeupPart& part, int faceCount, SuitFace** faces, float alpha, float dtMs) {
        static_cast<MakeupSplitEffectPart&>(part).RenderSuits(suit.RenderTarget(), dtMs, faceCount, faces, alpha);
    };
    MakeupSuit::RegisterRenderRoad(kPartTypeSplitEffect, road);
}

}  // namespace Orvix
