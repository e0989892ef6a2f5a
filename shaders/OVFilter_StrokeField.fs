// Outline layers around the person from the signed distance to the person's edge, all
// layers in one pass (GLSL ES 1.00 like the other outline pass; LAYER_NUM, and
// WITH_MATERIAL when any layer has a picture, are defined by the pass).
// f = the frame, m = red of "s_textureMask" (the person mask), d = red of
// "s_textureField" (distance from the person's edge in units of the frame's shorter side,
// negative inside). Layer i covers s_i = 1 - smoothstep(r_i - e, r_i + e, d) with
// r_i = "u_range[i]" and e = "u_edge"; its fill c_i is "u_color[i]" or, with
// WITH_MATERIAL and "u_useColor[i]" = 0, "s_textureMaterial[i]". Layers are laid from the
// last to the first, so layer 0 (next to the figure) lies on top:
//   c = f.rgb; for i = LAYER_NUM-1 .. 0: c = mix(c, c_i.rgb, s_i x c_i.a);
// then the person goes back on top: out = (mix(c, f.rgb, m), f.a).
// The frame is not read here: the pass copies it into the target and lays this pass's
// output over it with the blend (one, source alpha; the target's alpha kept), so the
// output is the part that does not depend on the frame, (1 - m) x the layers over black,
// and alpha = what is left of the frame, m + (1 - m) x the product of (1 - s_i x c_i.a).
// Packed road (at most three layers): COVERAGE draws, at the mask's size, (m, s_0, s_1,
// s_2) (a missing layer's width is far below any distance: 0); PACKED then draws the frame reading m and s_i from that
// texture "s_textureCoverage" (unit 1) instead of the mask and the distance.
// Composite road (colour layers only): COMPOSITE draws "s_textureComposite" (unit 1) as it
// is, the output above made per mask texel beforehand (MaskDistanceField::UpdateComposite):
// a plain read, which the software rasteriser draws on its fast road.
precision highp float;
#if defined(COMPOSITE)
uniform sampler2D s_textureComposite;
varying vec2 v_texcoord;

void main()
{
    gl_FragColor = texture2D(s_textureComposite, v_texcoord);
}
#elif defined(COVERAGE)
uniform sampler2D s_textureMask;
uniform sampler2D s_textureField;
uniform float u_edge;
uniform float u_range[3];  // a missing layer has a width far below any distance
varying vec2 v_texcoord;

float Cover(int i, float d)
{
    return 1.0 - smoothstep(u_range[i] - u_edge, u_range[i] + u_edge, d);
}

void main()
{
    float m = texture2D(s_textureMask, v_texcoord).r;
    float d = texture2D(s_textureField, v_texcoord).r;
    gl_FragColor = vec4(m, Cover(0, d), Cover(1, d), Cover(2, d));
}
#else
#ifdef PACKED
uniform sampler2D s_textureCoverage;
#else
uniform sampler2D s_textureMask;
uniform sampler2D s_textureField;
uniform float u_edge;
uniform float u_range[LAYER_NUM];
#endif
uniform vec4 u_color[LAYER_NUM];
#ifdef WITH_MATERIAL
uniform int u_useColor[LAYER_NUM];
uniform sampler2D s_textureMaterial[LAYER_NUM];
#endif
varying vec2 v_texcoord;

void main()
{
#ifdef PACKED
    vec4 coverage = texture2D(s_textureCoverage, v_texcoord);
    float m = coverage.r;
#else
    float m = texture2D(s_textureMask, v_texcoord).r;
    float d = texture2D(s_textureField, v_texcoord).r;
#endif
    // The layers over black (c) and what they leave of the frame (keep).
    vec3 c = vec3(0.0);
    float keep = 1.0;
    for (int i = LAYER_NUM - 1; i >= 0; --i) {
#ifdef WITH_MATERIAL
        vec4 fill = u_useColor[i] == 1 ? u_color[i] : texture2D(s_textureMaterial[i], v_texcoord);
#else
        vec4 fill = u_color[i];
#endif
#ifdef PACKED
        float s = i == 0 ? coverage.g : i == 1 ? coverage.b : coverage.a;
#else
        float s = 1.0 - smoothstep(u_range[i] - u_edge, u_range[i] + u_edge, d);
#endif
        float a = s * fill.a;
        c = mix(c, fill.rgb, a);
        keep *= 1.0 - a;
    }
    // Laid on the frame by the blend: frame x alpha + rgb.
    gl_FragColor = vec4((1.0 - m) * c, (1.0 - m) * keep + m);
}
#endif
