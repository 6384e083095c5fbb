# The web build: emscripten's toolchain (preset web), the libraries of PILLION_WEB_PREFIX (built
# from Debian's source packages by tools/web/build-deps.sh), threads and exceptions on.
set(PILLION_WEB_PREFIX "" CACHE PATH "prefix of the web build's libraries (tools/web/build-deps.sh)")
if(NOT IS_DIRECTORY "${PILLION_WEB_PREFIX}/lib")
  message(FATAL_ERROR "PILLION_WEB_PREFIX (${PILLION_WEB_PREFIX}) holds no libraries: run `make web`")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${PILLION_WEB_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${PILLION_WEB_PREFIX}")
set(ENV{PKG_CONFIG_LIBDIR} "${PILLION_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# Every object with threads (a shared-memory link needs atomics everywhere) and exceptions
# (the game reports bad input by throwing).
add_compile_options(-pthread -fexceptions)
add_link_options(-pthread -fexceptions)
# libjpeg-turbo built static names its target turbojpeg-static; the game links the name the
# desktop's shared library has.
add_library(libjpeg-turbo::turbojpeg STATIC IMPORTED GLOBAL)
set_target_properties(libjpeg-turbo::turbojpeg PROPERTIES
  IMPORTED_LOCATION "${PILLION_WEB_PREFIX}/lib/libturbojpeg.a"
  INTERFACE_INCLUDE_DIRECTORIES "${PILLION_WEB_PREFIX}/include")
# emscripten's own sysroot has an SDL2 config that asks for its download-at-build port: the
# prefix's SDL2, built from Debian's source, comes first.
set(SDL2_DIR "${PILLION_WEB_PREFIX}/lib/cmake/SDL2" CACHE PATH "the web build's SDL2" FORCE)
