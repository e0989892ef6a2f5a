precision mediump float;
uniform float textureWidth;
uniform float textureHeight;
uniform int textureIndex;
uniform sampler2D texture;
varying vec2 vTexcoord;
void main() {
    gl_FragColor = vec4(textureWidth / 255.0, textureHeight / 255.0, float(textureIndex) / 255.0,
                        texture2D(texture, vTexcoord).a);
}
