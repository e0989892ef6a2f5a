#version 120
// Point warp with POINT_COUNT control points (defined by the program pool): the picture
// is pulled from each "p1" point towards its "p2" point (0..1 of the frame). Inside the
// circle of radius |p2 - p1| around p1 (circular in pixels: x is scaled by
// "invAspectRatio" = width / height) the sampling position moves back by
// (p2 - p1) x size x scale^2 x (cos(pi x d / radius) + 1) / 2; the points act one after
// the other. With POINT_COUNT 0 (type 69, never drawn by the warp filter) the pass is a
// plain copy.
uniform sampler2D texture;
#if POINT_COUNT > 0
uniform vec2 p1[POINT_COUNT];
uniform vec2 p2[POINT_COUNT];
uniform float size[POINT_COUNT];
uniform float scale;
uniform float invAspectRatio;
#endif
varying vec2 vTexcoord;

void main()
{
    vec2 coord = vTexcoord;
#if POINT_COUNT > 0
    for (int i = 0; i < POINT_COUNT; ++i) {
        vec2 pull = p2[i] - p1[i];
        vec2 pullA = vec2(pull.x * invAspectRatio, pull.y);
        float r2 = dot(pullA, pullA);
        vec2 d = coord - p1[i];
        vec2 dA = vec2(d.x * invAspectRatio, d.y);
        float q = dot(dA, dA);
        if (r2 > 0.0 && q < r2) {
            float f = (cos(3.1415927 * sqrt(q / r2)) + 1.0) * 0.5;
            coord -= pull * size[i] * f * scale * scale;
        }
    }
#endif
    gl_FragColor = texture2D(texture, coord);
}
