#version 120
// Teeth whitening (pool type 21), fragment stage.
//   p     = srcMap at srcUV
//   m     = maskMap at maskUV (r), the blurred teeth mask
//   lut(c, k) = channel k of materialMap (a 256 x 1 curve picture,
//               "Overlay/TeethWhiteLut.png") at entry c * 255, linear between entries
//   white = (lut(p.r, r), lut(p.g, g), lut(p.b, b)) * vMixColor.rgb
//   out   = (mix(p.rgb, white, m * vMixColor.a), p.a)
// vMixColor is the pass colour with its alpha times the opacity.
uniform sampler2D srcMap;
uniform sampler2D materialMap;
uniform sampler2D maskMap;
uniform vec4 vMixColor;

varying vec2 srcUV;
varying vec2 maskUV;

float lutAt(float c) { return (clamp(c, 0.0, 1.0) * 255.0 + 0.5) / 256.0; }

void main() {
    vec4 p = texture2D(srcMap, srcUV);
    float m = texture2D(maskMap, maskUV).r;
    vec3 white = vec3(texture2D(materialMap, vec2(lutAt(p.r), 0.5)).r,
                      texture2D(materialMap, vec2(lutAt(p.g), 0.5)).g,
                      texture2D(materialMap, vec2(lutAt(p.b), 0.5)).b) * vMixColor.rgb;
    gl_FragColor = vec4(mix(p.rgb, white, m * vMixColor.a), p.a);
}
