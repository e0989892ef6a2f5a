#version 120
// Threshold of a person mask: the red channel of "s_texture" above "u_Threshold" gives 1,
// otherwise 0, in red, green and blue; alpha is 1.
uniform sampler2D s_texture;
uniform float u_Threshold;
varying vec2 v_texcoord;

void main()
{
    float m = texture2D(s_texture, v_texcoord).r > u_Threshold ? 1.0 : 0.0;
    gl_FragColor = vec4(m, m, m, 1.0);
}
