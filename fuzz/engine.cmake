# Fuzz targets of the material road (configuration, every part kind's ReadConfig and, on an
# offscreen GL context, Prepare) and of image decoding.
ov_add_fuzzer(fuzz_material SOURCES FuzzMaterial.cpp LIBS ov_parts ov_render ov_platform)
ov_add_fuzzer(fuzz_image SOURCES FuzzImage.cpp LIBS ov_render)
