#version 120
// Alpha mix: b = "texture2" (source 1) over a = "texture" (source 0) by b's alpha:
// out.rgb = mix(a.rgb, b.rgb, b.a), out.a = b.a + a.a * (1 - b.a).
uniform sampler2D texture;
uniform sampler2D texture2;
varying vec2 vTexcoord;

void main()
{
    vec4 a = texture2D(texture, vTexcoord);
    vec4 b = texture2D(texture2, vTexcoord);
    gl_FragColor = vec4(mix(a.rgb, b.rgb, b.a), b.a + a.a * (1.0 - b.a));
}
