#pragma once
// MGLTechnique: what a sprite draw needs set up: the 3D-scene program (pool type 98),
// the sprite texture (shared through the texture pool), the model, view and projection
// matrices and the vertex-attribute binding of the mesh batch.
//
// Program 98 ("OVFilter_3DScene"): attributes "a_position" (3 floats), "a_texCoord" (2),
// "a_color" (4); uniforms "u_texture" (unit 0), "u_bIsUseColor" (1: texel x colour),
// "u_matrix" (projection x view x model, uploaded in column order).
#include <cstdint>
#include <memory>
#include <string>

#include "nuvik/Matrix4.h"
#include "particles/VertexAttributeBinding.h"

namespace Orvix {

class CGLProgram;
class MGLTexture;

class MGLTechnique {
public:
    MGLTechnique() = default;
    ~MGLTechnique();
    MGLTechnique(const MGLTechnique&) = delete;
    MGLTechnique& operator=(const MGLTechnique&) = delete;

    // Takes program 98 of the installed pool; false (logged) when there is none.
    bool InitProgram();
    // Returns the texture held so far and asks the pool for path (shared, no mipmaps);
    // false (logged) when the image cannot be loaded.
    bool LoadTexture(const std::string& path);
    // Program, binding, texture and uniforms set up for a draw.
    void Apply();
    // Deletes the binding and gives the texture back to the pool.
    void Release();

    CGLProgram* Program() const;
    const MGLTexture* Texture() const { return mTexture; }
    bool HasTexture() const;
    int TextureWidth() const;
    int TextureHeight() const;
    VertexAttributeBinding* Binding() const { return mBinding.get(); }
    void SetBinding(std::unique_ptr<VertexAttributeBinding> binding) { mBinding = std::move(binding); }

    void SetViewMatrix(const nuvik::Matrix4& m) { mView = m; }
    void SetProjectionMatrix(const nuvik::Matrix4& m) { mProjection = m; }
    void SetModelMatrix(const nuvik::Matrix4& m) { mModel = m; }
    void SetUseColor(int32_t use) { mUseColor = use; }

private:
    CGLProgram* mProgram = nullptr;  // borrowed from the pool
    uint64_t mPoolId = 0;
    std::unique_ptr<VertexAttributeBinding> mBinding;
    MGLTexture* mTexture = nullptr;  // from the sharing texture pool
    nuvik::Matrix4 mView;
    nuvik::Matrix4 mProjection;
    nuvik::Matrix4 mModel;
    int32_t mUseColor = 1;
};

}  // namespace Orvix
