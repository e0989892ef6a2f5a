precision mediump float;
uniform sampler2D uMask;
uniform int uMaskWidth;
uniform int uMaskHeight;
varying vec2 vUV;
void main() {
    gl_FragColor = vec4(texture2D(uMask, vUV).rg, float(uMaskWidth) / 255.0, float(uMaskHeight) / 255.0);
}
