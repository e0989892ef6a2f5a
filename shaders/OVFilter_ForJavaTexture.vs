#version 120
// Camera-texture copy, vertex stage: positions in target pixels through the orthographic
// "mvpMatrix"; the texture coordinates go through "textureMatrix", the transform the
// camera gives with its frames (identity for an upright frame, a flip or rotation else).
attribute vec4 position;
attribute vec2 texcoord;
uniform mat4 mvpMatrix;
uniform mat4 textureMatrix;
varying vec2 vTexcoord;

void main()
{
    gl_Position = mvpMatrix * position;
    vTexcoord = (textureMatrix * vec4(texcoord, 0.0, 1.0)).xy;
}
