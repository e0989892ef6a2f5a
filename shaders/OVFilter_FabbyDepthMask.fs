#version 120
// Depth mask: the material goes behind the person; the mask (person = 1) hides it.
// s = "srcMap" at srcUV, m = "materialMap" at uv, k = "maskMap" red at maskUV,
// c = "vMixColor"; w = clamp(m.a * c.a * (1 - k), 0, 1); out = (mix(s.rgb, m.rgb * c.rgb, w), s.a).
uniform sampler2D srcMap;
uniform sampler2D materialMap;
uniform sampler2D maskMap;
uniform vec4 vMixColor;
varying vec2 srcUV;
varying vec2 uv;
varying vec2 maskUV;

void main()
{
    vec4 s = texture2D(srcMap, srcUV);
    vec4 m = texture2D(materialMap, uv);
    float k = texture2D(maskMap, maskUV).r;
    float w = clamp(m.a * vMixColor.a * (1.0 - k), 0.0, 1.0);
    gl_FragColor = vec4(mix(s.rgb, m.rgb * vMixColor.rgb, w), s.a);
}
