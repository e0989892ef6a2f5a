precision mediump float;
uniform vec2 uV[2];
void main() {
    gl_FragColor = vec4(uV[0], uV[1].x, 1.0);
}
