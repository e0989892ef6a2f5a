#version 120
// 3D paint, draw pass: the paint colour at the opacity the paint texture holds; where
// there is no paint the target shows through (blended by source alpha).
uniform sampler2D gMaskTextureID;
uniform vec3 gPaintColor;
varying vec2 v_uv;

void main()
{
    gl_FragColor = vec4(gPaintColor, texture2D(gMaskTextureID, v_uv).a);
}
