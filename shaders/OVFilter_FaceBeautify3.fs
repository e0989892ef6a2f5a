#version 120
// Beauty face with a skin mask: the frame "inputImageTexture" smoothed toward its blurred
// copy "inputImageTexture2" where the skin mask ("skinMaskTexture", red; the skin-mask
// pass makes it) says skin, edges kept, then the skin lightened by a log curve.
//   k    = red of the skin mask
//   edge = smoothstep(0.1, 0.3, length(frame.rgb - blur.rgb))
//   s    = mix(frame.rgb, blur.rgb, k x (1 - edge) x "filterOpacity")
//   out  = (mix(s, log(1 + 3 s) / log(4), k x "whiten"), frame.a)
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform sampler2D skinMaskTexture;
uniform float filterOpacity;
uniform float whiten;
varying vec2 vTexcoord;

void main()
{
    vec4 frame = texture2D(inputImageTexture, vTexcoord);
    vec3 blurred = texture2D(inputImageTexture2, vTexcoord).rgb;
    float k = texture2D(skinMaskTexture, vTexcoord).r;
    float edge = smoothstep(0.1, 0.3, length(frame.rgb - blurred));
    vec3 s = mix(frame.rgb, blurred, k * (1.0 - edge) * filterOpacity);
    vec3 light = log(1.0 + 3.0 * s) / log(4.0);
    gl_FragColor = vec4(mix(s, light, k * whiten), frame.a);
}
