// Passes the generated "uMaskUV" coordinates of an image parameter on.
attribute vec2 position;
attribute vec2 texcoord;
attribute vec2 uMaskUV;
uniform mat4 mvpMatrix;
varying vec2 vTexcoord;
varying vec2 vUV;
void main() {
    gl_Position = mvpMatrix * vec4(position, 0.0, 1.0);
    vTexcoord = texcoord;
    vUV = uMaskUV;
}
