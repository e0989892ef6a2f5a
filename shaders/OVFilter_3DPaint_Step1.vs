#version 120
// 3D paint, paint pass: the model unwrapped into its texture layout. Each vertex goes to
// its texture coordinate across the paint texture; its eye-space position travels along
// for the brush test.
attribute vec3 gVerticesArray;
attribute vec2 gTextureCoordsArray;
uniform mat4 gModelMatrix;
uniform mat4 gViewMatrix;
varying vec3 v_eye;

void main()
{
    v_eye = (gViewMatrix * gModelMatrix * vec4(gVerticesArray, 1.0)).xyz;
    gl_Position = vec4(gTextureCoordsArray * 2.0 - 1.0, 0.0, 1.0);
}
