#version 120
// Sprite batch of the particle scene: the sprite texel, multiplied by the vertex colour
// when "u_bIsUseColor" is 1.
uniform sampler2D u_texture;
uniform int u_bIsUseColor;
varying vec2 v_texCoord;
varying vec4 v_color;

void main()
{
    vec4 texel = texture2D(u_texture, v_texCoord);
    gl_FragColor = (u_bIsUseColor == 1) ? texel * v_color : texel;
}
