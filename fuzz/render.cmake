# Fuzz targets of the shader source reading.
ov_add_fuzzer(fuzz_shader_source SOURCES FuzzShaderSource.cpp LIBS ov_render)
