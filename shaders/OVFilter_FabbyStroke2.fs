// Outline layers around the person, all in one pass (GLSL ES 1.00 for the sampler
// arrays indexed by the loop; LAYER_NUM is defined by the pass).
// f = "s_texture" (the frame), m = red of "s_textureMask" (the person mask). Layer i has
// the swollen mask s_i = red of "s_textureMaskSwell[i]" and the fill c_i = "u_color[i]"
// when "u_useColor[i]" is 1, else "s_textureMaterial[i]". Layers are laid from the last
// to the first, so layer 0 (next to the figure) lies on top:
//   c = f.rgb; for i = LAYER_NUM-1 .. 0: c = mix(c, c_i.rgb, s_i x c_i.a);
// then the person goes back on top: out = (mix(c, f.rgb, m), f.a).
precision highp float;
uniform sampler2D s_texture;
uniform sampler2D s_textureMask;
uniform int u_useColor[LAYER_NUM];
uniform vec4 u_color[LAYER_NUM];
uniform sampler2D s_textureMaterial[LAYER_NUM];
uniform sampler2D s_textureMaskSwell[LAYER_NUM];
varying vec2 v_texcoord;

void main()
{
    vec4 f = texture2D(s_texture, v_texcoord);
    float m = texture2D(s_textureMask, v_texcoord).r;
    vec3 c = f.rgb;
    for (int i = LAYER_NUM - 1; i >= 0; --i) {
        vec4 fill = u_useColor[i] == 1 ? u_color[i] : texture2D(s_textureMaterial[i], v_texcoord);
        float s = texture2D(s_textureMaskSwell[i], v_texcoord).r;
        c = mix(c, fill.rgb, s * fill.a);
    }
    gl_FragColor = vec4(mix(c, f.rgb, m), f.a);
}
