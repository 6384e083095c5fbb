#pragma once
// NodeListClass: one speed record of a node path, a node and the speed the owner drives while
// heading for it. A plain value, compared field by field; scene files hold it as
// {"Node": {"ref": ID}, "Speed": 15}.
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"

namespace game {

struct NodeListClass {
  engine::Ref<engine::GameObject> Node;
  float Speed = 0;

  bool operator==(const NodeListClass& o) const { return Node == o.Node && Speed == o.Speed; }
};

}  // namespace game

namespace engine {

template <>
struct FieldCodec<game::NodeListClass> {
  static const char* type() { return "NodeListClass"; }
  static Json save(const game::NodeListClass& v, SaveContext& s) {
    return Json{{"Node", s.object_id(v.Node.get())}, {"Speed", v.Speed}};
  }
  static void load(game::NodeListClass& v, const Json& j, LoadContext& l) {
    if (!j.is_object())
      throw FieldError("expected {\"Node\": ..., \"Speed\": ...}, got " +
                       std::string(j.type_name()));
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "Node" && it.key() != "Speed")
        throw FieldError("unknown part '" + it.key() + "' (a record has Node and Speed)");
    try {
      FieldCodec<Ref<GameObject>>::load(v.Node, j.value("Node", Json(nullptr)), l);
    } catch (const FieldError& e) {
      throw FieldError(std::string("Node: ") + e.what());
    }
    if (j.contains("Speed")) {
      try {
        FieldCodec<float>::load(v.Speed, j["Speed"], l);
      } catch (const FieldError& e) {
        throw FieldError(std::string("Speed: ") + e.what());
      }
    }
  }
};

}  // namespace engine
