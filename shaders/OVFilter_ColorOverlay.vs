#version 120
// Blend pass vertex shader: positions in target pixels ("vPosition") through the
// orthographic "mvpMatrix"; source coordinates "vSrcUV", material coordinates "vUV".
attribute vec2 vPosition;
attribute vec2 vSrcUV;
attribute vec2 vUV;
uniform mat4 mvpMatrix;
varying vec2 srcUV;
varying vec2 uv;

void main()
{
    gl_Position = mvpMatrix * vec4(vPosition, 0.0, 1.0);
    srcUV = vSrcUV;
    uv = vUV;
}
