#version 120
// 3D paint, draw pass: the model projected with the head-pose matrices.
attribute vec3 gVerticesArray;
attribute vec2 gTextureCoordsArray;
uniform mat4 gModelMatrix;
uniform mat4 gViewMatrix;
uniform mat4 gProjectMatrix;
varying vec2 v_uv;

void main()
{
    v_uv = gTextureCoordsArray;
    gl_Position = gProjectMatrix * gViewMatrix * gModelMatrix * vec4(gVerticesArray, 1.0);
}
