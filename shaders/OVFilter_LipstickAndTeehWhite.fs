#version 120
// Lipstick and teeth pass (pool type 32), fragment stage.
//
// All values are 0..1. src = srcImage at the frame coordinate; C = combineTexture
// (r lip mask, g gloss mask, b gloss image, a inner-mouth mask) and S = smoothTexture
// (r blurred luma, g toned luma) at the box coordinate. curve(t, v) reads the 256-entry
// table t at entry v * 255 (linear between entries).
//
//  1. Lip tone.  L = 0.299 src.r + 0.587 src.g + 0.114 src.b;
//                openSmooth == 1:  L = (L + S.r) / 2;
//                L > factorThreshold:  L = factorThreshold + (L - factorThreshold) * factorShrink;
//                T = clamp(factorScale * L + factorShift, 0, 1).
//  2. Colour.    lip = clamp(2 T mouthColor.rgb, 0, 1);
//                amount = mouthColor.a * C.r, times (1 - C.a) when openMouthColor == 1;
//                colour = mix(src.rgb, lip, amount).
//  3. Gloss.     g = gloss_alpha * C.g * C.b * curve(weight2, S.g);
//                colour += (1 - colour) * g            (a screen with white).
//  4. Shimmer.   shimmercolormode == 1:
//                s = glitter.rgb * light.r * lightColor.rgb * lightColor.a,
//                times metallight_alpha when lightcolormode == 1;
//                colour += (1 - colour) * s            (glitter at the box coordinate,
//                                                       light at the mask coordinate).
//  5. Teeth.     openWhiten == 1:  t = whitenDegree * C.a;
//                colour = mix(colour, max(colour, curve(weight1, colour)), t) per channel.
//  Output: (colour, src.a). Where C, the glitter and the light are 0 the frame passes
//  unchanged. combineTable is bound for the materials' own shaders; this one does not
//  read it.

uniform sampler2D srcImage;
uniform sampler2D combineTexture;
uniform sampler2D smoothTexture;
uniform sampler2D glitterTexture;
uniform sampler2D weight1;
uniform sampler2D weight2;
uniform sampler2D combineTable;
uniform sampler2D lightTexture;

uniform vec4 mouthColor;
uniform vec4 lightColor;
uniform float factorScale;
uniform float factorShift;
uniform float factorShrink;
uniform float factorThreshold;
uniform float whitenDegree;
uniform float gloss_alpha;
uniform float metallight_alpha;
uniform int openSmooth;
uniform int openMouthColor;
uniform int openWhiten;
uniform int lightcolormode;
uniform int shimmercolormode;

varying vec2 vFrameUV;
varying vec2 vBoxUV;
varying vec2 vMaskUV;

float curve(sampler2D table, float v) {
    return texture2D(table, vec2((clamp(v, 0.0, 1.0) * 255.0 + 0.5) / 256.0, 0.5)).r;
}

void main() {
    vec4 src = texture2D(srcImage, vFrameUV);
    vec4 C = texture2D(combineTexture, vBoxUV);
    vec4 S = texture2D(smoothTexture, vBoxUV);

    float L = dot(src.rgb, vec3(0.299, 0.587, 0.114));
    if (openSmooth == 1) L = 0.5 * (L + S.r);
    if (L > factorThreshold) L = factorThreshold + (L - factorThreshold) * factorShrink;
    float T = clamp(factorScale * L + factorShift, 0.0, 1.0);

    vec3 lip = clamp(2.0 * T * mouthColor.rgb, 0.0, 1.0);
    float amount = mouthColor.a * C.r;
    if (openMouthColor == 1) amount *= 1.0 - C.a;
    vec3 colour = mix(src.rgb, lip, amount);

    float g = gloss_alpha * C.g * C.b * curve(weight2, S.g);
    colour += (1.0 - colour) * g;

    if (shimmercolormode == 1) {
        vec3 s = texture2D(glitterTexture, vBoxUV).rgb * texture2D(lightTexture, vMaskUV).r *
                 lightColor.rgb * lightColor.a;
        if (lightcolormode == 1) s *= metallight_alpha;
        colour += (1.0 - colour) * s;
    }

    if (openWhiten == 1) {
        float t = whitenDegree * C.a;
        vec3 white = vec3(curve(weight1, colour.r), curve(weight1, colour.g), curve(weight1, colour.b));
        colour = mix(colour, max(colour, white), t);
    }

    gl_FragColor = vec4(colour, src.a);
}
