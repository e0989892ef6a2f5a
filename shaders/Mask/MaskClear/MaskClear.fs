#version 120
// Clear brush: erases the brush from the mask. The brush strength k is red x alpha of
// the brush image ("s_texture_mask"); every channel of the base mask ("s_texture_base")
// moves towards 0 by k: out = base x (1 - k).
uniform sampler2D s_texture_base;
uniform sampler2D s_texture_mask;
varying vec2 vMaskCoord;
varying vec2 vBaseCoord;

void main()
{
    vec4 base = texture2D(s_texture_base, vBaseCoord);
    vec4 brush = texture2D(s_texture_mask, vMaskCoord);
    float k = brush.r * brush.a;
    gl_FragColor = base * (1.0 - k);
}
