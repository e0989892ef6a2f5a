precision mediump float;
varying vec2 vShift;
void main() {
    gl_FragColor = vec4(vShift, 0.0, 1.0);
}
