// Vertex stage of the vignette: the quad with its texture coordinates.
attribute vec2 position;
attribute vec2 texcoord;
uniform mat4 mvpMatrix;
varying vec2 vTexcoord;
void main() {
    gl_Position = mvpMatrix * vec4(position, 0.0, 1.0);
    vTexcoord = texcoord;
}
