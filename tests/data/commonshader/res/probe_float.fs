precision mediump float;
uniform float uF[2];
void main() {
    gl_FragColor = vec4(uF[0], uF[1], 0.0, 1.0);
}
