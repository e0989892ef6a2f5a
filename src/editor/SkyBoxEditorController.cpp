#include "editor/SkyBoxEditorController.h"

#include <cstdio>
#include <vector>

#include "editor/EmitterFieldRules.h"
#include "render/CubeFaces.h"
#include "render/ImageLoader.h"
#include "shell/UiText.h"

namespace Orvix {

namespace {

bool ReadImageSize(const std::string& path, int* width, int* height) {
    int w = 0, h = 0;
    auto pixels = LoadImagePixels(path, &w, &h);
    if (!pixels) return false;
    *width = w;
    *height = h;
    return true;
}

}  // namespace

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

SkyBoxEditorController::SkyBoxEditorController(SkyBoxEditorHost* host, ImageSizeReader reader)
    : mHost(host), mReader(reader ? std::move(reader) : ImageSizeReader(ReadImageSize)) {}

const std::array<int, 11>& SkyBoxEditorController::AllowedSides() {
    static const std::array<int, 11> kSides{{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024}};
    return kSides;
}

void SkyBoxEditorController::OnSetName(const std::string& name) {
    mReceivedName = mEditedName = name;
    mTexts[kTitle] = name;
    mLocks[kTitle] = true;
    mSavedTexts[kTitle] = name;
    if (mHost) mHost->FieldsChanged();
}

void SkyBoxEditorController::OnSetSettings(const SkyBoxSettings& settings) {
    mReceived = mEdited = settings;
    mTexts[kSrcBlend] = std::to_string(settings.srcBlend);
    mTexts[kDstBlend] = std::to_string(settings.dstBlend);
    mTexts[kFovY] = std::to_string(static_cast<int>(settings.fovY));
    mLocks[kSrcBlend] = mLocks[kDstBlend] = mLocks[kFovY] = true;
    mFaces = settings.facePaths;
    for (Field field : {kSrcBlend, kDstBlend, kFovY}) mSavedTexts[field] = mTexts[field];
    mSavedFaces = mFaces;
    if (mHost) mHost->FieldsChanged();
}

bool SkyBoxEditorController::HasUnappliedEdits() const { return mTexts != mSavedTexts || mFaces != mSavedFaces; }

void SkyBoxEditorController::ToggleLock(Field field) {
    mLocks[field] = !mLocks[field];
    if (mHost) mHost->FieldsChanged();
}

bool SkyBoxEditorController::Fail(const std::string& message) {
    if (mHost) mHost->ShowMessage(message);
    return false;
}

bool SkyBoxEditorController::OnApply() {
    // Title.
    if (mTexts[kTitle].empty()) return Fail(UiText(TextId::SbTitleEmpty));
    mEditedName = mTexts[kTitle];
    // Blend factors: only source alpha / one minus source alpha.
    if (mTexts[kSrcBlend].empty() || mTexts[kDstBlend].empty()) return Fail(UiText(TextId::SbBlendEmpty));
    const int src = ParseIntText(mTexts[kSrcBlend]), dst = ParseIntText(mTexts[kDstBlend]);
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
    const CubeFaceCheck check = CheckCubeFaces(faces, sides);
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
                                 {FaceName(check.face), mFaces[check.face], size, FaceName(0), mFaces[0],
                                  SizeText(check.firstWidth, check.firstHeight)}) +
                        "\n" + SkyBoxRule());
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
    if (!mHost || !mHost->SendToOwner(mEditedName, mEdited)) return Fail(UiText(TextId::NoOwnerWindow));
    mSavedTexts = mTexts;
    mSavedFaces = mFaces;
    return true;
}

}  // namespace Orvix
