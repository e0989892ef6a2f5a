#include "editor/SkyBoxEditorController.h"

#include <cstdio>

#include "editor/EmitterFieldRules.h"
#include "render/ImageLoader.h"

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
    static const char* const kNames[6] = {"右", "左", "上", "下", "前", "后"};
    return "第" + std::to_string(face + 1) + "张（" + (face < 6 ? kNames[face] : "?") + "）";
}

std::string SkyBoxEditorController::SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string SkyBoxEditorController::SkyBoxRule() {
    std::string sides;
    for (int side : AllowedSides()) sides += (sides.empty() ? "" : "、") + std::to_string(side);
    return "天空盒需要六张同样大小的正方形图片（右、左、上、下、前、后），边长为 " + sides + " 像素之一。";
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
    if (mHost) mHost->FieldsChanged();
}

void SkyBoxEditorController::OnSetSettings(const SkyBoxSettings& settings) {
    mReceived = mEdited = settings;
    mTexts[kSrcBlend] = std::to_string(settings.srcBlend);
    mTexts[kDstBlend] = std::to_string(settings.dstBlend);
    mTexts[kFovY] = std::to_string(static_cast<int>(settings.fovY));
    mLocks[kSrcBlend] = mLocks[kDstBlend] = mLocks[kFovY] = true;
    mFaces = settings.facePaths;
    if (mHost) mHost->FieldsChanged();
}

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
    if (mTexts[kTitle].empty()) return Fail("标题不能为空！");
    mEditedName = mTexts[kTitle];
    // Blend factors: only source alpha / one minus source alpha.
    if (mTexts[kSrcBlend].empty() || mTexts[kDstBlend].empty()) return Fail("混合模式不能为空！");
    const int src = ParseIntText(mTexts[kSrcBlend]), dst = ParseIntText(mTexts[kDstBlend]);
    if (src != 770 || dst != 771) return Fail("没有符合条件的混合模式！");
    mEdited.srcBlend = src;
    mEdited.dstBlend = dst;
    // Field of view.
    if (mTexts[kFovY].empty()) return Fail("视图大小不能为空！");
    const int fov = ParseIntText(mTexts[kFovY]);
    if (fov < 1 || fov > 179) return Fail("视角范围 0 < fov < 180 !");
    mEdited.fovY = static_cast<float>(fov);
    // Images.
    for (const std::string& face : mFaces)
        if (face.empty()) return Fail("SkyBox路径不能为空！");
    int width = 0, height = 0;
    char message[256];
    for (size_t k = 0; k < 6; ++k) {
        int w = 0, h = 0;
        if (!mReader(mFaces[k], &w, &h) || w < 1 || h < 1) {
            std::snprintf(message, sizeof(message), "第%d张图片数据错误！", static_cast<int>(k + 1));
            return Fail(std::string(message) + "\n" + FaceName(k) + "：" + mFaces[k] + " 不存在或不是可读的图片。\n" +
                        SkyBoxRule());
        }
        if (k == 0) {
            width = w;
            height = h;
        } else if (w != width || h != height) {
            std::snprintf(message, sizeof(message), "第%d张图片大小与前面的图片大小不一样！", static_cast<int>(k + 1));
            return Fail(std::string(message) + "\n" + FaceName(k) + "：" + mFaces[k] + " 是 " + SizeText(w, h) + "，" +
                        FaceName(0) + "：" + mFaces[0] + " 是 " + SizeText(width, height) + "。\n" + SkyBoxRule());
        }
    }
    if (width != height)
        return Fail("天空盒图片宽高不一致!\n六张图片都是 " + SizeText(width, height) + "，不是正方形。\n" + SkyBoxRule());
    bool allowed = false;
    for (int side : AllowedSides()) allowed = allowed || side == width;
    if (!allowed) {
        std::string text = "天空盒图片大小不符合要求！\n仅支持：";
        for (int side : AllowedSides()) text += std::to_string(side) + "x" + std::to_string(side) + "、";
        return Fail(text + "的大小\n六张图片都是 " + SizeText(width, height) + "。\n" + SkyBoxRule());
    }
    mEdited.facePaths = mFaces;
    if (!mHost || !mHost->SendToOwner(mEditedName, mEdited)) return Fail("获得父窗口句柄失败！");
    return true;
}

}  // namespace Orvix
