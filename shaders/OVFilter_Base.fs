#version 120
// Plain copy ("normal" blend): the source texture on unit 0, unchanged.
uniform sampler2D texture;
varying vec2 vTexcoord;

void main()
{
    gl_FragColor = texture2D(texture, vTexcoord);
}
