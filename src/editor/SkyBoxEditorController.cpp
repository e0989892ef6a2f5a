/*
 * Holds the sky-box dialog's state as texts and moves it between three stages: what the editor
 * gave, what the boxes show and what was last sent. OnSetName and OnSetSettings fill the boxes and
 * the saved copies together, so a freshly loaded form counts as unedited. OnApply parses the texts
 * back, reads the six pictures through the size reader, runs the shared cube-face check and sends
 * the result to the host. A failed check ends in Fail, and the saved copies then stay as they
 * were. The host pointer may be null, in which case messages and refreshes are dropped.
 */
#include "editor/SkyBoxEditorController.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "editor/EmitterFieldRules.h"
#include "render/CubeFaces.h"
#include "render/ImageLoader.h"
#include "shell/UiText.h"

namespace Orvix {

namespace {

// Decodes the whole picture just to learn its size. The outputs are written only on success, so a
// caller that starts them at 0 still has 0 x 0 after a failure.
bool ReadImageSize(const std::string& path, int* width, int* height) {
    int w = 0, h = 0;
    auto pixels = LoadImagePixels(path, &w, &h);
    if (!pixels) return false;
    *width = w;
    *height = h;
    return true;
}

struct BlendFactorName {
    int32_t value;
    const char* name;
};
// Searched in both directions, by value for display and by name for parsing, so a factor added
// here works both ways. OnApply still accepts just one pair of them.
constexpr BlendFactorName kBlendFactors[] = {
    {0, "GL_ZERO"},          {1, "GL_ONE"},
    {768, "GL_SRC_COLOR"},   {769, "GL_ONE_MINUS_SRC_COLOR"},
    {770, "GL_SRC_ALPHA"},   {771, "GL_ONE_MINUS_SRC_ALPHA"},
    {772, "GL_DST_ALPHA"},   {773, "GL_ONE_MINUS_DST_ALPHA"},
    {774, "GL_DST_COLOR"},   {775, "GL_ONE_MINUS_DST_COLOR"},
};

}  // namespace

// A factor outside the table is shown as its decimal number, a form that ParseBlendFactor also
// takes.
std::string SkyBoxEditorController::BlendFactorText(int32_t factor) {
    for (const BlendFactorName& known : kBlendFactors)
        if (known.value == factor) return known.name;
    return std::to_string(factor);
}

// Blanks and tabs are dropped and letters raised before the lookup: "src_ alpha" becomes
// "SRC_ALPHA", then "GL_SRC_ALPHA", giving 770. A number such as "771" becomes "GL_771", matches
// no name, and is read from the original text instead.
int32_t SkyBoxEditorController::ParseBlendFactor(const std::string& text) {
    std::string name;
    for (char c : text)
        if (c != ' ' && c != '\t') name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.compare(0, 3, "GL_") != 0) name = "GL_" + name;
    for (const BlendFactorName& known : kBlendFactors)
        if (name == known.name) return known.value;
    return ParseIntText(text);
}

// The index counts from 0 and the message from 1, so face 2 is shown as number 3 with the name for
// top. An index past 5 gets "?" rather than reading beyond the table.
std::string SkyBoxEditorController::FaceName(size_t face) {
    static const TextId kNames[6] = {TextId::SbRight,  TextId::SbLeft,  TextId::SbTop,
                                     TextId::SbBottom, TextId::SbFront, TextId::SbBack};
    return UiFormat(TextId::SbFaceName, {std::to_string(face + 1), face < 6 ? UiText(kNames[face]) : "?"});
}

std::string SkyBoxEditorController::SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string SkyBoxEditorController::SkyBoxRule() {
    std::string sides;
    for (int side : AllowedSides()) sides += (sides.empty() ? "" : UiText(TextId::SbSizeSeparator)) + std::to_string(side);
    return UiFormat(TextId::SbRule, {sides});
}

// An empty reader is replaced by ReadImageSize, so mReader can be called without a test. Passing a
// reader lets the checks run without picture files.
SkyBoxEditorController::SkyBoxEditorController(SkyBoxEditorHost* host, ImageSizeReader reader)
    : mHost(host), mReader(reader ? std::move(reader) : ImageSizeReader(ReadImageSize)) {}

const std::array<int, 11>& SkyBoxEditorController::AllowedSides() {
    static const std::array<int, 11> kSides{{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024}};
    return kSides;
}

