#version 120
// Skin-masked smoothing: the frame "inputImageTexture" is mixed with its blurred copy
// "blurImageTexture" by k = "skinTable" at (column = luminance, row = skin score) x
// "filterOpacity"; skin score = clamp((r - b) x 4, 0, 1), luminance = 0.299 r + 0.587 g
// + 0.114 b (both 0..1, mapped onto the texel centres of the 256 x 256 table).
uniform sampler2D inputImageTexture;
uniform sampler2D blurImageTexture;
uniform sampler2D skinTable;
uniform float filterOpacity;
varying vec2 textureCoordinate;

void main()
{
    vec4 frame = texture2D(inputImageTexture, textureCoordinate);
    vec3 blurred = texture2D(blurImageTexture, textureCoordinate).rgb;
    float score = clamp((frame.r - frame.b) * 4.0, 0.0, 1.0);
    float lum = dot(frame.rgb, vec3(0.299, 0.587, 0.114));
    vec2 cell = (vec2(lum, score) * 255.0 + 0.5) / 256.0;
    float k = texture2D(skinTable, cell).r * filterOpacity;
    gl_FragColor = vec4(mix(frame.rgb, blurred, k), frame.a);
}
