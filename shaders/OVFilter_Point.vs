#version 120
// Point and line pass vertex shader: positions in target pixels ("position") through the
// orthographic "mvpMatrix"; every point is drawn 3 pixels wide (the pass enables
// program point size around its draws).
attribute vec4 position;
uniform mat4 mvpMatrix;

void main()
{
    gl_Position = mvpMatrix * position;
    gl_PointSize = 3.0;
}
