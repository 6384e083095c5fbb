// Scene references across every registered type: each reference field (an object, a component,
// or a list of them) is a Ref that reads as empty once what it names is destroyed, never a
// plain pointer left dangling.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/scene/registry.h"
#include "game/all_types/register_all.h"

namespace {

using engine::FieldInfo;
using engine::FieldKind;
using engine::Json;
using engine::TypeInfo;

engine::Registry& registry() {
  game::register_all(engine::Registry::global());
  return engine::Registry::global();
}

// Reference fields of every component type, as "Type.field".
std::vector<std::pair<const TypeInfo*, const FieldInfo*>> reference_fields() {
  std::vector<std::pair<const TypeInfo*, const FieldInfo*>> out;
  for (const TypeInfo* t : registry().types())
    for (const FieldInfo& f : t->fields)
      if (f.is_reference && !f.read_only) out.emplace_back(t, &f);
  return out;
}

TEST(SceneReferences, NoRegisteredReferenceIsAPlainPointer) {
  int references = 0;
  for (const auto& [type, field] : reference_fields()) {
    ++references;
    EXPECT_FALSE(field->raw_pointer) << type->name << "." << field->name;
  }
  for (const TypeInfo* t : registry().types())
    for (const engine::StaticFieldInfo& s : t->statics)
      EXPECT_FALSE(s.raw_pointer) << t->name << "." << s.name;
  EXPECT_GT(references, 0);  // the walk saw the game's types
}

// Resolves {"ref": N} to the N-th object of the test.
struct Ids : engine::LoadContext {
  std::vector<engine::GameObject*> objects;
  engine::GameObject* object(const Json& id) override {
    return objects.at(id.at("ref").get<size_t>());
  }
  std::shared_ptr<engine::Material> material(const std::string&) override { return nullptr; }
};

// Each reference is set on a component standing under an inactive root (so nothing wakes), to
// an object, or to an object carrying a component of the field's type; then the target goes and
// the field reads null. A list holds the target as its one element.
class TargetGone : public ::testing::Test {
 protected:
  TargetGone() {
    registry();
    engine::log::clear_captured();
    shelf = rt.create_object("Shelf");
    shelf->set_active(false);
  }

  engine::GameObject* make(const std::string& name) {
    engine::GameObject* o = rt.create_object(name, &shelf->transform());
    ids.objects.push_back(o);
    return o;
  }
  static Json ref_to(size_t id, const FieldInfo& f) {
    Json one = Json{{"ref", id}};
    return f.kind == FieldKind::List ? Json::array({one}) : one;
  }
  static engine::Object* target(const engine::Component& c, const FieldInfo& f) {
    return f.target(c, f.kind == FieldKind::List ? std::optional<size_t>(0) : std::nullopt);
  }
  static bool refers_to_object(const FieldInfo& f) {
    return (f.kind == FieldKind::List ? f.element_kind : f.kind) == FieldKind::Object;
  }

  // The holder's field set to an object that carries a component the field accepts: the
  // first registered type whose component the field takes (null if none does).
  engine::Component* point_at_component(engine::Component& holder, const FieldInfo& f) {
    for (const TypeInfo* candidate : registry().types()) {
      if (!candidate->create) continue;
      engine::GameObject* o = make(candidate->name);
      engine::Component* c = o->add_component(candidate->create());
      try {
        f.load(holder, ref_to(ids.objects.size() - 1, f), ids);
        if (target(holder, f) == c) return c;
      } catch (const engine::FieldError&) {
      }
      rt.destroy_immediate(o);
    }
    return nullptr;
  }

  engine::Runtime rt;
  engine::GameObject* shelf = nullptr;
  Ids ids;
};

TEST_F(TargetGone, EveryObjectReferenceReadsNullAfterItsObjectIsDestroyed) {
  for (const auto& [type, field] : reference_fields()) {
    if (!type->create || !refers_to_object(*field)) continue;
    SCOPED_TRACE(type->name + "." + field->name);
    engine::Component* holder = make("Holder")->add_component(type->create());
    engine::GameObject* target_object = make("Target");
    field->load(*holder, ref_to(ids.objects.size() - 1, *field), ids);
    ASSERT_EQ(target(*holder, *field), target_object);
    rt.destroy_immediate(target_object);
    EXPECT_EQ(target(*holder, *field), nullptr);
  }
}

TEST_F(TargetGone, EveryComponentReferenceReadsNullAfterItsComponentOrObjectIsDestroyed) {
  int checked = 0;
  for (bool whole_object : {false, true}) {
    for (const auto& [type, field] : reference_fields()) {
      if (!type->create || refers_to_object(*field)) continue;
      SCOPED_TRACE(type->name + "." + field->name +
                   (whole_object ? " (its object destroyed)" : " (the component destroyed)"));
      engine::Component* holder = make("Holder")->add_component(type->create());
      engine::Component* target_component = point_at_component(*holder, *field);
      ASSERT_NE(target_component, nullptr) << "no registered type fits the field";
      if (whole_object)
        rt.destroy_immediate(&target_component->game_object());
      else
        rt.destroy_immediate(target_component);
      EXPECT_EQ(target(*holder, *field), nullptr);
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
