precision mediump float;
uniform int uI[3];
void main() {
    gl_FragColor = vec4(float(uI[0]), float(uI[1]), float(uI[2]), 255.0) / 255.0;
}
