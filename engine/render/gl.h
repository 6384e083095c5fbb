#pragma once
// OpenGL entry points for the render module's own sources (never included by public headers, so
// game code that includes render headers does not see GL). libepoxy resolves the functions of
// whichever context is current, desktop GL 3.3 core or GLES 3.0.
#include <epoxy/gl.h>
