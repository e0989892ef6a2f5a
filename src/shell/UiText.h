#pragma once
// The texts a user reads in the windows, message boxes and status lines, in the language
// chosen in the start chooser: one table per language (UiTextChinese.cpp, UiTextEnglish.cpp),
// looked up by id. Chinese is the language at start. Keys, file names and the contents of
// files never go through these tables; only what is shown.
//
//   SetUiLanguage(UiLanguage::English);
//   UiText(TextId::RtOpenVideo);                              // "Open video"
//   UiFormat(TextId::RtStatusLoaded, {"a/b.plist"});          // "Loaded: a/b.plist"
//
// No GUI toolkit: the dialogs' controllers and the editors' logic use it as well as the Qt
// windows. Every id has a text in both tables and the English table holds no CJK character
// (tests/shell/UiTextTest.cpp).
#include <cstddef>
#include <initializer_list>
#include <string>

namespace Orvix {

enum class UiLanguage { Chinese = 0, English = 1 };

// The process-wide language of the user interface (Chinese at start).
void SetUiLanguage(UiLanguage language);
UiLanguage GetUiLanguage();
inline bool UiEnglish() { return GetUiLanguage() == UiLanguage::English; }

enum class TextId {
    // Shared words
    Ok, Cancel, Yes, No, Close, Open, Save, Error, Warning, Note, Loaded, AllFilesFilter, FileDialogLookIn,
    FileDialogFileName, FileDialogFileType, FileDialogChoose, FileDialogBack, FileDialogForward,
    FileDialogParent, FileDialogNewFolder, FileDialogListView, FileDialogDetailView, FileDialogFolder,
    // Start chooser
    ChooserTitle, ChooserRealtime, ChooserPhoto, ChooserParticleEditor, ChooserSkyBoxEditor,
    ChooserNotAvailable,
    // Real-time dialog
    RtTitle, RtMakeupGroup, RtSwitchMakeup, RtLoadMaterialList, RtClearSelectAll, RtRefreshParts, RtParts,
    RtFabbyGroup, RtFilterGroup, RtOtherGroup, RtOpenVideo, RtOpenCamera, RtPause, RtStart, RtRestart,
    RtFeaturePoints, RtShowOriginal, RtOptionEraser, RtOptionSegmentation, RtOptionPreSegmentation,
    RtOptionTouch, RtOptionGesture, RtRecord, RtStopRecord, RtRecordQuality, RtQualityVeryHigh,
    RtQualityHigh, RtQualityMedium, RtQualityLow, RtQualityVeryLow, RtGyroscopeGroup, RtSimulate,
    RtResetView, RtMemoryGroup, RtEffectMemory, RtNoBackground, RtLoadFile, RtReload, RtClear,
    RtLoadMakeupTitle, RtLoadFabbyTitle, RtLoadFilterTitle, RtPlistFilter, RtVideoFilter,
    LoadMakeupJsonTitle, JsonFilter, RtChooseFolder, RtLoadFailed, RtMemoryWarningTitle, RtMemoryWarning,
    RtMemoryKeep, RtMemoryRemoveLast,
    RtVideoTooltip, RtStatusLoadFailed, RtStatusLoadIncomplete, RtStatusLoaded, RtStatusVideoOpened,
    RtStatusVideoFailed, RtStatusCameraFailed, RtStatusCameraOpened, RtStatusRecording,
    RtStatusRecordFailed, ReasonFirst, ReasonNext, ReasonNoSuchFile, ReasonNoEffectPart,
    ReasonNotPropertyList, ReasonNotMaterial, ReasonCannotOpen, ReasonNoCamera, ReasonCannotRead,
    ReasonSeeLog,
    // Part list of the real-time dialog
    KindStatic, KindAnimation, KindFilter, KindModel3D, KindFaceShape, KindBeautify, KindPatch3D,
    KindBrush3D, KindInsertFilterFlag, KindParticles3D, KindSkyBox, KindFaceSwap, KindFaceControl,
    KindMakeupLips, KindMakeupRule1, KindFabby, KindStroke, KindBackgroundBlur, KindShake, KindSplit,
    KindMultiTrigger, KindPuzzle, KindTrail, KindGhost, KindTimer, KindFaceCut, KindFeatureCut,
    KindFabbyAnimation, KindCatchIngots, KindReconstruction3D, KindUndefined, KindStaticDetail,
    KindBeautifyDetail, MemoryNoEffect, MemoryUnder1M,
    // Still-image tool
    StillOpenPicture, StillPictureFilter, StillNoPicture, StillWrongFolderTitle, StillChooseMaterialFolder,
    StillNoMakeupJson, StillInvalidFile, StillNone,
    // Particle editor
    PeTitle, PeOperations, PeConfiguration, PeRefresh, PeResetView, PeExport, PeImport, PeAddEmitter,
    PeDeleteEmitter, PeBackgroundCheck, PeBackground, PeResolution, PeExportTitle, PeImportTitle,
    PePlistFilter, PeDefaultBackground, PeNewEmitterName, PeSkyBoxEntryName,
    PeImportFailed, PeSkyBoxNotDeletable, PeNothingToDelete, PeConfirmDelete, PeDeleted, PeNoChildWindow,
    PeCannotCreateFolder, PeCannotCreateFile,
    // Sky-box form
    SbTitle, SbTitleLabel, SbSrcBlend, SbDstBlend, SbFovY, Modify, Lock, ApplyChanges, SbParameters,
    SbRight, SbLeft, SbTop, SbBottom, SbFront, SbBack, ChoosePicture, PictureFilter, SbTitleEmpty,
    SbBlendEmpty, SbBlendUnsupported, SbFovEmpty, SbFovRange, SbPathEmpty, SbPictureBad, SbPictureSize,
    SbNotSquare, SbSizeNotAllowed, SbSizeSeparator, NoOwnerWindow,
    // Emitter form
    EfTitle, EfTitleLabel, EfEmitterGroup, EfEmitterId, EfBlendMode, EfTrigger, EfInitial, EfInitialNumber,
    EfSubKind, EfSubNumber, EfProbability, EfSubProbability, EfRefresh, EfTriggerGroup, EfGenerationId,
    EfRefreshId, EfDeathId, EfAnimationGroup, EfFollowGyroscope, EfAnimated, EfLooped, EfTexturePath,
    EfAnimationInfo, EfFrameRate, EfSpin, EfCountGroup, EfEnergy, EfMaxCount, EfRate, EfSizeGroup,
    EfDefaultSize, EfStartScale, EfEndScale, EfColourGroup, EfStartColour, EfStartColourVar, EfEndColour,
    EfEndColourVar, EfPathGroup, EfRandomRotate, EfRandomAxis, EfPosition, EfPositionVar, EfVelocity,
    EfVelocityVar, EfAcceleration, EfAccelerationVar, EfRotationAxis, EfRotationAxisVar, EfRotationRange,
    EfBlendUndefined, EfTriggerUndefined, EfInitialUndefined, EfSubUndefined, EfRefreshUndefined, EfIdEmpty,
    EfNoBlend, EfNoTrigger, EfNoInitial, EfInitialNumberEmpty, EfNoSubKind, EfSubNumberEmpty,
    EfSubProbabilityEmpty, EfNoRefresh, EfGenerationIdEmpty, EfRefreshIdEmpty, EfDeathIdEmpty,
    EfTextureEmpty, EfAnimationEmpty, EfFrameRateEmpty, EfSpinEmpty, EfEnergyEmpty, EfMaxCountEmpty,
    EfRateEmpty, EfDefaultSizeEmpty, EfStartScaleEmpty, EfEndScaleEmpty, EfStartColourEmpty,
    EfStartColourVarEmpty, EfEndColourEmpty, EfEndColourVarEmpty, EfRandomAxisEmpty, EfPositionEmpty,
    EfPositionVarEmpty, EfVelocityEmpty, EfVelocityVarEmpty, EfAccelerationEmpty, EfAccelerationVarEmpty,
    EfRotationRangeEmpty, EfRotationAxisEmpty, EfRotationAxisVarEmpty, EfBlendNormal, EfBlendMultiply,
    EfBlendAdd, EfBlendSourceOver, EfBlendTargetOver, EfTriggerNever, EfTriggerLoop, EfTriggerBirth,
    EfTriggerRefresh, EfTriggerDeath, EfTriggerTap, EfUnknownType, EfInitialNone, EfInitialEven, EfSubNone,
    EfSubGhost, EfDefaultEmission,
    // Reasons and reports
    RtLoadFailedTitle, RtStatusSegmentationOn, RtStatusRecordDone, ReasonNotVideo, ReasonJsonSyntax,
    ReasonXmlSyntax, ReasonXmlIncomplete, ReasonLineColumn, ReasonStillImageList, ReasonNoRealtimeMaterial,
    ReasonNotMakeupList, PeNothingToExport, PeExported, PeExportMissingTextures, PeNotPropertyList, PeNoScenePart,
    SbFaceName, SbPictureUnreadable, SbPictureSizeDetail, SbAllNotSquare, SbAllSize, SbRule, RtStatusListFailed,
    RtStatusListLoaded,
    // Later additions
    RtEmptyConfig, StillFaceEntry, PeEmitterDrawsNothing, PeGapNoId, PeGapNeverTriggered, PeGapNoParticles,
    PeGapNoPicture, PeGapPictureMissing, PeGapSeparator, StillLookIncomplete, StillPartLine, StillReasonPictureMissing,
    StillReasonPartFileMissing, StillReasonPartFileEmpty, StillReasonNoHair, StillReasonNoHairNetwork,
    StillProblemNoFaceNetwork, StillProblemFacePoints, StillCannotOpen, PeConfirmRefresh, PeConfirmImport,
    PePreviewNoContext, PePreviewProblem,
    // Reasons in words (shell/UiReason.cpp), titles and hints
    ReasonCannotOpenFile, ReasonNotImage, ReasonImageOverTexture, ReasonImageOverPixels, ReasonFileTooLarge,
    ReasonShaderCompile, ReasonShaderCompileNoLine, ReasonShaderLink, ReasonShaderProgram, ReasonSkyBoxRefused,
    ReasonSkyBoxUnreadable, ReasonSkyBoxSizeDiffers, ReasonSkyBoxSides, ReasonSkyBoxTooLarge, ReasonSeeLogAbout,
    ReasonNotMaterialNumber, ReasonMakeupListUseButton, ReasonNoMaterialInList, ReasonFacePointsNoDictionary, ReasonFacePointsValues,
    ReasonNoFace, ReasonNoFolder, ReasonCannotWrite, ReasonSkyBoxNotSquare, StillTitle, RtNoSourceHint, RtLoadedNoSource,
    // The particle editor's forms, questions and controls
    PeSkyBoxUnapplied, PeEmitterUnapplied, PeApplyEdits, PeDiscardEdits, PeCancel, PeConfirmRefreshUnchanged,
    PeRefreshClosesForm, PeLostEmitters, PeLostSkyBox, PeLostFormEdits, PeConfirmImportScene, PeConfirmQuitScene,
    PeBackgroundCheckTip, PeEntryListTip, PeBackgroundCheckLabel, PeEntryListHint,
    Count
};

// The text of id in the current language, or in the given one ("" for an id without text).
const char* UiText(TextId id);
const char* UiText(TextId id, UiLanguage language);
// The text with "%1" .. "%9" replaced by the arguments in order (a missing one by nothing).
std::string UiFormat(TextId id, std::initializer_list<std::string> arguments);
std::string UiFormat(TextId id, UiLanguage language, std::initializer_list<std::string> arguments);

// True when the UTF-8 text holds a CJK character (ideographs, CJK punctuation, full-width
// forms): a text that cannot stand in an English window.
bool ContainsCjk(const std::string& text);

// One row of a language table.
struct UiTextEntry {
    TextId id;
    const char* text;
};
// The tables as written (for the tests: completeness, no duplicate ids).
const UiTextEntry* UiTextTable(UiLanguage language, size_t* count);

}  // namespace Orvix
