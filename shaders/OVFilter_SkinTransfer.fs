#version 120
// Skin transfer: per channel a tone curve through (0, 0), (mean, mean + diff) and (1, 1),
// linear on both sides of the measured skin mean:
//   v <= mean: v * (mean + diff) / mean
//   v >  mean: (mean + diff) + (v - mean) * (1 - mean - diff) / (1 - mean)
// "u_fRecMean*" and "u_fRecOneMinusMean*" are the two reciprocals (1 where undefined).
uniform sampler2D s_texture;
uniform float u_fDiffR;
uniform float u_fDiffG;
uniform float u_fDiffB;
uniform float u_fMeanR;
uniform float u_fMeanG;
uniform float u_fMeanB;
uniform float u_fRecMeanR;
uniform float u_fRecMeanG;
uniform float u_fRecMeanB;
uniform float u_fRecOneMinusMeanR;
uniform float u_fRecOneMinusMeanG;
uniform float u_fRecOneMinusMeanB;
varying vec2 v_texcoord;

float transfer(float v, float mean, float diff, float recMean, float recOneMinusMean)
{
    float target = clamp(mean + diff, 0.0, 1.0);
    if (v <= mean)
        return clamp(v * target * recMean, 0.0, 1.0);
    return clamp(target + (v - mean) * (1.0 - target) * recOneMinusMean, 0.0, 1.0);
}

void main()
{
    vec4 c = texture2D(s_texture, v_texcoord);
    gl_FragColor = vec4(transfer(c.r, u_fMeanR, u_fDiffR, u_fRecMeanR, u_fRecOneMinusMeanR),
                        transfer(c.g, u_fMeanG, u_fDiffG, u_fRecMeanG, u_fRecOneMinusMeanG),
                        transfer(c.b, u_fMeanB, u_fDiffB, u_fRecMeanB, u_fRecOneMinusMeanB),
                        c.a);
}
