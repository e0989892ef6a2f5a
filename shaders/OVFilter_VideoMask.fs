#version 120
// Video mask: the material is a video frame with the picture in its left half and the
// alpha (red) in its right half. With m at (uv.x / 2, uv.y), a = red at (0.5 + uv.x / 2,
// uv.y) and c = "vMixColor": out = (m.rgb * c.rgb * a * c.a, a * c.a), premultiplied; the
// pass draws it with GL blending (one, one minus source alpha).
uniform sampler2D materialMap;
uniform vec4 vMixColor;
varying vec2 uv;

void main()
{
    vec3 m = texture2D(materialMap, vec2(uv.x * 0.5, uv.y)).rgb;
    float a = clamp(texture2D(materialMap, vec2(0.5 + uv.x * 0.5, uv.y)).r * vMixColor.a, 0.0, 1.0);
    gl_FragColor = vec4(m * vMixColor.rgb * a, a);
}
