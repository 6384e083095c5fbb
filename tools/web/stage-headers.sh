#!/usr/bin/env bash
# Puts into the web prefix what the game takes from header-only Debian packages (installed by
# tools/install-deps.sh): the headers themselves, stb's and tinygltf's implementation compiled
# once with emscripten (on the desktop they come compiled in Debian's libstb and libtinygltf),
# and the small CMake and pkg-config files that let the game's own CMake files find them and
# emscripten's built-in OpenAL and WebGL 2 unchanged.
#   stage-headers.sh <prefix>
set -euo pipefail
prefix=$1
inc=$prefix/include
flags="-O2 -pthread"
mkdir -p "$inc/epoxy" "$prefix/lib/pkgconfig" "$prefix/lib/cmake"
for h in fmt spdlog nlohmann glm stb tiny_gltf.h; do
  [ -e "$inc/$h" ] || cp -a "/usr/include/$h" "$inc/"
done

# libepoxy resolves GL entry points on the desktop; on the web WebGL 2 is OpenGL ES 3.0.
cat > "$inc/epoxy/gl.h" <<'H'
#pragma once
// The web build's stand-in for libepoxy: WebGL 2 is OpenGL ES 3.0, linked directly.
#include <GLES3/gl3.h>
static inline int epoxy_is_desktop_gl(void) { return 0; }
static inline int epoxy_gl_version(void) { return 30; }
H

# emscripten's OpenAL has the pause-device extension but no alext.h: the part the game uses.
mkdir -p "$inc/AL"
cat > "$inc/AL/alext.h" <<'H'
#pragma once
// The web build's stand-in for OpenAL Soft's alext.h: what emscripten's OpenAL offers of it.
#include <AL/alc.h>
typedef void (*LPALCDEVICEPAUSESOFT)(ALCdevice* device);
typedef void (*LPALCDEVICERESUMESOFT)(ALCdevice* device);
H

if [ ! -e "$prefix/lib/libstb.a" ] || [ ! -e "$prefix/lib/libtinygltf.a" ]; then
  work=$(mktemp -d)
  printf '#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n#define STB_TRUETYPE_IMPLEMENTATION\n#include <stb_truetype.h>\n#include <stb_vorbis.h>\n' > "$work/stb.c"
  emcc $flags -I"$inc/stb" -c "$work/stb.c" -o "$work/stb.o"
  emar rcs "$prefix/lib/libstb.a" "$work/stb.o"
  printf '#define TINYGLTF_IMPLEMENTATION\n#define TINYGLTF_NO_INCLUDE_STB_IMAGE\n#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE\n#include <stb_image.h>\n#include <stb_image_write.h>\n#include <tiny_gltf.h>\n' > "$work/tinygltf.cpp"
  em++ $flags -std=c++17 -I"$inc" -I"$inc/stb" -c "$work/tinygltf.cpp" -o "$work/tinygltf.o"
  emar rcs "$prefix/lib/libtinygltf.a" "$work/tinygltf.o"
  rm -rf "$work"
fi

pc() {  # name cflags libs
  printf 'Name: %s\nDescription: %s for the web build\nVersion: 1\nCflags: %s\nLibs: %s\n' \
    "$1" "$1" "$2" "$3" > "$prefix/lib/pkgconfig/$1.pc"
}
pc stb "-I$inc/stb" "-L$prefix/lib -lstb"
pc openal "" "-lopenal"
pc epoxy "-I$inc" ""
pc imgui "-I$inc/imgui -I$inc/stb" "-L$prefix/lib -limgui"
[ -e "$prefix/lib/pkgconfig/bullet.pc" ] || { echo "error: bullet.pc missing from $prefix" >&2; exit 1; }

config() {  # package body
  mkdir -p "$prefix/lib/cmake/$1"
  printf '%s\n' "$2" > "$prefix/lib/cmake/$1/$1Config.cmake"
}
config spdlog "if(NOT TARGET spdlog::spdlog)
  add_library(spdlog::spdlog INTERFACE IMPORTED)
  set_target_properties(spdlog::spdlog PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"$inc\"
    INTERFACE_COMPILE_DEFINITIONS \"SPDLOG_HEADER_ONLY;FMT_HEADER_ONLY;SPDLOG_FMT_EXTERNAL\")
endif()"
config nlohmann_json "if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"$inc\")
endif()"
config TinyGLTF "if(NOT TARGET TinyGLTF::TinyGLTF)
  add_library(TinyGLTF::TinyGLTF STATIC IMPORTED)
  set_target_properties(TinyGLTF::TinyGLTF PROPERTIES IMPORTED_LOCATION \"$prefix/lib/libtinygltf.a\"
    INTERFACE_INCLUDE_DIRECTORIES \"$inc;$inc/stb\")
endif()"
