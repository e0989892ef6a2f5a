#version 120
// Segmentation-mask quad pass: positions in target pixels through the orthographic
// "u_MVPMatrix"; texture coordinates passed through.
attribute vec2 a_position;
attribute vec2 a_texcoord;
uniform mat4 u_MVPMatrix;
varying vec2 v_texcoord;

void main()
{
    gl_Position = u_MVPMatrix * vec4(a_position, 0.0, 1.0);
    v_texcoord = a_texcoord;
}
