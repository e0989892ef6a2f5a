#version 120
// Sky box: a full-target quad ("a_position" in clip space) carrying the view ray of
// each corner ("a_normal"), interpolated for the cube-map lookup.
attribute vec2 a_position;
attribute vec3 a_normal;
varying vec3 v_ray;

void main()
{
    gl_Position = vec4(a_position, 0.0, 1.0);
    v_ray = a_normal;
}
