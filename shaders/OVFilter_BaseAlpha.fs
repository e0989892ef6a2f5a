#version 120
// Textured quad with an overall opacity: the source on unit 0, its alpha times "alpha".
uniform sampler2D texture;
uniform float alpha;
varying vec2 vTexcoord;

void main()
{
    vec4 c = texture2D(texture, vTexcoord);
    gl_FragColor = vec4(c.rgb, c.a * alpha);
}
