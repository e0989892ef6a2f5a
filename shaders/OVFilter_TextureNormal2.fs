#version 120
// Normal blend of a premultiplied-alpha material.
// s = "srcMap" at srcUV, m = "materialMap" at uv (colour already multiplied by its alpha),
// c = "vMixColor"; w = clamp(m.a * c.a, 0, 1); out = (s.rgb * (1 - w) + m.rgb * c.rgb * c.a, s.a),
// clamped to 0..1.
uniform sampler2D srcMap;
uniform sampler2D materialMap;
uniform vec4 vMixColor;
varying vec2 srcUV;
varying vec2 uv;

void main()
{
    vec4 s = texture2D(srcMap, srcUV);
    vec4 m = texture2D(materialMap, uv);
    float w = clamp(m.a * vMixColor.a, 0.0, 1.0);
    gl_FragColor = vec4(clamp(s.rgb * (1.0 - w) + m.rgb * vMixColor.rgb * vMixColor.a, 0.0, 1.0), s.a);
}
