#version 120
// Split copy of a packed alpha video: the frame "materialMap" holds the picture in its
// left half and the alpha (red) in its right half. The copy unpacks it into one RGBA
// picture with straight alpha: out = (rgb at (uv.x / 2, uv.y), red at (0.5 + uv.x / 2,
// uv.y)).
uniform sampler2D materialMap;
varying vec2 uv;

void main()
{
    vec3 picture = texture2D(materialMap, vec2(uv.x * 0.5, uv.y)).rgb;
    float alpha = texture2D(materialMap, vec2(0.5 + uv.x * 0.5, uv.y)).r;
    gl_FragColor = vec4(picture, alpha);
}
