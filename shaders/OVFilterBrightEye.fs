#version 120
// Bright eyes: the irises get more contrast around their local mean and a little more
// light. f = frame ("inputImageTexture"), m = mean of the three channels of its blurred
// copy ("inputImageTexture2"), w = red of "maskTexture" (the irises, soft-edged);
//   target = m + (f.rgb - m) x 1.6 + 12 / 255
//   out = (clamp(f.rgb + w x "strength" x (target - f.rgb)), f.a)
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform sampler2D maskTexture;
uniform float strength;
varying vec2 vTexcoord;

void main()
{
    vec4 f = texture2D(inputImageTexture, vTexcoord);
    vec3 s = texture2D(inputImageTexture2, vTexcoord).rgb;
    float w = texture2D(maskTexture, vTexcoord).r;
    float m = (s.r + s.g + s.b) / 3.0;
    vec3 target = m + (f.rgb - m) * 1.6 + 12.0 / 255.0;
    gl_FragColor = vec4(clamp(f.rgb + w * strength * (target - f.rgb), 0.0, 1.0), f.a);
}
