#version 120
// Cut-out of the freeze parts: positions in target pixels through "u_mvpMatrix";
// texture coordinates passed through.
attribute vec4 a_position;
attribute vec2 a_texcoord;
uniform mat4 u_mvpMatrix;
varying vec2 vTexcoord;

void main()
{
    gl_Position = u_mvpMatrix * a_position;
    vTexcoord = a_texcoord;
}
