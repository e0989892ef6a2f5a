#version 120
attribute vec4 position;
attribute vec2 texcoord;
uniform mat4 mvpMatrix;
varying vec2 vTexcoord;

void main()
{
    gl_Position = mvpMatrix * position;
    vTexcoord = texcoord;
}
