#pragma once
// Registration of the particle-scene ("3DScene") and sky-box ("3DSkyBox") part kinds
// with the part factory.
namespace Orvix {

bool RegisterScenePartKinds();

}  // namespace Orvix
