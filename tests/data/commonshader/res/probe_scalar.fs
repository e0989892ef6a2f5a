precision mediump float;
uniform float uS;
void main() {
    gl_FragColor = vec4(uS, 0.0, 0.0, 1.0);
}
