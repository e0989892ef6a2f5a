#version 130
// The person-mask chain (blur, threshold, blur) on packed rows: an intermediate texel holds
// the red values of four vertically adjacent pixels of the square work size (LAST + 1 a
// side) in its four channels (texel row Y holds rows 4 Y - 8 .. 4 Y - 5; rows outside the
// picture hold the nearest edge row, so no tap needs clamping across rows). One stage is
// compiled per program, chosen by a define:
//   SAMPLE       "s_texture".r sampled as the plain chain samples it (linear, through
//                texture coordinates) at rows 4 Y - 12 .. 4 Y - 9 of texel row Y;
//   FIRST_ROWS   vertical blur of the samples into packed rows (RADIUS <= 12);
//   CUT          horizontal blur of packed rows, stored to 8 bits and cut at "u_level"
//                (1 above it, 0 otherwise);
//   SECOND_ROWS  vertical blur of packed rows into packed rows without margin;
//   COLUMNS      horizontal blur of packed rows (stored to 8 bits by the target);
//   UNPACK       packed rows to the full-size grey mask (alpha 1) and, with INVERSE, its
//                inverse into the second target.
// RADIUS is the blur radius, "u_weights" the normalised weights of taps 0..RADIUS (the
// plain blur's own); each blur adds tap 0 first, then the pairs -k and +k.
uniform sampler2D s_texture;
uniform float u_weights[17];
uniform float u_step;    // 1 / work size
uniform float u_level;   // the threshold in 8-bit levels
varying vec2 v_texcoord;

const int kLast = LAST;  // last row and column of the work size
const int kMargin = 8;   // rows of the margin; SECOND_ROWS needs RADIUS <= 8

float Tap(float a[2 * RADIUS + 4], int centre) {
    float sum = u_weights[0] * a[centre];
    for (int k = 1; k <= RADIUS; ++k) sum += u_weights[k] * (a[centre - k] + a[centre + k]);
    return sum;
}

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
#if defined(SAMPLE)
    vec4 rows = vec4(4 * p.y - 12) + vec4(0.5, 1.5, 2.5, 3.5);
    gl_FragColor = vec4(texture2D(s_texture, vec2(v_texcoord.x, rows.x * u_step)).r,
                        texture2D(s_texture, vec2(v_texcoord.x, rows.y * u_step)).r,
                        texture2D(s_texture, vec2(v_texcoord.x, rows.z * u_step)).r,
                        texture2D(s_texture, vec2(v_texcoord.x, rows.w * u_step)).r);
#elif defined(FIRST_ROWS)
    // Rows of this texel, the edge rows standing in for the margin.
    int first = 4 * p.y - kMargin;
    int base = clamp(first, 0, kLast - 3);
    // Sample texel rows base / 4 .. hold rows base - 12 .. : a[i] is row base + i - RADIUS.
    vec4 t[(15 + RADIUS) / 4 + 1];
    for (int k = 0; k < (15 + RADIUS) / 4 + 1; ++k) t[k] = texelFetch(s_texture, ivec2(p.x, base / 4 + k), 0);
    float a[2 * RADIUS + 4];
    for (int i = 0; i < 2 * RADIUS + 4; ++i) a[i] = t[(12 - RADIUS + i) / 4][(12 - RADIUS + i) - 4 * ((12 - RADIUS + i) / 4)];
    vec4 v = vec4(Tap(a, RADIUS), Tap(a, RADIUS + 1), Tap(a, RADIUS + 2), Tap(a, RADIUS + 3));
    v = first < 0 ? vec4(v.x) : (first > kLast - 3 ? vec4(v.w) : v);
    gl_FragColor = v;
#elif defined(CUT) || defined(COLUMNS)
    vec4 sum = u_weights[0] * texelFetch(s_texture, p, 0);
    for (int k = 1; k <= RADIUS; ++k)
        sum += u_weights[k] * (texelFetch(s_texture, ivec2(max(p.x - k, 0), p.y), 0) +
                               texelFetch(s_texture, ivec2(min(p.x + k, kLast), p.y), 0));
#if defined(CUT)
    vec4 stored = floor(clamp(sum, 0.0, 1.0) * 255.0 + 0.5);
    gl_FragColor = vec4(greaterThan(stored, vec4(u_level)));
#else
    gl_FragColor = sum;
#endif
#elif defined(SECOND_ROWS)
    // Output texel row Y holds rows 4 Y .. 4 Y + 3: source texel rows Y .. Y + 4 hold rows
    // 4 Y - 8 .. 4 Y + 11.
    float a[20];
    for (int i = 0; i < 5; ++i) {
        vec4 t = texelFetch(s_texture, ivec2(p.x, p.y + i), 0);
        a[4 * i] = t.x;
        a[4 * i + 1] = t.y;
        a[4 * i + 2] = t.z;
        a[4 * i + 3] = t.w;
    }
    float b[2 * RADIUS + 4];
    for (int i = 0; i < 2 * RADIUS + 4; ++i) b[i] = a[kMargin - RADIUS + i];
    gl_FragColor = vec4(Tap(b, RADIUS), Tap(b, RADIUS + 1), Tap(b, RADIUS + 2), Tap(b, RADIUS + 3));
#elif defined(UNPACK)
    int row = p.y / 4;
    float m = dot(texelFetch(s_texture, ivec2(p.x, row), 0), vec4(equal(ivec4(p.y - 4 * row), ivec4(0, 1, 2, 3))));
    gl_FragData[0] = vec4(m, m, m, 1.0);
#if defined(INVERSE)
    gl_FragData[1] = vec4(1.0 - m, 1.0 - m, 1.0 - m, 1.0);
#endif
#endif
}
