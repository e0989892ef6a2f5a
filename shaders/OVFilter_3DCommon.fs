#version 120
// Model pass of the 3D renderer, fragment stage.
// Colour: the mesh's colour texture (unit 1) times u_modelColor, or the frame itself
// (unit 0, at this pixel) for meshes with u_useSourceTexture = 1.
// Lights (DIRECTIONAL_LIGHT_COUNT): with LIGHT_EFFECT_TEXTURE the colour is shaded by
// ambient + diffuse light; without it the colour is only ever brightened by light above 1.
// SPECULAR adds Phong highlights; BUMPED perturbs the normal by the normal map (unit 2);
// REFLECT mixes in (or with REFLECT_MODE_ADD adds) the environment: cube map or flat
// reflection image on unit 3.
#if defined(REFLECT) || defined(DIRECTIONAL_LIGHT_COUNT)
#define NEEDS_NORMAL 1
#endif

uniform sampler2D u_sourceTexture;
uniform vec2 u_textureSize;
uniform int u_useSourceTexture;
uniform sampler2D u_diffuseTexture;
uniform vec4 u_modelColor;
varying vec2 v_texCoord;

#ifdef NEEDS_NORMAL
varying vec3 v_normal;
#endif
#ifdef DIRECTIONAL_LIGHT_COUNT
uniform vec3 u_directionalLightDirection[DIRECTIONAL_LIGHT_COUNT];
uniform vec4 u_directionalLightColor[DIRECTIONAL_LIGHT_COUNT];
#endif
#ifdef LIGHT_EFFECT_TEXTURE
uniform vec3 u_ambientColor;
#endif
#ifdef BUMPED
uniform sampler2D u_normalmapTexture;
varying vec3 v_tangent;
varying vec3 v_binormal;
#endif
#if defined(REFLECT) || defined(SPECULAR)
uniform vec3 u_cameraPosition;
varying vec3 v_viewPosition;
#endif
#ifdef SPECULAR
uniform float u_specularDegree;
uniform vec3 u_specularColor;
#endif
#ifdef REFLECT
uniform float u_reflectionFactor;
#ifdef REFLECT_CUBE_MAP
uniform samplerCube u_EMCubeTexture;
#else
uniform sampler2D u_newReflactionTexture;
#endif
#endif

void main()
{
    vec4 colour = texture2D(u_diffuseTexture, v_texCoord) * u_modelColor;
    if (u_useSourceTexture == 1) colour = texture2D(u_sourceTexture, gl_FragCoord.xy * u_textureSize);
#ifdef NEEDS_NORMAL
    vec3 n = normalize(v_normal);
#ifdef BUMPED
    vec3 bump = texture2D(u_normalmapTexture, v_texCoord).xyz * 2.0 - 1.0;
    n = normalize(mat3(normalize(v_tangent), normalize(v_binormal), n) * bump);
#endif
#endif
#ifdef DIRECTIONAL_LIGHT_COUNT
    vec3 diffuse = vec3(0.0);
    for (int i = 0; i < DIRECTIONAL_LIGHT_COUNT; ++i) {
        vec3 d = u_directionalLightDirection[i];
        if (dot(d, d) > 0.0)
            diffuse += max(dot(n, -normalize(d)), 0.0) * u_directionalLightColor[i].rgb * u_directionalLightColor[i].a;
    }
#ifdef LIGHT_EFFECT_TEXTURE
    colour.rgb *= u_ambientColor + diffuse;
#else
    colour.rgb *= max(diffuse, vec3(1.0));
#endif
#endif
#ifdef SPECULAR
    vec3 toEye = normalize(u_cameraPosition - v_viewPosition);
    vec3 highlight = vec3(0.0);
    for (int i = 0; i < DIRECTIONAL_LIGHT_COUNT; ++i) {
        vec3 d = u_directionalLightDirection[i];
        if (dot(d, d) == 0.0) continue;
        vec3 r = reflect(normalize(d), n);
        highlight += pow(max(dot(r, toEye), 0.0), max(u_specularDegree, 1.0)) * u_directionalLightColor[i].rgb;
    }
    colour.rgb += highlight * u_specularColor;
#endif
#ifdef REFLECT
    vec3 r = reflect(normalize(v_viewPosition - u_cameraPosition), n);
#ifdef REFLECT_CUBE_MAP
    vec3 environment = textureCube(u_EMCubeTexture, r).rgb;
#else
    vec3 environment = texture2D(u_newReflactionTexture, r.xy * 0.5 + 0.5).rgb;
#endif
#ifdef REFLECT_MODE_ADD
    colour.rgb += environment * u_reflectionFactor;
#else
    colour.rgb = mix(colour.rgb, environment, u_reflectionFactor);
#endif
#endif
    gl_FragColor = colour;
}
