precision mediump float;
uniform sampler2D uT;
varying vec2 vTexcoord;
void main() {
    gl_FragColor = texture2D(uT, vTexcoord);
}
