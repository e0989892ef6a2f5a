#version 120
// Pick-pair face crop: positions in normalised device coordinates, the crop's texture
// coordinates and the card's own coordinates for the mask.
attribute vec2 aPosition;
attribute vec2 aUV;
attribute vec2 aMaskUV;
varying vec2 vUV;
varying vec2 vMaskUV;

void main()
{
    gl_Position = vec4(aPosition, 0.0, 1.0);
    vUV = aUV;
    vMaskUV = aMaskUV;
}
