#version 120
// Feature transfer: the live frame ("u_source") where the mask ("u_mask") has alpha 0,
// the copy of the target ("u_target") where it has alpha 1, mixed in between.
uniform sampler2D u_target;
uniform sampler2D u_source;
uniform sampler2D u_mask;
varying vec2 v_texcoord;
varying vec2 v_targetcoord;

void main()
{
    vec4 target = texture2D(u_target, v_targetcoord);
    vec4 live = texture2D(u_source, v_texcoord);
    float keep = texture2D(u_mask, v_texcoord).a;
    gl_FragColor = mix(live, target, keep);
}
