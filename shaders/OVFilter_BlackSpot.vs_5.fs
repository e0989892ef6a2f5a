#version 120
// Spot removal, step 5 of 5: fills the spots with their surroundings. f = frame
// ("inputImageTexture"), s = the blur of steps 1 and 2 ("inputImageTexture2"), m = red of
// the grown spot mask of step 4 ("maskTexture");
//   out = (mix(f.rgb, s.rgb, m x "strength"), f.a)
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform sampler2D maskTexture;
uniform float strength;
varying vec2 vTexcoord;

void main()
{
    vec4 f = texture2D(inputImageTexture, vTexcoord);
    vec3 s = texture2D(inputImageTexture2, vTexcoord).rgb;
    float m = texture2D(maskTexture, vTexcoord).r;
    gl_FragColor = vec4(mix(f.rgb, s, m * strength), f.a);
}
