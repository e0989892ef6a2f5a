#version 120
// One outline layer around the person. f = "s_texture" (the frame), m = red of
// "s_textureMask" (the person mask), s = red of "s_textureMaskSwell" (the swollen mask),
// fill c = "u_color" when "u_useColor" is 1, else "s_textureMaterial":
//   out = (mix(mix(f.rgb, c.rgb, s x c.a), f.rgb, m), f.a)
// so the outline shows where the swollen mask reaches beyond the person.
uniform sampler2D s_texture;
uniform sampler2D s_textureMask;
uniform sampler2D s_textureMaskSwell;
uniform sampler2D s_textureMaterial;
uniform int u_useColor;
uniform vec4 u_color;
varying vec2 v_texcoord;

void main()
{
    vec4 f = texture2D(s_texture, v_texcoord);
    float m = texture2D(s_textureMask, v_texcoord).r;
    float s = texture2D(s_textureMaskSwell, v_texcoord).r;
    vec4 fill = u_useColor == 1 ? u_color : texture2D(s_textureMaterial, v_texcoord);
    vec3 c = mix(f.rgb, fill.rgb, s * fill.a);
    gl_FragColor = vec4(mix(c, f.rgb, m), f.a);
}
