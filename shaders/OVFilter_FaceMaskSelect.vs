#version 120
// Face-mask region triangles: dense-face points in frame pixels through the
// orthographic "u_MVPMatrix".
attribute vec2 a_position;
uniform mat4 u_MVPMatrix;

void main()
{
    gl_Position = u_MVPMatrix * vec4(a_position, 0.0, 1.0);
}
