#version 120
// Beauty face, plain form: the frame "inputImageTexture" smoothed toward its blurred copy
// "inputImageTexture2" on skin, edges kept.
//   skin = clamp((r - b) x 4, 0, 1)                 (r, b of the frame)
//   edge = smoothstep(0.1, 0.3, length(frame.rgb - blur.rgb))
//   out  = (mix(frame.rgb, blur.rgb, skin x (1 - edge) x "filterOpacity"), frame.a)
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform float filterOpacity;
varying vec2 vTexcoord;

void main()
{
    vec4 frame = texture2D(inputImageTexture, vTexcoord);
    vec3 blurred = texture2D(inputImageTexture2, vTexcoord).rgb;
    float skin = clamp((frame.r - frame.b) * 4.0, 0.0, 1.0);
    float edge = smoothstep(0.1, 0.3, length(frame.rgb - blurred));
    gl_FragColor = vec4(mix(frame.rgb, blurred, skin * (1.0 - edge) * filterOpacity), frame.a);
}
