#version 120
// Point-warp pass: each vertex is placed by its texture coordinate (0..1 of the frame),
// so the mesh only marks the region to redraw.
attribute vec2 texcoord;
varying vec2 vTexcoord;

void main()
{
    gl_Position = vec4(texcoord * 2.0 - 1.0, 0.0, 1.0);
    vTexcoord = texcoord;
}
