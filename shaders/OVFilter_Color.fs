#version 120
// Flat colour: every fragment of the drawn geometry gets "drawColor" (RGBA, 0..1).
uniform vec4 drawColor;

void main()
{
    gl_FragColor = drawColor;
}
