#version 120
// Fitted face model, vertex stage: the model's vertices ("a_position", three floats)
// through "u_MVPMatrix" (projection times the fit's matrix); "a_texcoord1" addresses the
// frame under the vertex, "a_texcoord2" the material image on the model.
attribute vec3 a_position;
attribute vec2 a_texcoord1;
attribute vec2 a_texcoord2;
uniform mat4 u_MVPMatrix;
varying vec2 v_texcoord1;
varying vec2 v_texcoord2;

void main()
{
    gl_Position = u_MVPMatrix * vec4(a_position, 1.0);
    v_texcoord1 = a_texcoord1;
    v_texcoord2 = a_texcoord2;
}
