#version 120
// Spot removal, step 3 of 5: finds the spots. A spot is skin that is darker than its
// blurred surroundings. f = frame ("inputImageTexture"), s = the blur of steps 1 and 2
// ("inputImageTexture2"), k = red of the skin mask ("maskTexture"), t = "threshold"
// (grey levels 0..1); grey = 0.299 r + 0.587 g + 0.114 b;
//   spot = smoothstep(t, 2 t, grey(s) - grey(f)) x k;  out = (spot, spot, spot, 1)
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform sampler2D maskTexture;
uniform float threshold;
varying vec2 vTexcoord;

void main()
{
    const vec3 kGrey = vec3(0.299, 0.587, 0.114);
    float f = dot(texture2D(inputImageTexture, vTexcoord).rgb, kGrey);
    float s = dot(texture2D(inputImageTexture2, vTexcoord).rgb, kGrey);
    float k = texture2D(maskTexture, vTexcoord).r;
    float spot = smoothstep(threshold, 2.0 * threshold, s - f) * k;
    gl_FragColor = vec4(spot, spot, spot, 1.0);
}
