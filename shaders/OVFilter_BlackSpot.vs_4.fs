#version 120
// Spot removal, step 4 of 5: grows the spot mask of step 3 ("inputImageTexture", red) by
// one step so that the rims of the spots are covered: the largest red of the 3 x 3
// neighbourhood at steps ("texelWidth", "texelHeight"); out = (m, m, m, 1).
uniform sampler2D inputImageTexture;
uniform float texelWidth;
uniform float texelHeight;
varying vec2 vTexcoord;

void main()
{
    float m = 0.0;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            vec2 offset = vec2(float(x) * texelWidth, float(y) * texelHeight);
            m = max(m, texture2D(inputImageTexture, vTexcoord + offset).r);
        }
    }
    gl_FragColor = vec4(m, m, m, 1.0);
}
