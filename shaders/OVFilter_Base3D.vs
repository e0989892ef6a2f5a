#version 120
// Blend pass vertex shader of meshes: positions ("vPosition", x, y in target pixels and
// an optional depth z, 0 when the caller gives two values) through "mvpMatrix" (the
// orthographic projection, or the fitted face's matrix); source coordinates "vSrcUV",
// material coordinates "vUV".
attribute vec3 vPosition;
attribute vec2 vSrcUV;
attribute vec2 vUV;
uniform mat4 mvpMatrix;
varying vec2 srcUV;
varying vec2 uv;

void main()
{
    gl_Position = mvpMatrix * vec4(vPosition, 1.0);
    srcUV = vSrcUV;
    uv = vUV;
}
