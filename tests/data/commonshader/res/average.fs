// out = (source + uOther) / 2 (alpha of the source).
precision mediump float;
uniform sampler2D texture;
uniform sampler2D uOther;
varying vec2 vTexcoord;
void main() {
    vec4 c = texture2D(texture, vTexcoord);
    vec4 o = texture2D(uOther, vTexcoord);
    gl_FragColor = vec4((c.rgb + o.rgb) * 0.5, c.a);
}
