#version 120
// Cut-out of the freeze parts: the picture "srcTex" kept where the person mask
// "srcMaskTex" (red) covers it, as straight alpha:
//   out = (src.rgb, src.a x m).
// With NEEDSWELL an outline in "swellColor" lies under the person where the swollen
// mask "maskSwellTex" (red) reaches: with p = src.a x m and o = swollen x swellColor.a,
//   alpha = p + (1 - p) o,  rgb = (src.rgb p + swellColor.rgb o (1 - p)) / alpha.
uniform sampler2D srcTex;
uniform sampler2D srcMaskTex;
#ifdef NEEDSWELL
uniform sampler2D maskSwellTex;
uniform vec4 swellColor;
#endif
varying vec2 vTexcoord;

void main()
{
    vec4 src = texture2D(srcTex, vTexcoord);
    float m = texture2D(srcMaskTex, vTexcoord).r;
#ifdef NEEDSWELL
    float p = src.a * m;
    float o = texture2D(maskSwellTex, vTexcoord).r * swellColor.a;
    float a = p + (1.0 - p) * o;
    vec3 rgb = a > 0.0 ? (src.rgb * p + swellColor.rgb * o * (1.0 - p)) / a : vec3(0.0);
    gl_FragColor = vec4(rgb, a);
#else
    gl_FragColor = vec4(src.rgb, src.a * m);
#endif
}
