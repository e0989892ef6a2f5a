#version 120
// Hair mask merge: m = "texturesrc" (the painted hair mask), k = red of "textureblack"
// (the extra hair mask: black where no hair may be); out = (m.rgb x k, m.a).
uniform sampler2D texturesrc;
uniform sampler2D textureblack;
varying vec2 vTexcoord;

void main()
{
    vec4 m = texture2D(texturesrc, vTexcoord);
    float k = texture2D(textureblack, vTexcoord).r;
    gl_FragColor = vec4(m.rgb * k, m.a);
}
