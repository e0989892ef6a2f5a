// Outline layers around the person from the signed distance to the person's edge, all
// layers in one pass (GLSL ES 1.00 like the other outline pass; LAYER_NUM, and
// WITH_MATERIAL when any layer has a picture, are defined by the pass).
// f = "s_texture" (the frame), m = red of "s_textureMask" (the person mask), d = red of
// "s_textureField" (distance from the person's edge in units of the frame's shorter side,
// negative inside). Layer i covers s_i = 1 - smoothstep(r_i - e, r_i + e, d) with
// r_i = "u_range[i]" and e = "u_edge"; its fill c_i is "u_color[i]" or, with
// WITH_MATERIAL and "u_useColor[i]" = 0, "s_textureMaterial[i]". Layers are laid from the
// last to the first, so layer 0 (next to the figure) lies on top:
//   c = f.rgb; for i = LAYER_NUM-1 .. 0: c = mix(c, c_i.rgb, s_i x c_i.a);
// then the person goes back on top: out = (mix(c, f.rgb, m), f.a).
precision highp float;
uniform sampler2D s_texture;
uniform sampler2D s_textureMask;
uniform sampler2D s_textureField;
uniform float u_edge;
uniform float u_range[LAYER_NUM];
uniform vec4 u_color[LAYER_NUM];
#ifdef WITH_MATERIAL
uniform int u_useColor[LAYER_NUM];
uniform sampler2D s_textureMaterial[LAYER_NUM];
#endif
varying vec2 v_texcoord;

void main()
{
    vec4 f = texture2D(s_texture, v_texcoord);
    float m = texture2D(s_textureMask, v_texcoord).r;
    float d = texture2D(s_textureField, v_texcoord).r;
    vec3 c = f.rgb;
    for (int i = LAYER_NUM - 1; i >= 0; --i) {
#ifdef WITH_MATERIAL
        vec4 fill = u_useColor[i] == 1 ? u_color[i] : texture2D(s_textureMaterial[i], v_texcoord);
#else
        vec4 fill = u_color[i];
#endif
        float s = 1.0 - smoothstep(u_range[i] - u_edge, u_range[i] + u_edge, d);
        c = mix(c, fill.rgb, s * fill.a);
    }
    gl_FragColor = vec4(mix(c, f.rgb, m), f.a);
}
