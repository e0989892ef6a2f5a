// out = 1 - source (alpha kept).
precision mediump float;
uniform sampler2D texture;
varying vec2 vTexcoord;
void main() {
    vec4 c = texture2D(texture, vTexcoord);
    gl_FragColor = vec4(1.0 - c.rgb, c.a);
}
