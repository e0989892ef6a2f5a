#version 120
// Dark circles: pixels under the eyes that are darker than their surroundings are
// lightened toward them. f = frame ("inputImageTexture"), s = its blurred copy
// ("inputImageTexture2", the level of the surrounding skin), w = red of "maskTexture"
// (the band under the eyes, soft-edged); grey = 0.299 r + 0.587 g + 0.114 b;
//   gain = max(grey(s) - grey(f), 0) x w x "strength";  out = (clamp(f.rgb + gain), f.a)
// Pixels as light as their surroundings, and everything outside the band, stay.
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform sampler2D maskTexture;
uniform float strength;
varying vec2 vTexcoord;

void main()
{
    const vec3 kGrey = vec3(0.299, 0.587, 0.114);
    vec4 f = texture2D(inputImageTexture, vTexcoord);
    vec3 s = texture2D(inputImageTexture2, vTexcoord).rgb;
    float w = texture2D(maskTexture, vTexcoord).r;
    float gain = max(dot(s, kGrey) - dot(f.rgb, kGrey), 0.0) * w * strength;
    gl_FragColor = vec4(clamp(f.rgb + gain, 0.0, 1.0), f.a);
}
