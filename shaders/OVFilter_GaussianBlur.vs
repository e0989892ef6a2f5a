#version 120
// Beautify pass vertex shader: positions in target pixels ("position") through the
// orthographic "mvpMatrix"; texture coordinates "inputTextureCoordinate" passed through.
attribute vec4 position;
attribute vec2 inputTextureCoordinate;
uniform mat4 mvpMatrix;
varying vec2 textureCoordinate;

void main()
{
    gl_Position = mvpMatrix * position;
    textureCoordinate = inputTextureCoordinate;
}
