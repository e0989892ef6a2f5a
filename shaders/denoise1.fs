#version 120
// First material pass of the real-time material part: the frame ("materialMap", unit 0)
// smoothed by a 3 x 3 binomial kernel; "texSize" is one texel (1 / width, 1 / height).
uniform sampler2D materialMap;
uniform vec2 texSize;
varying vec2 uv;

void main()
{
    vec4 sum = vec4(0.0);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            float w = (dx == 0 ? 2.0 : 1.0) * (dy == 0 ? 2.0 : 1.0);
            sum += w * texture2D(materialMap, uv + vec2(float(dx), float(dy)) * texSize);
        }
    }
    gl_FragColor = sum / 16.0;
}
