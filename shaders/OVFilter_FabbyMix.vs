#version 120
// Figure mix vertex shader: positions in target pixels through "u_MVPMatrix";
// "a_texcoord" places the figure (base and mask), "a_texcoord1" the background.
attribute vec2 a_position;
attribute vec2 a_texcoord;
attribute vec2 a_texcoord1;
uniform mat4 u_MVPMatrix;
varying vec2 v_texcoord;
varying vec2 v_texcoord1;

void main()
{
    gl_Position = u_MVPMatrix * vec4(a_position, 0.0, 1.0);
    v_texcoord = a_texcoord;
    v_texcoord1 = a_texcoord1;
}
