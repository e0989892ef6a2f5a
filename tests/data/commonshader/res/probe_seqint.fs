precision mediump float;
uniform int uN;
void main() {
    gl_FragColor = vec4(float(uN) / 255.0, 0.0, 0.0, 1.0);
}
