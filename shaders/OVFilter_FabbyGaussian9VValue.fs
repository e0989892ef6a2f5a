#version 120
// One direction of the separable mask blur: taps k = -r..r (r = "u_radius", at most 16)
// at k x "u_singleStepOffset" along v (vertical), weights exp(-k*k / (2 s*s)) with
// s = max(r, 1) / 2, normalised; all four channels.
uniform sampler2D s_texture;
uniform int u_radius;
uniform float u_singleStepOffset;
varying vec2 v_texcoord;

void main()
{
    int r = u_radius < 0 ? 0 : (u_radius > 16 ? 16 : u_radius);
    float s = max(float(r), 1.0) * 0.5;
    vec2 step = vec2(0.0, 1.0) * u_singleStepOffset;
    vec4 sum = texture2D(s_texture, v_texcoord);
    float total = 1.0;
    for (int k = 1; k <= 16; ++k) {
        if (k <= r) {
            float w = exp(-float(k * k) / (2.0 * s * s));
            sum += w * (texture2D(s_texture, v_texcoord - step * float(k)) +
                        texture2D(s_texture, v_texcoord + step * float(k)));
            total += 2.0 * w;
        }
    }
    gl_FragColor = sum / total;
}
