# Fails unless the newest entry of debian/changelog is for VERSION, the
# project's version as people read it. Debian's tools read the changelog as
# written, so it is held to project() here instead of generated.
#   cmake -DCHANGELOG=debian/changelog -DVERSION=1.0 -P changelog_version.cmake
file(STRINGS "${CHANGELOG}" first LIMIT_COUNT 1)
# package (version) distribution; urgency=...
if(NOT first MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^)]+)\\) ")
  message(FATAL_ERROR "${CHANGELOG}: no version in its first line: ${first}")
endif()
set(debian "${CMAKE_MATCH_1}")
# The upstream part: without an epoch (2:) or a Debian revision (-1).
string(REGEX REPLACE "^[0-9]+:" "" upstream "${debian}")
string(REGEX REPLACE "-[^-]*$" "" upstream "${upstream}")
if(NOT upstream STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG} is at ${debian}, project() at ${VERSION}: add a changelog entry")
endif()
message(STATUS "debian/changelog is at ${debian}, as project() says")
