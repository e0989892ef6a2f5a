precision mediump float;
uniform sampler2D uVid;
uniform int uVidIndex;
uniform int uVidWidth;
uniform int uVidHeight;
varying vec2 vTexcoord;
void main() {
    gl_FragColor = vec4(texture2D(uVid, vTexcoord).r, float(uVidIndex) / 255.0,
                        float(uVidWidth) / 255.0, float(uVidHeight) / 255.0);
}
