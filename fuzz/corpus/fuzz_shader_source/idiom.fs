#ifdef GL_ES
precision mediump float;
#else
#define lowp
#define mediump
#define highp
#endif
varying vec2 v;
void main() { gl_FragColor = vec4(v, 0.0, 1.0); }
