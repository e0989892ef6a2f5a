#version 120
// Head focus: a lens over the disc of "radius" pixels around "centerOri" (the centre in
// pixels; "center" is the same point in 0..1). Inside the disc a fragment at distance d
// samples the frame at centerOri + v * s, with v its offset from the centre and
// s = mix(1 - degree / 2, 1, smoothstep(edge, 1, d / radius)): the middle is magnified by
// 1 / (1 - degree / 2) and the lens fades back to the plain frame between edge x radius and
// the rim. Outside the disc the frame is copied unchanged.
uniform sampler2D texture;
uniform vec2 center;
uniform vec2 centerOri;
uniform float radius;
uniform float width;
uniform float height;
uniform float degree;
uniform float edge;
varying vec2 vTexcoord;

void main()
{
    vec2 size = vec2(width, height);
    // Both forms of the centre name the same point.
    vec2 c = mix(centerOri, center * size, 0.5);
    vec2 v = vTexcoord * size - c;
    float t = radius > 0.0 ? length(v) / radius : 1.0;
    vec2 coord = vTexcoord;
    if (t < 1.0) {
        float s = mix(1.0 - degree * 0.5, 1.0, smoothstep(edge, 1.0, t));
        coord = (c + v * s) / size;
    }
    gl_FragColor = texture2D(texture, coord);
}
