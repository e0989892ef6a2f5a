#version 120
// Point and line pass vertex shader: positions in target pixels ("position") through the
// orthographic "mvpMatrix"; every point is drawn 3 pixels wide (the pass enables
// program point size around its draws). The colour goes to the fragments as a varying:
// Mesa's software rasteriser mixes up the channels of points of a uniform colour drawn
// into BGRA-stored targets.
attribute vec4 position;
uniform mat4 mvpMatrix;
uniform vec3 drawColor;
varying vec3 color;

void main()
{
    gl_Position = mvpMatrix * position;
    gl_PointSize = 3.0;
    color = drawColor;
}
