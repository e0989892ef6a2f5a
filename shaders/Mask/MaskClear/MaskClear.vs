#version 120
// Brush stamp vertex shader: the brush quad's corners ("position", pixels relative to the
// stamp point) through the stamp matrix ("mvpMatrix" = projection x translation to the
// point). The base mask is read at the pixel being drawn, so its coordinate follows from
// the clip-space position.
attribute vec2 position;
attribute vec2 texCoord_mask;
uniform mat4 mvpMatrix;
varying vec2 vMaskCoord;
varying vec2 vBaseCoord;

void main()
{
    gl_Position = mvpMatrix * vec4(position, 0.0, 1.0);
    vMaskCoord = texCoord_mask;
    vBaseCoord = gl_Position.xy / gl_Position.w * 0.5 + 0.5;
}
