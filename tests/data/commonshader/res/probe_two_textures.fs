precision mediump float;
uniform sampler2D a;
uniform sampler2D b;
varying vec2 vTexcoord;
void main() {
    gl_FragColor = vec4(texture2D(a, vTexcoord).r, texture2D(b, vTexcoord).g, 0.0, 1.0);
}
