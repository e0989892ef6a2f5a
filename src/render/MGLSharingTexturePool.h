#pragma once
// MGLSharingTexturePool: the process-wide pool of textures loaded from image files.
// Requests in sharing mode 1 for the same path (compared byte for byte), mode and
// mipmap flag made on the same GL context get one shared texture with a use count (the
// views' contexts share no GL names: the editor's preview and the real-time view each load
// a picture both use; the installed program pool names the caller's context); it is deleted when its last user
// gives it back. Other modes get a private texture each. Shared textures refuse every
// change of content. A file that fails to load still gives a (invalid) texture, shared
// like a good one; callers test IsValid().
//
// All calls run on the thread that owns the GL context; the pool itself is created once
// (thread-safe) and lives until the last shared pointer to it goes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/MGLTexture.h"

namespace Orvix {

struct TextureRequest {
    std::string path;
    uint8_t sharingMode = 0;  // 1 = shared
    uint8_t mipmap = 0;
};

struct SharedTextureRecord {
    std::string path;
    uint8_t sharingMode = 0;
    uint8_t mipmap = 0;
    uint64_t context = 0;  // the program pool installed when it was made (CGLProgramPool::InstalledId)
    int users = 0;
    std::unique_ptr<MGLTexture> texture;
};

class MGLSharingTexturePool {
public:
    // A texture handed out in sharing mode: loads once, then refuses changes.
    class MGLSharingTexture : public MGLTexture {
    public:
        bool LoadFile(const std::string& path, bool mipmap) override;
        bool LoadRGBA(const uint8_t* pixels, int width, int height, bool mipmap) override;
        bool AttachTexture(GLuint texture, int width, int height, bool mipmap) override;
        bool ReloadRGBA(const uint8_t* pixels, int width, int height) override;
        bool LoadShared(const TextureRequest& request);

    private:
        bool Refuse();
    };

    static std::shared_ptr<MGLSharingTexturePool> getInstance();

    MGLSharingTexturePool() = default;
    ~MGLSharingTexturePool();
    MGLSharingTexturePool(const MGLSharingTexturePool&) = delete;
    MGLSharingTexturePool& operator=(const MGLSharingTexturePool&) = delete;

    // Never null; the texture is invalid when the file could not be loaded.
    MGLTexture* createTexture(const TextureRequest& request);
    // Gives one use back and nulls the caller's pointer. A texture the pool did not make
    // is deleted anyway (logged).
    void deleteTexture(MGLTexture*& texture);

    size_t SharedCount() const { return mShared.size(); }
    size_t PrivateCount() const { return mPrivate.size(); }
    // Users of a shared texture (0 when it is not a shared texture of this pool).
    int Users(const MGLTexture* texture) const;

private:
    std::vector<std::unique_ptr<SharedTextureRecord>> mShared;
    std::vector<std::unique_ptr<SharedTextureRecord>> mPrivate;
};

}  // namespace Orvix
