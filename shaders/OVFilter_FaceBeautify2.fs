#version 120
// Beauty face: the frame "inputImageTexture" smoothed towards its blurred copy
// "inputImageTexture2" on skin, sharpened elsewhere, then toned by two 256 x 1 curves
// "ov_tempData1" and "ov_tempData2" (level v read at (v x 255 + 0.5) / 256).
//   skin  = clamp((r - skinRed) x 5) x clamp((r - b) x 6) x clamp((skinBlue + 0.35 - b) x 4)
//   edge  = smoothstep(0.15, 0.35, length(frame - blur))   (noise passes, features stay)
//   s     = mix(frame, blur, skin x (1 - edge))
//           + (1 - skin) x sharpen x (4 frame - left - right - up - down) / 4, clamped
//   t     = curve1(s);  out = mix(t, curve2(t), skin), alpha of the frame
// One texel is ("fRecWidth", "fRecHeight").
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform sampler2D ov_tempData1;
uniform sampler2D ov_tempData2;
uniform float skinRed;
uniform float skinBlue;
uniform float sharpen;
uniform float fRecWidth;
uniform float fRecHeight;
varying vec2 vTexcoord;

vec3 curve(sampler2D table, vec3 v)
{
    vec3 x = (v * 255.0 + 0.5) / 256.0;
    return vec3(texture2D(table, vec2(x.r, 0.5)).r,
                texture2D(table, vec2(x.g, 0.5)).g,
                texture2D(table, vec2(x.b, 0.5)).b);
}

void main()
{
    vec4 frame = texture2D(inputImageTexture, vTexcoord);
    vec3 blurred = texture2D(inputImageTexture2, vTexcoord).rgb;
    vec3 c = frame.rgb;
    float skin = clamp((c.r - skinRed) * 5.0, 0.0, 1.0) * clamp((c.r - c.b) * 6.0, 0.0, 1.0) *
                 clamp((skinBlue + 0.35 - c.b) * 4.0, 0.0, 1.0);
    float edge = smoothstep(0.15, 0.35, length(c - blurred));
    vec3 around = texture2D(inputImageTexture, vTexcoord - vec2(fRecWidth, 0.0)).rgb +
                  texture2D(inputImageTexture, vTexcoord + vec2(fRecWidth, 0.0)).rgb +
                  texture2D(inputImageTexture, vTexcoord - vec2(0.0, fRecHeight)).rgb +
                  texture2D(inputImageTexture, vTexcoord + vec2(0.0, fRecHeight)).rgb;
    vec3 detail = (4.0 * c - around) * 0.25;
    vec3 s = mix(c, blurred, skin * (1.0 - edge)) + (1.0 - skin) * sharpen * detail;
    s = clamp(s, 0.0, 1.0);
    vec3 t = curve(ov_tempData1, s);
    gl_FragColor = vec4(mix(t, curve(ov_tempData2, t), skin), frame.a);
}
