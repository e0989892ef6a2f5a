#version 120
// Fitted face model: the material image ("s_texture2", at the model's coordinates) put on
// the frame ("s_texture1", at the vertex's frame coordinates), f = frame, m = material:
//   "u_nMixType" 0: out = mix(f.rgb, m.rgb, m.a)          (material laid over the face)
//   "u_nMixType" 1: out = mix(f.rgb, f.rgb x m.rgb, m.a)  (material multiplied onto it)
//   any other:      out = f.rgb                          (the face itself)
// Alpha 1.
uniform sampler2D s_texture1;
uniform sampler2D s_texture2;
uniform int u_nMixType;
varying vec2 v_texcoord1;
varying vec2 v_texcoord2;

void main()
{
    vec3 f = texture2D(s_texture1, v_texcoord1).rgb;
    vec4 m = texture2D(s_texture2, v_texcoord2);
    vec3 c = f;
    if (u_nMixType == 0)
        c = mix(f, m.rgb, m.a);
    else if (u_nMixType == 1)
        c = mix(f, f * m.rgb, m.a);
    gl_FragColor = vec4(c, 1.0);
}
