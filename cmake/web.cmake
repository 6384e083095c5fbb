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
