#version 120
// Point and line pass: one flat colour, out = ("drawColor", 1).
uniform vec3 drawColor;

void main()
{
    gl_FragColor = vec4(drawColor, 1.0);
}
