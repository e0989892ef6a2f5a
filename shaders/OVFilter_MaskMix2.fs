#version 120
// Mask mix with an opacity: a = "texture" (source 0), b = "texture2" (source 1),
// k = red of "maskTex" x "alpha"; out = mix(a, b, k) in all four channels.
uniform sampler2D texture;
uniform sampler2D texture2;
uniform sampler2D maskTex;
uniform float alpha;
varying vec2 vTexcoord;

void main()
{
    vec4 a = texture2D(texture, vTexcoord);
    vec4 b = texture2D(texture2, vTexcoord);
    float k = texture2D(maskTex, vTexcoord).r * alpha;
    gl_FragColor = mix(a, b, k);
}
