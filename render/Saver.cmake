# The screen saver: the renderer and the window shell over the game core.
find_package(OpenGL REQUIRED)
find_package(GLUT REQUIRED)
find_package(JPEG REQUIRED)

file(GLOB VOXTRA_RENDER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/render/*.cpp)
list(REMOVE_ITEM VOXTRA_RENDER_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/render/MatrixBuilder.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/render/MessageTicker.cpp)
if(NOT VOXTRA_RENDER_SOURCES)
  return()
endif()
add_library(voxtra_render STATIC ${VOXTRA_RENDER_SOURCES})
target_link_libraries(voxtra_render PUBLIC voxtra_core OpenGL::GL OpenGL::GLU GLUT::GLUT JPEG::JPEG)
if(TARGET OpenGL::GLX)
  target_link_libraries(voxtra_render PUBLIC OpenGL::GLX)
endif()

# The window shell's callbacks, apart from main, so tests can drive them.
file(GLOB VOXTRA_SAVER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/shell/Saver*.cpp)
list(REMOVE_ITEM VOXTRA_SAVER_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/shell/SaverMain.cpp)
if(NOT VOXTRA_SAVER_SOURCES)
  return()
endif()
add_library(voxtra_saver STATIC ${VOXTRA_SAVER_SOURCES})
# The idle callback sleeps on the X connection (shell/SaverEventWait.cpp).
find_package(X11 REQUIRED)
target_link_libraries(voxtra_saver PUBLIC voxtra_render X11::X11)

add_executable(3dvoxtrass shell/SaverMain.cpp)
target_link_libraries(3dvoxtrass PRIVATE voxtra_saver)
