#version 130
// A background behind the person as a premultiplied layer: background g =
// "s_textureBackground" at v_texcoord1, person mask m = red of "s_textureMask" at
// v_texcoord, k = (1 - m) x "u_fAlpha", out = (g.rgb x k, k). Laid over a picture p with
// the blend factors (1, 1 - source alpha) it gives mix(p, g, k) in colour.
// Defines:
//   MASK_TEXELS     the mask is read at this pixel's texel (the pass draws at its size);
//   PICTURE_TEXELS  the background likewise (a picture of the target's size);
//   PERSON          k = m x "u_fAlpha": the picture laid is the person, not the background;
//   PLAIN           no mask: out = the background at v_texcoord1, as it is.
uniform sampler2D s_textureBackground;
uniform sampler2D s_textureMask;
uniform float u_fAlpha;
varying vec2 v_texcoord;
varying vec2 v_texcoord1;

void main()
{
#if defined(PLAIN)
    gl_FragColor = texture2D(s_textureBackground, v_texcoord1);
#else
#if defined(MASK_TEXELS)
    float m = texelFetch(s_textureMask, ivec2(gl_FragCoord.xy), 0).r;
#else
    float m = texture2D(s_textureMask, v_texcoord).r;
#endif
#if defined(PERSON)
    float k = m * u_fAlpha;
#else
    float k = (1.0 - m) * u_fAlpha;
#endif
#if defined(PICTURE_TEXELS)
    vec3 g = texelFetch(s_textureBackground, ivec2(gl_FragCoord.xy), 0).rgb;
#else
    vec3 g = texture2D(s_textureBackground, v_texcoord1).rgb;
#endif
    gl_FragColor = vec4(g * k, k);
#endif
}
