#version 120
// Sliding-tile puzzle: each tile quad (-1..1) is moved by its own matrix (indexed by
// a_matIdx) and the board's global scale; texture coordinates pass through.
attribute vec2 a_position;
attribute vec2 a_uv;
attribute float a_matIdx;
uniform mat4 u_globalTransform;
uniform mat4 u_matrices[63];
varying vec2 v_uv;

void main()
{
    int index = int(a_matIdx + 0.5);
    gl_Position = u_globalTransform * u_matrices[index] * vec4(a_position, 0.0, 1.0);
    v_uv = a_uv;
}
