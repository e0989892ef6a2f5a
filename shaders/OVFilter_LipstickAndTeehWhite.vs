#version 120
// Lipstick and teeth pass (pool type 32), vertex stage.
//
// position               clip-space corner of the mouth box (or of a caller mesh)
// inputTextureCoordinate where the vertex lies in the frame (srcImage), 0..1
// coordinate             where the vertex lies in the mouth box, 0..1: the work images
//                        (combineTexture, smoothTexture, glitterTexture) cover the box
// coordmask              where the vertex lies in the light mask (lightTexture)

attribute vec2 position;
attribute vec2 inputTextureCoordinate;
attribute vec2 coordinate;
attribute vec2 coordmask;

varying vec2 vFrameUV;
varying vec2 vBoxUV;
varying vec2 vMaskUV;

void main() {
    gl_Position = vec4(position, 0.0, 1.0);
    vFrameUV = inputTextureCoordinate;
    vBoxUV = coordinate;
    vMaskUV = coordmask;
}
