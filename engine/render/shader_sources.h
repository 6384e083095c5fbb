#pragma once
// The GLSL bodies of the renderer's programs, without #version (see shader.h). Written in the
// common subset of GLSL 330 core and GLSL ES 3.0.
#include <string>

namespace engine::render_detail::glsl {

// Lit meshes, instanced: per-instance model matrix, colour and emission.
extern const char* const kLitVertex;
extern const char* const kLitFragment;
// Depth only, for the sun's shadow map.
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
// The skinned form of the lit or shadow vertex program: the body with SKINNED and MAX_JOINTS
// defined in front.
std::string skinned(const char* vertex_body);
// Sky gradient with the sun, drawn behind everything.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
// Screen-space UI quads: images, fills and glyphs.
extern const char* const kUiVertex;
extern const char* const kUiFragment;
// Coloured lines (editor gizmos).
extern const char* const kLineVertex;
extern const char* const kLineFragment;

constexpr int kMaxLights = 8;

}  // namespace engine::render_detail::glsl
