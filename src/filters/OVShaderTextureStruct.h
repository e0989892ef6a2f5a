#pragma once
// OVShaderTextureStruct: the image or video texture behind one parameter of a common-shader
// filter (OVShaderDataModel of type "image" or "video"), owned by that parameter.
//
// Image input: the file at the image path is loaded into a texture of its own by Prepare
//   (a file that cannot be loaded logs "OVShaderTextureStruct::Prepare: %s failed to load."
//   and leaves the input without texture).
// Video input: the image path is empty and a VideoMaterialInfo record describes the
//   animation; Prepare takes a decoder of its own from the movie pool (the record's share
//   flag stays clear), Update(elapsedMs) steps the frame index by the elapsed time and
//   puts that frame into the input's texture. The record's fps field is used as the
//   frame period in milliseconds (a "VideoFrameRate" of 30 gives 33 ms a frame); a period
//   of 0 advances one frame per Update.
// Derived inputs the parameter uploads with it: GenUV (a "<key>UV" attribute holding the
// quad's texture coordinates (0,0), (1,0), (0,1), (1,1)), GenWH ("<key>Width",
// "<key>Height"), GenIndex ("<key>Index", the video frame index).
//
// A copy (CopyFrom) holds no texture and no decoder until its Prepare runs. Everything runs
// on the thread that owns the GL context.
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "movie/VideoMaterialInfo.h"

namespace Orvix {

class MVideoDecoder;
class OVMoviePool;

class OVShaderTextureStruct {
public:
    OVShaderTextureStruct() = default;
    virtual ~OVShaderTextureStruct();
    OVShaderTextureStruct(const OVShaderTextureStruct&) = delete;
    OVShaderTextureStruct& operator=(const OVShaderTextureStruct&) = delete;

    // Release, then the image path, a copy of the video record and the Gen flags of source.
    virtual void CopyFrom(const OVShaderTextureStruct& source);
    // (Re)loads the image or opens the video; rewinds the frame clock.
    virtual void Prepare();
    // Gives the decoder back, deletes the record, the texture and the UV array.
    virtual void Release();
    // Video only: advances the frame index by elapsedMs and updates the texture.
    virtual void Update(float elapsedMs);
    // Video only: rewinds the decoder and the frame clock.
    virtual void Reset();

    void SetImagePath(const std::string& path) { mImagePath = path; }
    const std::string& ImagePath() const { return mImagePath; }
    // Attaches a video record (the input owns it from then on).
    void SetVideoRecord(std::unique_ptr<VideoMaterialInfo> record) { mVideoRecord = std::move(record); }
    VideoMaterialInfo* VideoRecord() const { return mVideoRecord.get(); }
    MVideoDecoder* Decoder() const { return mDecoder; }

    GLuint Texture() const { return mTexture; }
    int32_t Width() const { return mWidth; }
    int32_t Height() const { return mHeight; }
    int32_t FrameIndex() const { return mFrameIndex; }
    float TimeRemainderMs() const { return mTimeRemainderMs; }

    bool genUV = false;
    bool genWH = false;
    bool genIndex = false;
    // The quad's texture coordinates when GenUV is set and the input is prepared; else null.
    const float* UVArray() const { return mUV ? mUV->data() : nullptr; }

private:
    void GiveDecoderBack();

    std::string mImagePath;
    MVideoDecoder* mDecoder = nullptr;          // lent by mPool
    std::shared_ptr<OVMoviePool> mPool;         // the pool that lent mDecoder
    std::unique_ptr<VideoMaterialInfo> mVideoRecord;
    GLuint mTexture = 0;                        // owned
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    float mTimeRemainderMs = 0.0f;
    int32_t mFrameIndex = 0;
    std::unique_ptr<std::array<float, 8>> mUV;
};

}  // namespace Orvix
