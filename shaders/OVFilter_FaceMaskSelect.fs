#version 120
// Face-mask region triangles: the fill alpha "u_alpha" (the pass writes alpha only).
uniform float u_alpha;

void main()
{
    gl_FragColor = vec4(1.0, 1.0, 1.0, u_alpha);
}
