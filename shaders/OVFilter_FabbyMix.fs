#version 120
// Figure over a background: figure b = "s_textureBase" and person mask m = red of
// "s_textureMask" at v_texcoord, background g = "s_textureBackground" at v_texcoord1;
// out = mix(g, b, m) in all four channels.
uniform sampler2D s_textureBase;
uniform sampler2D s_textureBackground;
uniform sampler2D s_textureMask;
varying vec2 v_texcoord;
varying vec2 v_texcoord1;

void main()
{
    vec4 b = texture2D(s_textureBase, v_texcoord);
    vec4 g = texture2D(s_textureBackground, v_texcoord1);
    float m = texture2D(s_textureMask, v_texcoord).r;
    gl_FragColor = mix(g, b, m);
}
