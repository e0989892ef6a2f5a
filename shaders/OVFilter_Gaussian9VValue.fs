#version 120
// Nine-tap vertical Gaussian: out = sum over i = -4..4 of weight(i) * "srcMap" at
// srcUV + i * step, step = y of "singleStepOffset" (one texel); binomial
// weights (1, 8, 28, 56, 70, 56, 28, 8, 1) / 256.
uniform sampler2D srcMap;
uniform vec2 singleStepOffset;
varying vec2 srcUV;

void main()
{
    vec2 step = vec2(0.0, singleStepOffset.y);
    vec4 sum = texture2D(srcMap, srcUV) * 70.0;
    sum += (texture2D(srcMap, srcUV - step) + texture2D(srcMap, srcUV + step)) * 56.0;
    sum += (texture2D(srcMap, srcUV - 2.0 * step) + texture2D(srcMap, srcUV + 2.0 * step)) * 28.0;
    sum += (texture2D(srcMap, srcUV - 3.0 * step) + texture2D(srcMap, srcUV + 3.0 * step)) * 8.0;
    sum += texture2D(srcMap, srcUV - 4.0 * step) + texture2D(srcMap, srcUV + 4.0 * step);
    gl_FragColor = sum / 256.0;
}
