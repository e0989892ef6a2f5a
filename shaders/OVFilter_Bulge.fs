#version 120
// Eye bulge: magnifies the disc of "radius" (a fraction of the frame width) around
// "center" (0..1). Distances are measured in frame-width units ("aspectRatio" = height /
// width scales y). A fragment at normalised distance t = d / radius samples the frame at
// center + (p - center) * f with f = 1 - scale * (1 - t * t): the centre is magnified by
// 1 / (1 - scale) and the disc edge (t = 1) is not moved, so the effect joins the frame
// without a seam. Outside the disc the frame is copied unchanged.
uniform sampler2D texture;
uniform vec2 center;
uniform float radius;
uniform float inv_radius;
uniform float scale;
uniform float aspectRatio;
varying vec2 vTexcoord;

void main()
{
    vec2 v = vTexcoord - center;
    vec2 vw = vec2(v.x, v.y * aspectRatio);
    float t = length(vw) * inv_radius;
    vec2 coord = vTexcoord;
    if (t < 1.0 && radius > 0.0) {
        float f = 1.0 - scale * (1.0 - t * t);
        coord = center + v * f;
    }
    gl_FragColor = texture2D(texture, coord);
}
