#version 120
// Material copy: m = "materialMap" at uv; out = m (colour and alpha unchanged).
// The blender's kinds -1 and 0 and the engine's texture copy draw with it; kind 0 adds
// GL blending (source alpha, one minus source alpha) around the draw.
uniform sampler2D materialMap;
varying vec2 uv;

void main()
{
    gl_FragColor = texture2D(materialMap, uv);
}
