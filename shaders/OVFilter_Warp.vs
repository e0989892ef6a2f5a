#version 120
// Mesh warp, vertex stage: the mesh is the frame (texture coordinates "texcoord", 0..1)
// and each vertex is moved, so the picture is pushed from the point "p1" toward "p2"
// (0..1 of the frame). A vertex at t inside the circle of radius |p2 - p1| around p1
// (circular in pixels: x is scaled by "invAspectRatio" = width / height) moves by
// (p2 - p1) x "size" x "scale"^2 x (cos(pi x d / radius) + 1) / 2, d its distance from p1;
// so with size x scale^2 = 1 the vertex at p1 lands on p2 and the circle's rim stays.
// The vertex keeps its texture coordinate; the position covers the whole target.
attribute vec2 texcoord;
uniform vec2 p1;
uniform vec2 p2;
uniform float size;
uniform float scale;
uniform float invAspectRatio;
varying vec2 vTexcoord;

void main()
{
    vec2 pull = p2 - p1;
    vec2 pullA = vec2(pull.x * invAspectRatio, pull.y);
    vec2 d = texcoord - p1;
    vec2 dA = vec2(d.x * invAspectRatio, d.y);
    float r2 = dot(pullA, pullA);
    float q = dot(dA, dA);
    vec2 moved = texcoord;
    if (r2 > 0.0 && q < r2)
        moved += pull * size * scale * scale * (cos(3.1415927 * sqrt(q / r2)) + 1.0) * 0.5;
    gl_Position = vec4(moved * 2.0 - 1.0, 0.0, 1.0);
    vTexcoord = texcoord;
}
