// Vignette: k = clamp(1 - uStrength * 2 |uv - 0.5|^2, 0, 1) (1 at the centre, 1 - uStrength
// in the corners); out = picture * k + uTint * (1 - k), alpha kept.
precision mediump float;
uniform sampler2D texture;
uniform float uStrength;
uniform vec4 uTint;
varying vec2 vTexcoord;
void main() {
    vec4 c = texture2D(texture, vTexcoord);
    vec2 d = vTexcoord - vec2(0.5);
    float k = clamp(1.0 - uStrength * 2.0 * dot(d, d), 0.0, 1.0);
    gl_FragColor = vec4(c.rgb * k + uTint.rgb * (1.0 - k), c.a);
}
