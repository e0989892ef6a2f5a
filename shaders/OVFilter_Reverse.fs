#version 120
// Inverse of a mask: 1 - red, green and blue of "s_texture"; alpha kept.
uniform sampler2D s_texture;
varying vec2 v_texcoord;

void main()
{
    vec4 c = texture2D(s_texture, v_texcoord);
    gl_FragColor = vec4(1.0 - c.rgb, c.a);
}
