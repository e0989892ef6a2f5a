// Passes the "aShift" vertex parameter on as a colour.
attribute vec2 position;
attribute vec2 texcoord;
attribute vec2 aShift;
uniform mat4 mvpMatrix;
varying vec2 vShift;
void main() {
    gl_Position = mvpMatrix * vec4(position, 0.0, 1.0);
    vShift = aShift + texcoord * 0.0;
}