// Replaces whatever was typed in the title box and locks it again. Writing the saved text as well
// keeps HasUnappliedEdits from reporting the load as an edit.
void SkyBoxEditorController::OnSetName(const std::string& name) {
    mReceivedName = mEditedName = name;
    mTexts[kTitle] = name;
    mLocks[kTitle] = true;
    mSavedTexts[kTitle] = name;
    if (mHost) mHost->FieldsChanged();
}

// The field of view is shown as a whole number with its fraction cut off: 60.5 appears as "60".
// OnApply later reads that text, so the box decides what is sent.
void SkyBoxEditorController::OnSetSettings(const SkyBoxSettings& settings) {
    mReceived = mEdited = settings;
    mTexts[kSrcBlend] = BlendFactorText(settings.srcBlend);
    mTexts[kDstBlend] = BlendFactorText(settings.dstBlend);
    mTexts[kFovY] = std::to_string(static_cast<int>(settings.fovY));
    mLocks[kSrcBlend] = mLocks[kDstBlend] = mLocks[kFovY] = true;
    mFaces = settings.facePaths;
    // The title is left out because OnSetName owns it; a title typed but not applied still counts
    // as an edit after new settings arrive.
    for (Field field : {kSrcBlend, kDstBlend, kFovY}) mSavedTexts[field] = mTexts[field];
    mSavedFaces = mFaces;
    if (mHost) mHost->FieldsChanged();
}

// Compares texts, not parsed values: "770" typed over "GL_SRC_ALPHA" is an unapplied edit although
// both mean the same factor.
bool SkyBoxEditorController::HasUnappliedEdits() const { return mTexts != mSavedTexts || mFaces != mSavedFaces; }

void SkyBoxEditorController::ToggleLock(Field field) {
    mLocks[field] = !mLocks[field];
    if (mHost) mHost->FieldsChanged();
}

// Returns false so that a check in OnApply can show its message and leave in one statement.
bool SkyBoxEditorController::Fail(const std::string& message) {
    if (mHost) mHost->ShowMessage(message);
    return false;
}

// Finds the face to name when sizes differ. If the user replaced face 0 with a 256 x 256 picture
// and the other five are 512 x 512, the check reports face 1; here 512 x 512 wins by five to one
// and face 0 is blamed. A face that cannot be read leaves the check's own finding in place.
void SkyBoxEditorController::BlameOddSize(std::array<CubeFace, 6>& faces, OddSizeCheck* check) const {
    // Every face's size (the check stopped at the first that differs from the first face).
    for (size_t k = check->face + 1; k < 6; ++k) {
        int w = 0, h = 0;
        const bool readable = mReader(mFaces[k], &w, &h);
        faces[k] = {readable, w, h};
        if (!readable || w < 1 || h < 1) return;  // told as it is: the first odd one
    }
    // The size most faces have is the one meant; on a tie, the size of a face the user has
    // not changed. The odd face blamed is one the user changed, else the first one.
    const auto changed = [&](size_t k) { return mFaces[k] != mReceived.facePaths[k]; };
    size_t best = 0;
    int bestCount = -1;
    for (size_t k = 0; k < 6; ++k) {
        int count = 0;
        for (size_t j = 0; j < 6; ++j) count += faces[j].width == faces[k].width && faces[j].height == faces[k].height;
        // On a tie an unchanged face takes over from a changed one. With faces 0 to 2 changed to
        // one size and 3 to 5 untouched at another, both count 3, and best moves from 0 to 3. The
        // start at -1 makes face 0 the first candidate.
        if (count > bestCount || (count == bestCount && changed(best) && !changed(k))) best = k, bestCount = count;
    }
    size_t odd = 6;
    for (size_t k = 0; k < 6; ++k) {
        const bool differs = faces[k].width != faces[best].width || faces[k].height != faces[best].height;
        // Keeps the first face of a different size, but lets a changed face replace an unchanged
        // one found earlier.
        if (differs && (odd == 6 || (changed(k) && !changed(odd)))) odd = k;
    }
    if (odd == 6) return;
    check->face = odd;
    check->width = faces[odd].width;
    check->height = faces[odd].height;
    check->other = best;
    check->firstWidth = faces[best].width;
    check->firstHeight = faces[best].height;
}

