#version 120
// One direction of the edge-preserving (bilateral) blur: nine taps at i x ("texelWidth",
// "texelHeight"), i = -4..4, base weights 0.05, 0.09, 0.12, 0.15, 0.18 (centre), ...;
// each side tap's weight is its base weight x (1 - min(distance(tap, centre) x
// "distanceNormalizationFactor", 1)) on the rgb colours; the result is the weighted sum
// divided by the sum of the weights (alpha of the centre).
uniform sampler2D inputImageTexture;
uniform float texelWidth;
uniform float texelHeight;
uniform float distanceNormalizationFactor;
varying vec2 textureCoordinate;

void main()
{
    vec4 centre = texture2D(inputImageTexture, textureCoordinate);
    vec2 step = vec2(texelWidth, texelHeight);
    float base[4];
    base[0] = 0.15;
    base[1] = 0.12;
    base[2] = 0.09;
    base[3] = 0.05;
    vec3 sum = centre.rgb * 0.18;
    float total = 0.18;
    for (int i = 0; i < 4; ++i) {
        float offset = float(i + 1);
        vec3 a = texture2D(inputImageTexture, textureCoordinate - offset * step).rgb;
        vec3 b = texture2D(inputImageTexture, textureCoordinate + offset * step).rgb;
        float wa = base[i] * (1.0 - min(distance(a, centre.rgb) * distanceNormalizationFactor, 1.0));
        float wb = base[i] * (1.0 - min(distance(b, centre.rgb) * distanceNormalizationFactor, 1.0));
        sum += a * wa + b * wb;
        total += wa + wb;
    }
    gl_FragColor = vec4(sum / total, centre.a);
}
