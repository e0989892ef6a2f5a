#version 120
// Pick-pair face crop through a mask: the material's colour, its alpha times the mask's
// red channel times the mask's alpha (white opaque mask pixels keep the crop).
uniform sampler2D uMaterial;
uniform sampler2D uMask;
varying vec2 vUV;
varying vec2 vMaskUV;

void main()
{
    vec4 m = texture2D(uMaterial, vUV);
    vec4 k = texture2D(uMask, vMaskUV);
    gl_FragColor = vec4(m.rgb, m.a * k.r * k.a);
}
