#version 120
// Beauty slider mix: a = "texture" (source 0, the beautified photo), b = "texture2"
// (source 1, the tuned photo), w = "s_value" (0..1); out = mix(a, b, w).
uniform sampler2D texture;
uniform sampler2D texture2;
uniform float s_value;
varying vec2 vTexcoord;

void main()
{
    gl_FragColor = mix(texture2D(texture, vTexcoord), texture2D(texture2, vTexcoord),
                       clamp(s_value, 0.0, 1.0));
}
