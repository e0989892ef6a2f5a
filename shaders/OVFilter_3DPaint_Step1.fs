#version 120
// 3D paint, paint pass: a hard-edged brush. A texel whose surface point lies within
// "gRadius" of the ray from "gPaintPosition" along "gPaintDirection" (unit length, eye
// space) gets coverage 1 in alpha; the others are left alone. The blend state adds the
// coverage (painting) or subtracts it (erasing).
uniform vec3 gPaintPosition;
uniform vec3 gPaintDirection;
uniform float gRadius;
varying vec3 v_eye;

void main()
{
    float dist = length(cross(v_eye - gPaintPosition, gPaintDirection));
    if (dist > gRadius)
        discard;
    gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0);
}
