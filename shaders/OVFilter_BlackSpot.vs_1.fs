#version 120
// Spot removal, step 1 of 5: horizontal blur of the frame ("inputImageTexture"), nine taps
// at k x "texelWidth" (k = -4 .. 4; the owner scales the texel width by the spacing it
// wants) with the binomial weights 1, 8, 28, 56, 70, 56, 28, 8, 1 (sum 256). Alpha 1.
uniform sampler2D inputImageTexture;
uniform float texelWidth;
varying vec2 vTexcoord;

void main()
{
    float weights[5];
    weights[0] = 70.0; weights[1] = 56.0; weights[2] = 28.0; weights[3] = 8.0; weights[4] = 1.0;
    vec3 sum = texture2D(inputImageTexture, vTexcoord).rgb * weights[0];
    for (int k = 1; k <= 4; ++k) {
        vec2 offset = vec2(float(k) * texelWidth, 0.0);
        sum += (texture2D(inputImageTexture, vTexcoord - offset).rgb +
                texture2D(inputImageTexture, vTexcoord + offset).rgb) * weights[k];
    }
    gl_FragColor = vec4(sum / 256.0, 1.0);
}
