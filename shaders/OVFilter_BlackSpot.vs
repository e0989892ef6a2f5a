#version 120
// Spot-removal passes (all five steps), vertex stage: positions in target pixels through
// the orthographic "mvpMatrix"; texture coordinates passed through.
attribute vec4 position;
attribute vec2 texcoord;
uniform mat4 mvpMatrix;
varying vec2 vTexcoord;

void main()
{
    gl_Position = mvpMatrix * position;
    vTexcoord = texcoord;
}
