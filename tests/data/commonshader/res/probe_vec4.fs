precision mediump float;
uniform vec4 uV;
void main() {
    gl_FragColor = uV;
}
