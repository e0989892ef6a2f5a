#version 120
// Face fusion vertex shader: mesh positions already in clip coordinates ("a_position");
// one coordinate set per source: the frame ("a_texcoord1"), the material picture
// ("a_texcoord2") and the fusion mask ("a_texcoord3").
attribute vec2 a_position;
attribute vec2 a_texcoord1;
attribute vec2 a_texcoord2;
attribute vec2 a_texcoord3;
varying vec2 v_texcoord1;
varying vec2 v_texcoord2;
varying vec2 v_texcoord3;

void main()
{
    gl_Position = vec4(a_position, 0.0, 1.0);
    v_texcoord1 = a_texcoord1;
    v_texcoord2 = a_texcoord2;
    v_texcoord3 = a_texcoord3;
}
