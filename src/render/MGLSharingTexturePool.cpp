/*
 * Hands out textures by request and takes them back by address. Shared requests search mShared for
 * an equal record and raise its count, while the others append to mPrivate without a search. The
 * records own the textures and callers hold plain pointers, which stay good when the vectors grow
 * because each record sits in its own allocation.
 */
#include "render/MGLSharingTexturePool.h"

#include <algorithm>

#include "platform/Log.h"
#include "render/GLProgramPool.h"

namespace Orvix {

bool MGLSharingTexturePool::MGLSharingTexture::Refuse() {
    OV_LOGE("MGLSharingTexture:: sharing mode cannot reload data !");
    return false;
}

bool MGLSharingTexturePool::MGLSharingTexture::LoadFile(const std::string&, bool) { return Refuse(); }

bool MGLSharingTexturePool::MGLSharingTexture::LoadRGBA(const uint8_t*, int, int, bool) {
    return Refuse();
}

bool MGLSharingTexturePool::MGLSharingTexture::AttachTexture(GLuint, int, int, bool) {
    return Refuse();
}

bool MGLSharingTexturePool::MGLSharingTexture::ReloadRGBA(const uint8_t*, int, int) {
    return Refuse();
}

// Calls the base loader by its qualified name; a plain LoadFile would reach the override above and
// be refused.
bool MGLSharingTexturePool::MGLSharingTexture::LoadShared(const TextureRequest& request) {
    return MGLTexture::LoadFile(request.path, request.mipmap != 0);
}

std::shared_ptr<MGLSharingTexturePool> MGLSharingTexturePool::getInstance() {
    static const std::shared_ptr<MGLSharingTexturePool> sPool =
        std::make_shared<MGLSharingTexturePool>();
    return sPool;
}

MGLSharingTexturePool::~MGLSharingTexturePool() {
    if (!mShared.empty()) OV_LOGE("MGLSharingTexturePool:: texture sharing vector is not empty ! ");
    if (!mPrivate.empty()) OV_LOGE("MGLSharingTexturePool:: texture vector is not empty ! ");
    // Textures still held may outlive the GL context (process end): their GL names are
    // left to the context; the records are freed without touching GL.
    for (auto* records : {&mShared, &mPrivate}) {
        for (auto& record : *records) {
            // ReleaseTexture sets the name to 0, so the MGLTexture destructor that follows has
            // nothing to delete in GL.
            if (record->texture) record->texture->ReleaseTexture();
        }
    }
}

MGLTexture* MGLSharingTexturePool::createTexture(const TextureRequest& request) {
    if (request.sharingMode == 1) {
        const uint64_t context = CGLProgramPool::InstalledId();
        // The mipmap byte is compared as it stands, so requests with 1 and 2 get separate textures
        // though both load with mipmaps.
        for (auto& record : mShared) {
            if (record->path == request.path && record->sharingMode == request.sharingMode &&
                record->mipmap == request.mipmap && record->context == context) {
                // Two equal requests bring the count to 2; the first deleteTexture lowers it to 1
                // and the second to 0, which frees the texture.
                ++record->users;
                return record->texture.get();
            }
        }
        auto record = std::make_unique<SharedTextureRecord>();
        record->path = request.path;
        record->sharingMode = request.sharingMode;
        record->mipmap = request.mipmap;
        record->context = context;
        record->users = 1;
        auto texture = std::make_unique<MGLSharingTexture>();
        // The result is not tested: a failed load is recorded too, and equal requests get that
        // invalid texture without reading the file again until its last user returns it.
        texture->LoadShared(request);
        record->texture = std::move(texture);
        mShared.push_back(std::move(record));
        return mShared.back()->texture.get();
    }
    auto record = std::make_unique<SharedTextureRecord>();
    record->path = request.path;
    record->sharingMode = request.sharingMode;
    record->mipmap = request.mipmap;
    record->users = 1;
    record->texture = std::make_unique<MGLTexture>();
    record->texture->LoadFile(request.path, request.mipmap != 0);
    mPrivate.push_back(std::move(record));
    return mPrivate.back()->texture.get();
}

void MGLSharingTexturePool::deleteTexture(MGLTexture*& texture) {
    if (!texture) return;
    // The lambda holds its own copy of the pointer, so nulling the caller's variable does not
    // disturb it.
    const auto holds = [texture](const std::unique_ptr<SharedTextureRecord>& record) {
        return record->texture.get() == texture;
    };
    auto shared = std::find_if(mShared.begin(), mShared.end(), holds);
    if (shared != mShared.end()) {
        texture = nullptr;
        // Erasing the record destroys the texture and its GL name, so the context must be current
        // here.
        if (--(*shared)->users <= 0) mShared.erase(shared);
        return;
    }
    auto owned = std::find_if(mPrivate.begin(), mPrivate.end(), holds);
    if (owned != mPrivate.end()) {
        texture = nullptr;
        mPrivate.erase(owned);
        return;
    }
    // A pointer found in neither list is deleted as the caller's own, so it must point to a live
    // object made with new.
    delete texture;
    texture = nullptr;
    OV_LOGE("MGLSharingTexturePool::deleteTexture: texture is not in sharing texture pool !");
}

int MGLSharingTexturePool::Users(const MGLTexture* texture) const {
    for (const auto& record : mShared) {
        if (record->texture.get() == texture) return record->users;
    }
    return 0;
}

}  // namespace Orvix
