#version 120
// Blend pass vertex shader: positions in target pixels ("vPosition") through the
// orthographic "mvpMatrix"; source "vSrcUV", material "vUV" and mask "vMaskUV" coordinates.
attribute vec2 vPosition;
attribute vec2 vSrcUV;
attribute vec2 vUV;
attribute vec2 vMaskUV;
uniform mat4 mvpMatrix;
varying vec2 srcUV;
varying vec2 uv;
varying vec2 maskUV;

void main()
{
    gl_Position = mvpMatrix * vec4(vPosition, 0.0, 1.0);
    srcUV = vSrcUV;
    uv = vUV;
    maskUV = vMaskUV;
}
