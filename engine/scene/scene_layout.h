#pragma once
// Writing a scene back in the layout it was read in, so that a saved file under version
// control shows in a diff exactly what was changed: a file opened and saved unchanged keeps
// its bytes, and one changed field changes that field's line.
//
// The saved tree is matched with the file's: objects by their ids, components by type and
// order within their object, everything else by key. Where a value reads back as the same
// value the running scene holds (0.8 in the file and 0.8f in memory; 1 and 1.0; Euler degrees
// and the quaternion they make), the file's text is kept. Keys keep the file's order; a key
// the file did not have is written only when its value is not the default a load would give
// without it. New objects and components are written in full, new numbers as the shortest
// text that reads back to the same float.
#include <nlohmann/json.hpp>
#include <string>

#include "engine/scene/registry.h"

namespace engine {

using OrderedJson = nlohmann::ordered_json;

// `saved` is the scene now (SceneSystem::save_roots with every_key and the objects' file ids);
// `original` the document as last read from or written to the file (null for a new file).
OrderedJson keep_layout(const OrderedJson& original, const Json& saved, const Registry& registry);

// A scene document as the file's text: one space an indent level, text other than ASCII
// written as \u escapes, a newline at the end (the layout the generators in tools/ write).
std::string scene_text(const OrderedJson& doc);

// A rotation as Euler degrees, as a file best writes it: the fewest decimals that make exactly
// the same quaternion again, each angle in the turn nearest the file's previous value.
Json euler_json(Quat q, const Json& previous = nullptr);

}  // namespace engine
