#version 100 /* note
 */
// spliced \
#define mediump
#define MIN (-9223372036854775807 - 1)
#define DIV(a, b) a##b / -1
#if 0
#if MIN / -1
#endif
#elif defined(GL_ES) && __VERSION__ >= 100 || (1 << 3) % 5
#endif
#if 1
#elif MIN DIV(x,y)
#endif
precision mediump float;
void main() {}
