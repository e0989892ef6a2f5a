#version 120
// Camera-texture copy: the camera frame on unit 0 ("texture") at the transformed
// coordinates, unchanged.
uniform sampler2D texture;
varying vec2 vTexcoord;

void main()
{
    gl_FragColor = texture2D(texture, vTexcoord);
}
