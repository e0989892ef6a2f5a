#version 120
// One direction of the separable mask blur: taps k = -r..r (r = "u_radius", at most 16)
// at k x "u_singleStepOffset" along v (vertical), weighted by "u_weights" (weight of tap |k|,
// the Gaussian exp(-k*k / (2 s*s)), s = max(r, 1) / 2, already normalised by the pass);
// all four channels.
uniform sampler2D s_texture;
uniform int u_radius;
uniform float u_singleStepOffset;
uniform float u_weights[17];
varying vec2 v_texcoord;

void main()
{
    int r = u_radius < 0 ? 0 : (u_radius > 16 ? 16 : u_radius);
    vec2 step = vec2(0.0, 1.0) * u_singleStepOffset;
    vec4 sum = u_weights[0] * texture2D(s_texture, v_texcoord);
    for (int k = 1; k <= 16; ++k) {
        if (k > r) break;
        sum += u_weights[k] * (texture2D(s_texture, v_texcoord - step * float(k)) +
                               texture2D(s_texture, v_texcoord + step * float(k)));
    }
    gl_FragColor = sum;
}
