#version 120
// Face fusion: f = frame ("s_texture1"), m = material ("s_texture2"), k = mask red
// ("s_texture3") x material alpha x "u_fAlphaBlend"; out = f + (m - f) * k, alpha 1.
// A white mask takes the material at the full blend, a black one keeps the frame.
uniform sampler2D s_texture1;
uniform sampler2D s_texture2;
uniform sampler2D s_texture3;
uniform float u_fAlphaBlend;
varying vec2 v_texcoord1;
varying vec2 v_texcoord2;
varying vec2 v_texcoord3;

void main()
{
    vec4 frame = texture2D(s_texture1, v_texcoord1);
    vec4 material = texture2D(s_texture2, v_texcoord2);
    float k = texture2D(s_texture3, v_texcoord3).r * material.a * u_fAlphaBlend;
    gl_FragColor = vec4(mix(frame.rgb, material.rgb, k), 1.0);
}
