# Fuzz targets of the desktop shell: the ini reader and the local-socket message.
ov_add_fuzzer(fuzz_ini SOURCES FuzzIni.cpp LIBS ov_shell)
ov_add_fuzzer(fuzz_config_path SOURCES FuzzConfigPath.cpp LIBS ov_app_logic)
