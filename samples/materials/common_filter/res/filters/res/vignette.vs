// Vertex stage of the vignette: the quad with its texture coordinates, and the breathing
// strength 0.8 + 0.15 sin uPhase (the same for the whole frame, so worked out per vertex).
attribute vec2 position;
attribute vec2 texcoord;
uniform mat4 mvpMatrix;
uniform float uPhase;
varying vec2 vTexcoord;
varying float vStrength;
void main() {
    gl_Position = mvpMatrix * vec4(position, 0.0, 1.0);
    vTexcoord = texcoord;
    vStrength = 0.8 + 0.15 * sin(uPhase);
}
