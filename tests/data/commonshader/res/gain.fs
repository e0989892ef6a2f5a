// out = source * uGain + uTint (alpha kept).
precision mediump float;
uniform sampler2D texture;
uniform float uGain;
uniform vec4 uTint;
varying vec2 vTexcoord;
void main() {
    vec4 c = texture2D(texture, vTexcoord);
    gl_FragColor = vec4(c.rgb * uGain + uTint.rgb, c.a);
}
