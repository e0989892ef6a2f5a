#version 120
// Sprite batch of the particle scene: positions in scene units through "u_matrix"
// (projection x view x model); texture coordinate and vertex colour passed on.
attribute vec3 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 u_matrix;
varying vec2 v_texCoord;
varying vec4 v_color;

void main()
{
    gl_Position = u_matrix * vec4(a_position, 1.0);
    v_texCoord = a_texCoord;
    v_color = a_color;
}
