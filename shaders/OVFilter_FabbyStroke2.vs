// Stroke pass vertex shader (GLSL ES 1.00, like its fragment shader): positions in
// target pixels through "u_MVPMatrix"; texture coordinates passed through.
precision highp float;
attribute vec2 a_position;
attribute vec2 a_texcoord;
uniform mat4 u_MVPMatrix;
varying vec2 v_texcoord;

void main()
{
    gl_Position = u_MVPMatrix * vec4(a_position, 0.0, 1.0);
    v_texcoord = a_texcoord;
}
