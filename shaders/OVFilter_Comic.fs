#version 120
// Comic look: a tone curve, a halftone screen laid on by overlay, then an ink overlay of
// the picture with its own luminance.
//   p   = "inputTexture" at uv
//   t   = tone(p.rgb)                 "ov_mask_2" (Overlay/Comic/comcsc.jpg)
//   d   = screen(uv)                  "ov_mask_0" red (Overlay/Comic/comic.png, stretched
//                                     over the frame)
//   o1  = overlay(t, d)               "ov_mask_1" (Overlay/Comic/PSOverlay100.png)
//   o2  = overlay(o1, Lum(t))         "ov_mask_3" (the same overlay table, own texture)
//   out = (mix(p.rgb, o2, alpha), p.a), Lum = 0.3 r + 0.59 g + 0.11 b
// overlay(a, b) = a <= 0.5 ? 2ab : 1 - 2(1 - a)(1 - b), a the picture.
// Tone curve (256 wide, every row equal): column x holds tone(x / 255), tone(v) =
// 0.4 v + 0.6 v^2 (3 - 2 v). Overlay table (256 x 256): row y, column x holds
// overlay(y / 255, x / 255), row 0 = first row of the file. Both are read at texel centres.
uniform sampler2D inputTexture;
uniform sampler2D ov_mask_0;
uniform sampler2D ov_mask_1;
uniform sampler2D ov_mask_2;
uniform sampler2D ov_mask_3;
uniform float alpha;
varying vec2 vTexcoord;

float tone(float v)
{
    return texture2D(ov_mask_2, vec2((clamp(v, 0.0, 1.0) * 255.0 + 0.5) / 256.0, 0.5)).r;
}

vec2 cell(float base, float layer)
{
    return vec2((clamp(layer, 0.0, 1.0) * 255.0 + 0.5) / 256.0,
                (clamp(base, 0.0, 1.0) * 255.0 + 0.5) / 256.0);
}

void main()
{
    vec4 p = texture2D(inputTexture, vTexcoord);
    vec3 t = vec3(tone(p.r), tone(p.g), tone(p.b));
    float d = texture2D(ov_mask_0, vTexcoord).r;
    vec3 o1 = vec3(texture2D(ov_mask_1, cell(t.r, d)).r, texture2D(ov_mask_1, cell(t.g, d)).r,
                   texture2D(ov_mask_1, cell(t.b, d)).r);
    float l = dot(t, vec3(0.3, 0.59, 0.11));
    vec3 o2 = vec3(texture2D(ov_mask_3, cell(o1.r, l)).r, texture2D(ov_mask_3, cell(o1.g, l)).r,
                   texture2D(ov_mask_3, cell(o1.b, l)).r);
    gl_FragColor = vec4(mix(p.rgb, o2, clamp(alpha, 0.0, 1.0)), p.a);
}
