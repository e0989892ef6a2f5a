#version 120
// Spot removal, step 2 of 5: vertical blur of the output of step 1 ("inputImageTexture"),
// nine taps at k x "texelHeight" (k = -4 .. 4; the owner scales the texel height by the
// spacing it wants), weights as in step 1. Alpha 1.
uniform sampler2D inputImageTexture;
uniform float texelHeight;
varying vec2 vTexcoord;

void main()
{
    float weights[5];
    weights[0] = 70.0; weights[1] = 56.0; weights[2] = 28.0; weights[3] = 8.0; weights[4] = 1.0;
    vec3 sum = texture2D(inputImageTexture, vTexcoord).rgb * weights[0];
    for (int k = 1; k <= 4; ++k) {
        vec2 offset = vec2(0.0, float(k) * texelHeight);
        sum += (texture2D(inputImageTexture, vTexcoord - offset).rgb +
                texture2D(inputImageTexture, vTexcoord + offset).rgb) * weights[k];
    }
    gl_FragColor = vec4(sum / 256.0, 1.0);
}
