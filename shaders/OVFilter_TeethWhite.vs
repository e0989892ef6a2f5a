#version 120
// Teeth whitening (pool type 21), vertex stage: mesh positions in target pixels through
// "mvpMatrix"; "vSrcUV" into the picture, "vMaskUV" into the teeth mask.
attribute vec2 vPosition;
attribute vec2 vSrcUV;
attribute vec2 vMaskUV;

uniform mat4 mvpMatrix;

varying vec2 srcUV;
varying vec2 maskUV;

void main() {
    gl_Position = mvpMatrix * vec4(vPosition, 0.0, 1.0);
    srcUV = vSrcUV;
    maskUV = vMaskUV;
}
