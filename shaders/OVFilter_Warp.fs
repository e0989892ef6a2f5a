#version 120
// Mesh warp: the frame ("texture", unit 0) at the vertex's own texture coordinate.
uniform sampler2D texture;
varying vec2 vTexcoord;

void main()
{
    gl_FragColor = texture2D(texture, vTexcoord);
}
