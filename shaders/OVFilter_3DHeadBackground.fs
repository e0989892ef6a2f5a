#version 120
// Head occluder of the 3D renderer: the frame's own pixel under each fragment (unit 0,
// "u_texture", addressed by window position times "u_textureSize" = 1 / frame size), so
// the occluder is invisible and only fills the depth buffer.
uniform sampler2D u_texture;
uniform vec2 u_textureSize;

void main()
{
    gl_FragColor = texture2D(u_texture, gl_FragCoord.xy * u_textureSize);
}
