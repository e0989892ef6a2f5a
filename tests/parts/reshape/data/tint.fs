#version 120
// Test shader of the face-control part: inside the circle through control points 26 and
// 40 (dense 62 and 88, in frame-height units) around point 26 the frame's blue channel is
// replaced by "degree"; elsewhere the frame is copied.
uniform sampler2D texture;
uniform vec2 point[55];
uniform float degree;
uniform float aspectRatio;
uniform float invAspectRatio;
varying vec2 vTexcoord;

void main()
{
    vec4 colour = texture2D(texture, vTexcoord);
    vec2 p = vec2(vTexcoord.x * invAspectRatio, vTexcoord.y);
    float r = distance(point[26], point[40]) * aspectRatio * invAspectRatio;
    if (distance(p, point[26]) < r) colour.b = degree;
    gl_FragColor = colour;
}
