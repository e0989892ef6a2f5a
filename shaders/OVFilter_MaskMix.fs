#version 120
// Mask mix: a = "texture" (source 0), b = "texture2" (source 1), k = red of "maskTex"
// (the mask; an unbound mask reads 0); out = mix(a, b, k) in all four channels.
// The mask mix pass binds the mask on unit 4, the eraser on unit 2.
uniform sampler2D texture;
uniform sampler2D texture2;
uniform sampler2D maskTex;
varying vec2 vTexcoord;

void main()
{
    vec4 a = texture2D(texture, vTexcoord);
    vec4 b = texture2D(texture2, vTexcoord);
    float k = texture2D(maskTex, vTexcoord).r;
    gl_FragColor = mix(a, b, k);
}
