# Windows pieces of the build, for include() from a CMakeLists when WIN32:
#
#   voxtra::freeglut  static freeglut, FREEGLUT_STATIC defined, with the
#                     system libraries it needs (opengl32 glu32 gdi32 winmm)
#   voxtra::jpeg      static libjpeg-turbo
#   voxtra::opengl    opengl32 and glu32
#   GLUT::GLUT, JPEG::JPEG   the same as the two above, unless already
#                     defined, so target_link_libraries lines written for
#                     Linux link the static libraries unchanged
#   voxtra_windows_program(TARGET ICON_NAME DESCRIPTION [SUFFIX .scr] [CONSOLE]
#                          [MANIFEST FILE] [PICTURE FILE])
#                     a program we ship: version resource and icon, fully
#                     static runtime, GUI subsystem unless CONSOLE; MANIFEST
#                     becomes its manifest (FILE.in is configured first, its
#                     @VOXTRA_RC_VERSION@ the version), PICTURE its built-in default
#                     picture (the resource DEFAULT_PICTURE, see BuiltInPicture
#                     in platform/Files.h)
#   voxtra_windows_static_runtime(TARGET)
#                     static runtime only (tests), so that the .exe runs under
#                     Wine or on Windows with no MinGW DLLs beside it
#
# The static libraries are looked up in CMAKE_PREFIX_PATH (packaging/build-windows.sh
# passes its dependency prefix). find_package(GLUT) alone does not do: it
# neither knows the name libfreeglut_static.a nor defines FREEGLUT_STATIC,
# without which the headers ask for the DLL's import symbols (__imp_glut...).
include_guard(GLOBAL)

enable_language(RC)

set(VOXTRA_WINDOWS_DIST_DIR "${CMAKE_CURRENT_LIST_DIR}/../packaging/dist/windows")
get_filename_component(VOXTRA_WINDOWS_DIST_DIR "${VOXTRA_WINDOWS_DIST_DIR}" ABSOLUTE)
# The programs' resources carry project()'s version.
set(VOXTRA_WINDOWS_VERSION "${PROJECT_VERSION}")

find_package(FreeGLUT CONFIG REQUIRED)
find_package(libjpeg-turbo CONFIG REQUIRED)

add_library(voxtra::opengl INTERFACE IMPORTED GLOBAL)
set_target_properties(voxtra::opengl PROPERTIES INTERFACE_LINK_LIBRARIES "opengl32;glu32")

add_library(voxtra::freeglut INTERFACE IMPORTED GLOBAL)
set_target_properties(voxtra::freeglut PROPERTIES
  INTERFACE_COMPILE_DEFINITIONS FREEGLUT_STATIC
  # freeglut's own target lists opengl32 winmm gdi32; glu32 is for our gluXxx
  # calls, and the order matters to the static linker.
  INTERFACE_LINK_LIBRARIES "FreeGLUT::freeglut_static;voxtra::opengl;gdi32;winmm")

add_library(voxtra::jpeg INTERFACE IMPORTED GLOBAL)
set_target_properties(voxtra::jpeg PROPERTIES INTERFACE_LINK_LIBRARIES libjpeg-turbo::jpeg-static)

if(NOT TARGET GLUT::GLUT)
  add_library(GLUT::GLUT INTERFACE IMPORTED GLOBAL)
  set_target_properties(GLUT::GLUT PROPERTIES INTERFACE_LINK_LIBRARIES voxtra::freeglut)
endif()
if(NOT TARGET JPEG::JPEG)
  add_library(JPEG::JPEG INTERFACE IMPORTED GLOBAL)
  set_target_properties(JPEG::JPEG PROPERTIES INTERFACE_LINK_LIBRARIES voxtra::jpeg)
endif()

function(voxtra_windows_static_runtime target)
  # -static also takes winpthread (std::thread) in statically.
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
endfunction()

# ICON_NAME: an .ico file in packaging/dist/windows (or an absolute path).
# DESCRIPTION: the FileDescription Explorer shows.
function(voxtra_windows_program target icon_name description)
  cmake_parse_arguments(PARSE_ARGV 3 arg "CONSOLE" "SUFFIX;MANIFEST;PICTURE" "")
  # A target named like the Linux program 3DVoxtraSSConfig.exe would become
  # 3DVoxtraSSConfig.exe.exe.
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name AND target MATCHES "\\.exe$")
    string(REGEX REPLACE "\\.exe$" "" output_name "${target}")
    set_target_properties(${target} PROPERTIES OUTPUT_NAME "${output_name}")
  endif()
  if(arg_SUFFIX)
    set_target_properties(${target} PROPERTIES SUFFIX "${arg_SUFFIX}")
  endif()

  if(IS_ABSOLUTE "${icon_name}")
    set(VOXTRA_RC_ICON "${icon_name}")
  else()
    set(VOXTRA_RC_ICON "${VOXTRA_WINDOWS_DIST_DIR}/${icon_name}")
  endif()
  set(VOXTRA_RC_DESCRIPTION "${description}")
  set(VOXTRA_RC_VERSION "${VOXTRA_WINDOWS_VERSION}")
  string(REPLACE "." "," VOXTRA_RC_VERSION_COMMAS "${VOXTRA_WINDOWS_VERSION},0")
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  get_target_property(suffix ${target} SUFFIX)
  if(NOT suffix)
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  # A target already named like 3DVoxtraSSConfig.exe keeps its name.
  string(REGEX REPLACE "\\.(exe|scr)$" "" name "${name}")
  set(VOXTRA_RC_INTERNAL_NAME "${name}")
  set(VOXTRA_RC_FILE_NAME "${name}${suffix}")
  set(VOXTRA_RC_EXTRA "")
  set(depends "${VOXTRA_RC_ICON}")
  if(arg_MANIFEST MATCHES "\\.in$")
    get_filename_component(manifest_name "${arg_MANIFEST}" NAME_WLE)
    set(manifest "${CMAKE_CURRENT_BINARY_DIR}/${manifest_name}")
    configure_file("${arg_MANIFEST}" "${manifest}" @ONLY)
    set(arg_MANIFEST "${manifest}")
  endif()
  if(arg_MANIFEST)
    string(APPEND VOXTRA_RC_EXTRA "1 24 \"${arg_MANIFEST}\"\n")
    list(APPEND depends "${arg_MANIFEST}")
  endif()
  if(arg_PICTURE)
    string(APPEND VOXTRA_RC_EXTRA "DEFAULT_PICTURE RCDATA \"${arg_PICTURE}\"\n")
    list(APPEND depends "${arg_PICTURE}")
  endif()
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_resource.rc")
  configure_file("${VOXTRA_WINDOWS_DIST_DIR}/version.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
  # windres does not see the files it embeds as dependencies of the .rc file.
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${depends}")

  target_compile_definitions(${target} PRIVATE FREEGLUT_STATIC)
  voxtra_windows_static_runtime(${target})
  if(NOT arg_CONSOLE)
    target_link_options(${target} PRIVATE -mwindows)
  endif()
endfunction()