// Each value goes into the edited copies as soon as its own check passes, so after a later failure
// they can hold values that were never sent. The saved copies move only after the host has taken
// everything.
bool SkyBoxEditorController::OnApply() {
    // Title.
    if (mTexts[kTitle].empty()) return Fail(UiText(TextId::SbTitleEmpty));
    mEditedName = mTexts[kTitle];
    // Blend factors: only source alpha / one minus source alpha.
    if (mTexts[kSrcBlend].empty() || mTexts[kDstBlend].empty()) return Fail(UiText(TextId::SbBlendEmpty));
    // Parsing comes before the comparison, so "GL_SRC_ALPHA", "src_alpha" and "770" are accepted
    // alike.
    const int src = ParseBlendFactor(mTexts[kSrcBlend]), dst = ParseBlendFactor(mTexts[kDstBlend]);
    if (src != 770 || dst != 771) return Fail(UiText(TextId::SbBlendUnsupported));
    mEdited.srcBlend = src;
    mEdited.dstBlend = dst;
    // Field of view.
    if (mTexts[kFovY].empty()) return Fail(UiText(TextId::SbFovEmpty));
    const int fov = ParseIntText(mTexts[kFovY]);
    if (fov < 1 || fov > 179) return Fail(UiText(TextId::SbFovRange));
    mEdited.fovY = static_cast<float>(fov);
    // Images.
    for (const std::string& face : mFaces)
        if (face.empty()) return Fail(UiText(TextId::SbPathEmpty));
    // The engine's own check of a cube map's pictures, with the sides the form allows.
    std::array<CubeFace, 6> faces;
    for (size_t k = 0; k < 6; ++k) {
        int w = 0, h = 0;
        const bool readable = mReader(mFaces[k], &w, &h);
        faces[k] = {readable, w, h};
        if (!readable || w < 1 || h < 1) break;  // the check stops here; the rest need not be read
    }
    const std::vector<int> sides(AllowedSides().begin(), AllowedSides().end());
    OddSizeCheck check;
    // The cast assigns just the base part and leaves other at 0. That is the first picture, the
    // one the check compares with, so the message is right even if BlameOddSize returns early.
    static_cast<CubeFaceCheck&>(check) = CheckCubeFaces(faces, sides);
    if (check.fault == CubeFaceFault::kSizeDiffers) BlameOddSize(faces, &check);
    const std::string k = std::to_string(check.face + 1);
    const std::string size = SizeText(check.width, check.height);
    switch (check.fault) {
        case CubeFaceFault::kNone:
        case CubeFaceFault::kTooLarge:  // not asked for
            break;
        case CubeFaceFault::kUnreadable:
            return Fail(UiFormat(TextId::SbPictureBad, {k}) + "\n" +
                        UiFormat(TextId::SbPictureUnreadable, {FaceName(check.face), mFaces[check.face]}) + "\n" +
                        SkyBoxRule());
        case CubeFaceFault::kSizeDiffers:
            return Fail(UiFormat(TextId::SbPictureSize, {k}) + "\n" +
                        UiFormat(TextId::SbPictureSizeDetail,
                                 {FaceName(check.face), mFaces[check.face], size, FaceName(check.other),
                                  mFaces[check.other], SizeText(check.firstWidth, check.firstHeight)}) +
                        "\n" + SkyBoxRule());
        // The last two faults quote one size for all the pictures and name no face, since
        // differing sizes are a separate fault.
        case CubeFaceFault::kNotSquare:
            return Fail(std::string(UiText(TextId::SbNotSquare)) + "\n" + UiFormat(TextId::SbAllNotSquare, {size}) +
                        "\n" + SkyBoxRule());
        case CubeFaceFault::kSideNotAllowed: {
            std::string sizes;
            for (int side : AllowedSides()) {
                if (!sizes.empty()) sizes += UiText(TextId::SbSizeSeparator);
                sizes += std::to_string(side) + "x" + std::to_string(side);
            }
            return Fail(UiFormat(TextId::SbSizeNotAllowed, {sizes}) + "\n" + UiFormat(TextId::SbAllSize, {size}) + "\n" +
                        SkyBoxRule());
        }
    }
    mEdited.facePaths = mFaces;
    // Without a host Fail has nobody to tell, and the caller just gets false.
    if (!mHost || !mHost->SendToOwner(mEditedName, mEdited)) return Fail(UiText(TextId::NoOwnerWindow));
    mSavedTexts = mTexts;
    mSavedFaces = mFaces;
    return true;
}

}  // namespace Orvix
