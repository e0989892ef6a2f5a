#version 120
// Model pass of the 3D renderer, vertex stage.
// Attributes: a_position, a_texCoord always; a_blendIndices (bone indices 0..255 as
// floats) and a_blendWeights with SKINNING; a_normal with REFLECT or lights; a_tangent and
// a_binormal with BUMPED.
// Skinning: a vertex with bone weights is moved by the weighted bone palette; a vertex
// without weights follows its mesh's node matrix u_meshMatrix. The palette holds
// MAX_BONES matrices: the renderer defines it as the model's bone count.
#if defined(SKINNING) && !defined(MAX_BONES)
#error SKINNING needs MAX_BONES, the bone count of the model
#endif
#if defined(REFLECT) || defined(DIRECTIONAL_LIGHT_COUNT)
#define NEEDS_NORMAL 1
#endif

attribute vec3 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_worldViewProjectionMatrix;
varying vec2 v_texCoord;

#ifdef SKINNING
attribute vec4 a_blendIndices;
attribute vec4 a_blendWeights;
uniform mat4 u_meshMatrix;
uniform mat4 u_bonesMatrixs[MAX_BONES];
#endif
#ifdef NEEDS_NORMAL
attribute vec3 a_normal;
uniform mat3 u_inverseTransposeWorldViewMatrix;
varying vec3 v_normal;
#endif
#ifdef BUMPED
attribute vec3 a_tangent;
attribute vec3 a_binormal;
varying vec3 v_tangent;
varying vec3 v_binormal;
#endif
#if defined(REFLECT) || defined(SPECULAR)
uniform mat4 u_worldViewMatrix;
varying vec3 v_viewPosition;
#endif

void main()
{
    vec4 position = vec4(a_position, 1.0);
    mat4 skin = mat4(1.0);
#ifdef SKINNING
    float total = a_blendWeights.x + a_blendWeights.y + a_blendWeights.z + a_blendWeights.w;
    if (total > 0.0) {
        skin = u_bonesMatrixs[int(a_blendIndices.x)] * a_blendWeights.x
             + u_bonesMatrixs[int(a_blendIndices.y)] * a_blendWeights.y
             + u_bonesMatrixs[int(a_blendIndices.z)] * a_blendWeights.z
             + u_bonesMatrixs[int(a_blendIndices.w)] * a_blendWeights.w;
    } else {
        skin = u_meshMatrix;
    }
    position = skin * position;
#endif
    gl_Position = u_worldViewProjectionMatrix * position;
    v_texCoord = a_texCoord;
#ifdef NEEDS_NORMAL
    mat3 skin3 = mat3(skin[0].xyz, skin[1].xyz, skin[2].xyz);
    v_normal = u_inverseTransposeWorldViewMatrix * (skin3 * a_normal);
#endif
#ifdef BUMPED
    v_tangent = u_inverseTransposeWorldViewMatrix * (skin3 * a_tangent);
    v_binormal = u_inverseTransposeWorldViewMatrix * (skin3 * a_binormal);
#endif
#if defined(REFLECT) || defined(SPECULAR)
    v_viewPosition = (u_worldViewMatrix * position).xyz;
#endif
}
