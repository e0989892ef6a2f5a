#version 120
// One-layer stroke pass, vertex stage: positions in target pixels through "u_MVPMatrix";
// texture coordinates passed through.
attribute vec2 a_position;
attribute vec2 a_texcoord;
uniform mat4 u_MVPMatrix;
varying vec2 v_texcoord;

void main()
{
    gl_Position = u_MVPMatrix * vec4(a_position, 0.0, 1.0);
    v_texcoord = a_texcoord;
}
