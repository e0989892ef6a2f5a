#version 120
// Feature transfer: the quad in target pixels through "u_MVPMatrix"; "a_texcoord"
// addresses the live frame and its mask, the projected position the target copy.
attribute vec2 a_position;
attribute vec2 a_texcoord;
uniform mat4 u_MVPMatrix;
varying vec2 v_texcoord;
varying vec2 v_targetcoord;

void main()
{
    gl_Position = u_MVPMatrix * vec4(a_position, 0.0, 1.0);
    v_texcoord = a_texcoord;
    v_targetcoord = gl_Position.xy / gl_Position.w * 0.5 + 0.5;
}
