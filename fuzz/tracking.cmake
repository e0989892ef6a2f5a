# Fuzz targets of the face inputs: the scripted tracker's face script and the still-image
# tool's face-points file.
ov_add_fuzzer(fuzz_face_script SOURCES FuzzFaceScript.cpp LIBS ov_tracking)
ov_add_fuzzer(fuzz_face_points SOURCES FuzzFacePoints.cpp LIBS ov_photo_tool)
