// Breathing vignette: r = distance from the centre (0 there, 1 in the corners);
// v = smoothstep(0.2, 1.0, r) x (0.8 + 0.15 sin uPhase) (the strength comes from the vertex
// stage); out = mix(picture, picture x 0.35 + uTint, v): the edges darken into the tint, the
// middle keeps the picture; alpha kept.
precision mediump float;
uniform sampler2D texture;
uniform vec4 uTint;
varying vec2 vTexcoord;
varying float vStrength;
void main() {
    vec4 c = texture2D(texture, vTexcoord);
    float r = length(vTexcoord - vec2(0.5)) * 1.41421;
    float v = smoothstep(0.2, 1.0, r) * vStrength;
    gl_FragColor = vec4(mix(c.rgb, c.rgb * 0.35 + uTint.rgb, v), c.a);
}
