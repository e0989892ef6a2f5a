#version 120
// Flat-coloured model (built without defines on the model vertex stage): every fragment
// of the mesh gets "u_modelColor" (RGBA, 0..1), whatever its texture coordinates.
uniform vec4 u_modelColor;

void main()
{
    gl_FragColor = u_modelColor;
}
