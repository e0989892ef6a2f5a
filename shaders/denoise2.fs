#version 120
// Second material pass of the real-time material part: the frame region named by "uv"
// with its noise taken out: the smoothed frame ("midWare", unit 1) where it stays close to
// the frame ("materialMap", unit 0), the frame itself across edges. Opaque.
uniform sampler2D materialMap;
uniform sampler2D midWare;
uniform vec2 texSize;
varying vec2 uv;

void main()
{
    vec3 frame = texture2D(materialMap, uv).rgb;
    vec3 smooth = texture2D(midWare, uv).rgb;
    // An edge: the frame here or one texel on ("texSize") departs from the smoothed frame.
    vec3 next = texture2D(materialMap, uv + texSize).rgb;
    float edge = clamp(max(length(frame - smooth), length(next - smooth)) * 8.0, 0.0, 1.0);
    gl_FragColor = vec4(mix(smooth, frame, edge), 1.0);
}
