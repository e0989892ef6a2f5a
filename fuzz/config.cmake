# Fuzz targets of the configuration readers.
ov_add_fuzzer(fuzz_plist SOURCES FuzzPlist.cpp LIBS ov_config)
ov_add_fuzzer(fuzz_json SOURCES FuzzJson.cpp LIBS ov_config)
