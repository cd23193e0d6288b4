# Prints the version that project() in the top CMakeLists.txt states, for the
# scripts that need it outside a configured build:
#   cmake -P cmake/project_version.cmake
file(READ "${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt" top)
if(NOT top MATCHES "\nproject\\([^)]*VERSION[ \t\r\n]+([0-9]+(\\.[0-9]+)*)")
  message(FATAL_ERROR "project() in the top CMakeLists.txt states no VERSION")
endif()
# message() would print to standard error.
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${CMAKE_MATCH_1}")
