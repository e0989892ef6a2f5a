#version 120
// Jaw stretch: 11 stretch points ("point", in units of the frame height), each with a
// reach ("sizes") and a move ("direction", same units). A fragment at distance e from a
// point is moved by direction x (1 - e / reach), clamped to 0..1; it samples the frame
// back along the summed move.
uniform sampler2D texture;
uniform vec2 point[11];
uniform float sizes[11];
uniform vec2 direction[11];
uniform float aspectRatio;
uniform float invAspectRatio;
varying vec2 vTexcoord;

void main()
{
    vec2 p = vec2(vTexcoord.x * invAspectRatio, vTexcoord.y);
    vec2 offset = vec2(0.0);
    for (int i = 0; i < 11; ++i) {
        if (sizes[i] > 0.0) {
            float a = clamp(1.0 - distance(p, point[i]) / sizes[i], 0.0, 1.0);
            offset += direction[i] * a;
        }
    }
    vec2 q = p - offset;
    gl_FragColor = texture2D(texture, vec2(q.x * aspectRatio, q.y));
}
