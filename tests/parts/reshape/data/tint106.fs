#version 120
// Test shader of the face-control part with 106 points: inside a circle of 6 pixels (in
// frame-height units) around "point_38" the frame's blue channel is replaced by "degree".
uniform sampler2D texture;
uniform vec2 point_38;
uniform vec2 point_105;
uniform float degree;
uniform float aspectRatio;
uniform float invAspectRatio;
varying vec2 vTexcoord;

void main()
{
    vec4 colour = texture2D(texture, vTexcoord);
    vec2 p = vec2(vTexcoord.x * invAspectRatio, vTexcoord.y);
    // point_105 only keeps the uniform alive: its weight is 0.
    vec2 centre = point_38 + 0.0 * point_105;
    if (distance(p, centre) * aspectRatio * invAspectRatio < 6.0 / 256.0) colour.b = degree;
    gl_FragColor = colour;
}
