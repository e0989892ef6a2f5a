#version 120
// Sky box: the cube map "u_EMCubeTexture" sampled along the interpolated view ray.
uniform samplerCube u_EMCubeTexture;
varying vec3 v_ray;

void main()
{
    gl_FragColor = textureCube(u_EMCubeTexture, v_ray);
}
