#pragma once
// SkyBoxEditorController: the logic of the sky-box property dialog. It holds the texts of
// the title, the two blend factors, the field of view and the six face paths, the four
// lock flags, and the received and edited copies; "确认修改" checks everything in a fixed
// order and hands the title and the settings to the editor.
//
// Checks: a non-empty title; blend factors exactly GL_SRC_ALPHA (770) and GL_ONE_MINUS_SRC_ALPHA (771); FovY 1..179; six face
// paths, each an image of at least 1 x 1, all of one size, square (the check the engine
// runs on a sky box's pictures, render/CubeFaces.h), with a side of 1, 2, 4, ..., 1024.
// The first failing check shows its message and nothing is sent.
#include <array>
#include <functional>
#include <string>

#include "editor/EditorTypes.h"
#include "render/CubeFaces.h"

namespace Orvix {

class SkyBoxEditorHost {
public:
    virtual ~SkyBoxEditorHost() = default;
    virtual void ShowMessage(const std::string& text) = 0;
    // Hands title and settings to the editor; false when there is no editor window.
    virtual bool SendToOwner(const std::string& name, const SkyBoxSettings& settings) = 0;
    // The controls are to be refreshed from the controller (texts, read-only states).
    virtual void FieldsChanged() {}
};

class SkyBoxEditorController {
public:
    enum Field { kTitle = 0, kSrcBlend = 1, kDstBlend = 2, kFovY = 3 };
    // Reads an image's size; false when the file does not decode.
    using ImageSizeReader = std::function<bool(const std::string& path, int* width, int* height)>;

    explicit SkyBoxEditorController(SkyBoxEditorHost* host, ImageSizeReader reader = {});

    // The allowed sides, in order.
    static const std::array<int, 11>& AllowedSides();
    // "第3张（上）": the face of index 0..5 (right, left, top, bottom, front, back) in messages.
    static std::string FaceName(size_t face);
    static std::string SizeText(int width, int height);
    // What every face must be: the last line of each picture message.
    static std::string SkyBoxRule();

    // From the editor.
    void OnSetName(const std::string& name);
    void OnSetSettings(const SkyBoxSettings& settings);
    // A row's "修改"/"锁定" button.
    void ToggleLock(Field field);
    // Typing into a writable box, or a face chosen by the browse button.
    void SetText(Field field, const std::string& text) { mTexts[field] = text; }
    void SetFacePath(int face, const std::string& path) { mFaces[static_cast<size_t>(face)] = path; }
    // "确认修改": true when everything passed and was sent.
    bool OnApply();

    // The boxes or the face paths differ from what the editor gave or "确认修改" last sent.
    bool HasUnappliedEdits() const;
    bool Locked(Field field) const { return mLocks[field]; }
    const std::string& Text(Field field) const { return mTexts[field]; }
    const std::string& FacePath(int face) const { return mFaces[static_cast<size_t>(face)]; }
    const std::string& EditedName() const { return mEditedName; }
    const SkyBoxSettings& EditedSettings() const { return mEdited; }
    const SkyBoxSettings& ReceivedSettings() const { return mReceived; }

    // A blend factor as the form shows it ("GL_SRC_ALPHA" for 770), and back: a name (with or
    // without "GL_", any case) or a number (as ParseIntText reads it).
    static std::string BlendFactorText(int32_t factor);
    static int32_t ParseBlendFactor(const std::string& text);

private:
    // The face of the odd size: the check's first face that differs from the first picture
    // is not always the one the user changed; the size most faces share is the one meant.
    struct OddSizeCheck : CubeFaceCheck {
        size_t other = 0;  // a face of the size meant
    };
    void BlameOddSize(std::array<CubeFace, 6>& faces, OddSizeCheck* check) const;
    bool Fail(const std::string& message);

    SkyBoxEditorHost* mHost;
    ImageSizeReader mReader;
    std::array<bool, 4> mLocks{{true, true, true, true}};
    std::array<std::string, 4> mTexts;
    std::array<std::string, 6> mFaces;
    std::string mEditedName;
    SkyBoxSettings mEdited;
    std::string mReceivedName;
    SkyBoxSettings mReceived;
    std::array<std::string, 4> mSavedTexts;
    std::array<std::string, 6> mSavedFaces;
};

}  // namespace Orvix
