#version 120
// Point and line pass: one flat colour, out = ("drawColor", 1), passed on by the vertex
// shader.
varying vec3 color;

void main()
{
    gl_FragColor = vec4(color, 1.0);
}
