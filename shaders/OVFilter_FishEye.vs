#version 120
// Head-focus pass: positions in target pixels through "mvpMatrix", texture coordinates of
// the frame passed through.
attribute vec4 position;
attribute vec2 texcoord;
uniform mat4 mvpMatrix;
varying vec2 vTexcoord;

void main()
{
    gl_Position = mvpMatrix * position;
    vTexcoord = texcoord;
}
