#version 120
// Nine-tap separable Gaussian with a free step: out = sum over i = -4..4 of w(i) x
// "inputImageTexture" at textureCoordinate + i x ("texelWidthOffset", "texelHeightOffset"),
// binomial weights (1, 8, 28, 56, 70, 56, 28, 8, 1) / 256; the step is in texture
// coordinates and the taps use the texture's linear filtering.
uniform sampler2D inputImageTexture;
uniform float texelWidthOffset;
uniform float texelHeightOffset;
varying vec2 textureCoordinate;

void main()
{
    vec2 step = vec2(texelWidthOffset, texelHeightOffset);
    vec4 sum = texture2D(inputImageTexture, textureCoordinate) * 70.0;
    sum += (texture2D(inputImageTexture, textureCoordinate - step) +
            texture2D(inputImageTexture, textureCoordinate + step)) * 56.0;
    sum += (texture2D(inputImageTexture, textureCoordinate - 2.0 * step) +
            texture2D(inputImageTexture, textureCoordinate + 2.0 * step)) * 28.0;
    sum += (texture2D(inputImageTexture, textureCoordinate - 3.0 * step) +
            texture2D(inputImageTexture, textureCoordinate + 3.0 * step)) * 8.0;
    sum += texture2D(inputImageTexture, textureCoordinate - 4.0 * step) +
           texture2D(inputImageTexture, textureCoordinate + 4.0 * step);
    gl_FragColor = sum / 256.0;
}
