# The default picture's path in the source tree, for the test programs that
# decode it: the Linux tests and the Windows build's own tests include this.
add_library(voxtra_default_picture INTERFACE)
target_compile_definitions(voxtra_default_picture INTERFACE
  VOXTRA_DEFAULT_PICTURE="${PROJECT_SOURCE_DIR}/default.JPG")
