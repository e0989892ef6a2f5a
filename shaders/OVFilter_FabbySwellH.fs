#version 120
// One direction of the mask swell (dilation): the channel-wise largest of the nine taps
// k = -4..4 at k x "u_singleStepOffset" along u (horizontal), so the mask grows by four steps.
uniform sampler2D s_texture;
uniform float u_singleStepOffset;
varying vec2 v_texcoord;

void main()
{
    vec4 m = texture2D(s_texture, v_texcoord);
    for (int k = -4; k <= 4; ++k) {
        m = max(m, texture2D(s_texture, v_texcoord + vec2(1.0, 0.0) * (float(k) * u_singleStepOffset)));
    }
    gl_FragColor = m;
}
