#version 120
// Skin mask of the frame by colour, the rule of the still-image tool: with the frame's
// levels R, B (0..255, from "texture") and the mean skin colour m (levels of "skinColor",
// 0..1 each, set by the owner):
//   a = clamp(R - m.r + 128, 0, 255);  c = min(2 a, 255);  b = max(B - m.b, 0)
//   v = max(0, c - floor(b / 2));  mask = 255 when v > 160, 0 when v < 90, else v + 30
// out = (mask, mask, mask, 255) / 255.
uniform sampler2D texture;
uniform vec3 skinColor;
varying vec2 vTexcoord;

void main()
{
    vec3 level = floor(texture2D(texture, vTexcoord).rgb * 255.0 + 0.5);
    vec3 mean = floor(skinColor * 255.0 + 0.5);
    float a = clamp(level.r - mean.r + 128.0, 0.0, 255.0);
    float c = min(2.0 * a, 255.0);
    float b = max(level.b - mean.b, 0.0);
    float v = max(0.0, c - floor(b * 0.5));
    float mask = v > 160.0 ? 255.0 : (v < 90.0 ? 0.0 : v + 30.0);
    gl_FragColor = vec4(vec3(mask / 255.0), 1.0);
}
