#version 120
// Background replacement through the person mask: base b = "s_textureBase", background
// g = "s_textureBackground", person mask m = red of "s_textureMask";
// k = (1 - m) x "u_fAlpha"; out = mix(b, g, k) in all four channels.
uniform sampler2D s_textureBase;
uniform sampler2D s_textureBackground;
uniform sampler2D s_textureMask;
uniform float u_fAlpha;
varying vec2 v_texcoord;

void main()
{
    vec4 b = texture2D(s_textureBase, v_texcoord);
    vec4 g = texture2D(s_textureBackground, v_texcoord);
    float m = texture2D(s_textureMask, v_texcoord).r;
    gl_FragColor = mix(b, g, (1.0 - m) * u_fAlpha);
}
