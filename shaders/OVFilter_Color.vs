#version 120
// Flat geometry: positions (2 to 4 components; missing z is 0, w is 1) through
// "mvpMatrix"; nothing else is passed on.
attribute vec4 position;
uniform mat4 mvpMatrix;

void main()
{
    gl_Position = mvpMatrix * position;
}
