#version 120
// Zoom blur of the freeze ghosting capture: nine taps of "texture" on the way from the
// pixel towards the point "displacement" (texture coordinates), reaching "amount" of
// that way, averaged:
//   out = 1/9 sum over i = 0..8 of texture(uv + (displacement - uv) x amount x i / 8).
uniform sampler2D texture;
uniform vec2 displacement;
uniform float amount;
varying vec2 vTexcoord;

void main()
{
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 9; ++i) {
        float t = float(i) / 8.0;
        sum += texture2D(texture, vTexcoord + (displacement - vTexcoord) * amount * t);
    }
    gl_FragColor = sum / 9.0;
}
