#include "engine/scene/scene_layout.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/number_text.h"

namespace engine {
namespace {

// Saves values that need no references (defaults of fresh components and materials).
struct PlainSaver : SaveContext {
  Json object_id(const GameObject*) override { return nullptr; }
  std::string material_name(const std::shared_ptr<Material>& m) override {
    return m ? m->name : "";
  }
};

OrderedJson ordered(const Json& j) {
  if (j.is_object()) {
    OrderedJson out = OrderedJson::object();
    for (auto it = j.begin(); it != j.end(); ++it) out[it.key()] = ordered(it.value());
    return out;
  }
  if (j.is_array()) {
    OrderedJson out = OrderedJson::array();
    for (const Json& e : j) out.push_back(ordered(e));
    return out;
  }
  switch (j.type()) {
    case Json::value_t::number_integer: return j.get<std::int64_t>();
    case Json::value_t::number_unsigned: return j.get<std::uint64_t>();
    case Json::value_t::number_float: return j.get<double>();
    case Json::value_t::boolean: return j.get<bool>();
    case Json::value_t::string: return j.get<std::string>();
    default: return nullptr;
  }
}

bool same_number(double a, double b) {
  return a == b || static_cast<float>(a) == static_cast<float>(b);
}

template <class A, class B>
bool same_number(const A& a, const B& b) {
  if (a.is_number_integer() && b.is_number_integer())
    return a.template get<long long>() == b.template get<long long>();
  return same_number(a.template get<double>(), b.template get<double>());
}

// Whether two values read back the same: numbers as floats, containers element by element.
template <class A, class B>
bool same_value(const A& a, const B& b) {
  if (a.is_number() && b.is_number()) return same_number(a, b);
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!same_value(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it)
      if (!b.contains(it.key()) || !same_value(it.value(), b[it.key()])) return false;
    return true;
  }
  return a.dump() == b.dump();
}

bool all_numbers(const auto& j, size_t min, size_t max) {
  if (!j.is_array() || j.size() < min || j.size() > max) return false;
  for (const auto& e : j)
    if (!e.is_number()) return false;
  return true;
}

// The quaternion a load makes of a rotation value (see FieldCodec<Quat>::load).
Quat loaded_rotation(const auto& j) {
  auto f = [&](size_t i) { return j[i].template get<float>(); };
  return j.size() == 3 ? Quat::euler(f(0), f(1), f(2)) : normalize(Quat{f(0), f(1), f(2), f(3)});
}

bool same_quat(Quat a, Quat b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// The same rotation but for the last bits a second normalization changes (an undone rotation
// is set again through the transform, which normalizes what it is given): a few float steps at
// 1.0, far below anything a designer could set.
bool about_same_quat(Quat a, Quat b) {
  constexpr float kBits = 1e-6f;
  return std::fabs(a.x - b.x) <= kBits && std::fabs(a.y - b.y) <= kBits &&
         std::fabs(a.z - b.z) <= kBits && std::fabs(a.w - b.w) <= kBits;
}

// A key inserted where the canonical order puts it among the keys already there.
void insert_key(OrderedJson& out, const std::string& key, OrderedJson value,
                const std::vector<std::string>& canonical) {
  auto rank = [&](const std::string& k) {
    for (size_t i = 0; i < canonical.size(); ++i)
      if (canonical[i] == k) return static_cast<int>(i);
    return static_cast<int>(canonical.size());
  };
  std::vector<std::pair<std::string, OrderedJson>> items;
  for (auto it = out.begin(); it != out.end(); ++it) items.emplace_back(it.key(), it.value());
  size_t at = items.size();
  for (size_t i = items.size(); i-- > 0;) {
    if (rank(items[i].first) <= rank(key)) break;
    at = i;
  }
  items.insert(items.begin() + static_cast<long>(at), {key, std::move(value)});
  out = OrderedJson::object();
  for (auto& [k, v] : items) out[k] = std::move(v);
}

const std::vector<std::string> kObjectKeys = {"id",       "name",     "tag",   "active",
                                              "layer",    "persistent", "position",
                                              "rotation", "scale",    "components", "children"};
const std::vector<std::string> kComponentKeys = {"type", "enabled", "fields"};
const std::vector<std::string> kDocumentKeys = {"name", "materials", "objects"};

// What a load gives an object for a key the file leaves out.
bool is_object_default(const std::string& key, const Json& v) {
  if (key == "tag") return v == "Untagged";
  if (key == "active") return v == true;
  if (key == "layer") return v == 0;
  if (key == "persistent") return v == false;
  if (key == "position") return same_value(v, Json::array({0, 0, 0}));
  if (key == "rotation") return all_numbers(v, 3, 4) && same_quat(loaded_rotation(v), Quat::identity());
  if (key == "scale") return same_value(v, Json::array({1, 1, 1}));
  if (key == "components" || key == "children") return v.is_array() && v.empty();
  return false;
}

class Layout {
 public:
  Layout(const OrderedJson& original, const Registry& registry) : registry_(registry) {
    if (original.is_object() && original.contains("objects")) index(original["objects"]);
  }

  OrderedJson document(const OrderedJson& original, const Json& saved) {
    OrderedJson out = OrderedJson::object();
    if (original.is_object())
      for (auto it = original.begin(); it != original.end(); ++it) {
        const std::string& k = it.key();
        if (k == "objects" && saved.contains("objects"))
          out[k] = objects(it.value(), saved["objects"]);
        else if (k == "materials" && saved.contains("materials"))
          out[k] = materials(it.value(), saved["materials"]);
        else if (k != "objects" && k != "materials")
          out[k] = it.value();  // the scene's own name and the like: nothing in memory holds them
      }
    for (const char* k : {"materials", "objects"})
      if (saved.contains(k) && !out.contains(k))
        insert_key(out, k,
                   k == std::string("objects") ? objects(OrderedJson::array(), saved[k])
                                               : materials(OrderedJson::object(), saved[k]),
                   kDocumentKeys);
    return out;
  }

 private:
  static std::string key_of(const auto& id) { return id.dump(); }

  void index(const OrderedJson& objects) {
    if (!objects.is_array()) return;
    for (const OrderedJson& o : objects) {
      if (!o.is_object()) continue;
      if (o.contains("id")) by_id_.emplace(key_of(o["id"]), &o);
      if (o.contains("children")) index(o["children"]);
    }
  }

  // A value of a field (or of a key with no special meaning): the file's text where it reads
  // back the same.
  OrderedJson value(const OrderedJson& o, const Json& n, FieldKind kind) {
    if (kind == FieldKind::Quat && all_numbers(o, 3, 4) && all_numbers(n, 4, 4)) {
      auto f = [&](size_t i) { return n[i].template get<float>(); };
      Quat now{f(0), f(1), f(2), f(3)};  // as held, which is what a load of the file made
      // A transform normalizes what it is given once more.
      Quat read = loaded_rotation(o);
      if (about_same_quat(read, now)) return o;
      return o.size() == 3 ? ordered(euler_json(now, Json::parse(o.dump()))) : ordered(n);
    }
    if (kind == FieldKind::Color && all_numbers(o, 3, 3) && all_numbers(n, 4, 4) &&
        same_number(n[3].get<double>(), 1.0)) {
      Json rgb = Json::array({n[0], n[1], n[2]});
      return same_value(o, rgb) ? o : ordered(rgb);
    }
    if (o.is_number() && n.is_number()) return same_number(o, n) ? o : ordered(n);
    if (o.is_array() && n.is_array() && o.size() == n.size()) {
      OrderedJson out = OrderedJson::array();
      for (size_t i = 0; i < o.size(); ++i) out.push_back(value(o[i], n[i], FieldKind::Record));
      return out;
    }
    if (o.is_object() && n.is_object()) {
      // A reference that names the same object: the file's may say more ("type": the
      // component meant, which a save leaves out as the field's type says it).
      if (o.contains("ref") && n.contains("ref")) {
        bool within = true;
        for (auto it = n.begin(); it != n.end() && within; ++it)
          within = o.contains(it.key()) && same_value(o[it.key()], it.value());
        if (within) return o;
      }
      OrderedJson out = OrderedJson::object();
      for (auto it = o.begin(); it != o.end(); ++it)
        if (n.contains(it.key())) out[it.key()] = value(it.value(), n[it.key()], FieldKind::Record);
      for (auto it = n.begin(); it != n.end(); ++it)
        if (!out.contains(it.key())) out[it.key()] = ordered(it.value());
      return out;
    }
    return same_value(o, n) ? o : ordered(n);
  }

  OrderedJson objects(const OrderedJson& original_list, const Json& saved_list) {
    (void)original_list;  // matched by id, wherever the object was before
    OrderedJson out = OrderedJson::array();
    for (const Json& n : saved_list) {
      auto it = n.contains("id") ? by_id_.find(key_of(n["id"])) : by_id_.end();
      out.push_back(it == by_id_.end() ? new_object(n) : object(*it->second, n));
    }
    return out;
  }

  OrderedJson object(const OrderedJson& o, const Json& n) {
    OrderedJson out = OrderedJson::object();
    for (auto it = o.begin(); it != o.end(); ++it) {
      const std::string& k = it.key();
      if (!n.contains(k)) continue;
      if (k == "components")
        out[k] = components(it.value(), n[k]);
      else if (k == "children")
        out[k] = objects(it.value(), n[k]);
      else
        out[k] = value(it.value(), n[k], k == "rotation" ? FieldKind::Quat : FieldKind::Record);
    }
    for (const std::string& k : kObjectKeys)
      if (n.contains(k) && !out.contains(k) && !is_object_default(k, n[k])) {
        OrderedJson v = k == "components" ? components(OrderedJson::array(), n[k])
                        : k == "children" ? objects(OrderedJson::array(), n[k])
                                          : ordered(n[k]);
        insert_key(out, k, std::move(v), kObjectKeys);
      }
    return out;
  }

  // An object the file did not have: its keys in the usual order, defaults left out but for
  // the few every object in a generated scene shows.
  OrderedJson new_object(const Json& n) {
    OrderedJson out = OrderedJson::object();
    for (const std::string& k : kObjectKeys) {
      if (!n.contains(k)) continue;
      bool always = k == "id" || k == "name" || k == "active" || k == "position" ||
                    k == "rotation" || k == "scale" || k == "components";
      if (!always && is_object_default(k, n[k])) continue;
      if (k == "components")
        out[k] = components(OrderedJson::array(), n[k]);
      else if (k == "children")
        out[k] = objects(OrderedJson::array(), n[k]);
      else if (k == "rotation" && all_numbers(n[k], 4, 4))  // Euler degrees read best
        out[k] = ordered(euler_json(Quat{n[k][0].get<float>(), n[k][1].get<float>(),
                                         n[k][2].get<float>(), n[k][3].get<float>()}));
      else
        out[k] = ordered(n[k]);
    }
    return out;
  }

  OrderedJson components(const OrderedJson& o_list, const Json& n_list) {
    OrderedJson out = OrderedJson::array();
    std::unordered_map<std::string, int> seen;  // of each type so far
    for (const Json& n : n_list) {
      std::string type = n.value("type", "");
      int k = seen[type]++;
      const OrderedJson* match = nullptr;
      if (o_list.is_array())
        for (const OrderedJson& o : o_list)
          if (o.is_object() && o.value("type", "") == type && k-- == 0) {
            match = &o;
            break;
          }
      out.push_back(component(match, n));
    }
    return out;
  }

  OrderedJson component(const OrderedJson* o, const Json& n) {
    const TypeInfo* info = registry_.find(n.value("type", ""));
    OrderedJson out = OrderedJson::object();
    if (o)
      for (auto it = o->begin(); it != o->end(); ++it) {
        const std::string& k = it.key();
        if (!n.contains(k)) continue;
        if (k == "fields")
          out[k] = fields(it.value(), n[k], info);
        else
          out[k] = value(it.value(), n[k], FieldKind::Record);
      }
    for (const std::string& k : kComponentKeys) {
      if (!n.contains(k) || out.contains(k)) continue;
      if (k == "enabled" && n[k] == true) continue;
      OrderedJson v = k == "fields" ? fields(o ? OrderedJson::object() : OrderedJson(), n[k], info)
                                    : ordered(n[k]);
      if (k == "fields" && o && v.empty()) continue;
      insert_key(out, k, std::move(v), kComponentKeys);
    }
    return out;
  }

  OrderedJson fields(const OrderedJson& o, const Json& n, const TypeInfo* info) {
    OrderedJson out = OrderedJson::object();
    if (o.is_object())
      for (auto it = o.begin(); it != o.end(); ++it) {
        if (!n.contains(it.key())) continue;
        const FieldInfo* f = info ? info->find_field(it.key()) : nullptr;
        out[it.key()] = value(it.value(), n[it.key()], f ? f->kind : FieldKind::Record);
      }
    const Json& defaults = defaults_of(info);
    bool new_component = !o.is_object();
    for (auto it = n.begin(); it != n.end(); ++it) {
      if (out.contains(it.key())) continue;
      // Left out of a file that had the component, a field keeps its default.
      if (!new_component && defaults.contains(it.key()) &&
          same_value(defaults[it.key()], it.value()))
        continue;
      out[it.key()] = ordered(it.value());
    }
    // A new component's fields in the order the type declares them.
    if (new_component && info) {
      OrderedJson sorted = OrderedJson::object();
      for (const FieldInfo& f : info->fields)
        if (out.contains(f.name)) sorted[f.name] = out[f.name];
      for (auto it = out.begin(); it != out.end(); ++it)
        if (!sorted.contains(it.key())) sorted[it.key()] = it.value();
      return sorted;
    }
    return out;
  }

  // A fresh component's field values, as a save writes them.
  const Json& defaults_of(const TypeInfo* info) {
    static const Json none = Json::object();
    if (!info || !info->create) return none;
    auto [it, made] = defaults_.try_emplace(info->name, Json::object());
    if (made) {
      try {
        std::unique_ptr<Component> fresh = info->create();
        PlainSaver saver;
        for (const FieldInfo& f : info->fields)
          if (!f.read_only) it->second[f.name] = f.save(*fresh, saver);
      } catch (const std::exception&) {
        it->second = Json::object();  // a type that needs its object to be read: keep every field
      }
    }
    return it->second;
  }

  OrderedJson materials(const OrderedJson& o, const Json& n) {
    static const Json defaults = [] {
      Material m;
      PlainSaver saver;
      return Json{{"color", FieldCodec<Color>::save(m.color, saver)},
                  {"emission", FieldCodec<Color>::save(m.emission, saver)},
                  {"transparent", false}};
    }();
    OrderedJson out = OrderedJson::object();
    if (o.is_object())
      for (auto it = o.begin(); it != o.end(); ++it)
        if (n.contains(it.key())) out[it.key()] = material(&it.value(), n[it.key()], defaults);
    for (auto it = n.begin(); it != n.end(); ++it)
      if (!out.contains(it.key())) out[it.key()] = material(nullptr, it.value(), defaults);
    return out;
  }

  OrderedJson material(const OrderedJson* o, const Json& n, const Json& defaults) {
    OrderedJson out = OrderedJson::object();
    if (o)
      for (auto it = o->begin(); it != o->end(); ++it)
        if (n.contains(it.key()))
          out[it.key()] = value(it.value(), n[it.key()], FieldKind::Color);
    for (const char* k : {"color", "emission", "texture", "transparent"}) {
      if (!n.contains(k) || out.contains(k)) continue;
      if (o && defaults.contains(k) && same_value(defaults[k], n[k])) continue;
      out[k] = ordered(n[k]);
    }
    return out;
  }

  const Registry& registry_;
  std::unordered_map<std::string, const OrderedJson*> by_id_;
  std::unordered_map<std::string, Json> defaults_;
};

}  // namespace

OrderedJson keep_layout(const OrderedJson& original, const Json& saved, const Registry& registry) {
  Layout layout(original, registry);
  return layout.document(original, saved);
}

namespace {

// A double as the shortest text that reads back to it, laid out as the generators' JSON writer
// lays it out: fixed notation with at least one decimal from 1e-4 up to 1e16, d.ddde+XX outside.
// (nlohmann's own writer is not always shortest: 6.0798006 came out 6.0798006000000004.)
void append_double(std::string& out, double d) {
  if (!std::isfinite(d)) {  // JSON has no such numbers; a load would refuse them anyway
    out += "null";
    return;
  }
  const std::string shortest = shortest_scientific(d);
  std::string_view text(shortest);
  bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  int exp10 = std::atoi(std::string(text.substr(e + 1)).c_str());
  int point = exp10 + 1;  // digits before the decimal point
  int n = static_cast<int>(digits.size());
  if (negative) out += '-';
  if (point > -4 && point <= 16) {
    if (point <= 0) {
      out += "0.";
      out.append(static_cast<size_t>(-point), '0');
      out += digits;
    } else if (point >= n) {
      out += digits;
      out.append(static_cast<size_t>(point - n), '0');
      out += ".0";
    } else {
      out += digits.substr(0, static_cast<size_t>(point));
      out += '.';
      out += digits.substr(static_cast<size_t>(point));
    }
    return;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out += digits.substr(1);
  }
  char exp_text[8];
  std::snprintf(exp_text, sizeof exp_text, "e%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
  out += exp_text;
}

void append_value(std::string& out, const OrderedJson& v, int depth) {
  auto newline = [&](int d) {
    out += '\n';
    out.append(static_cast<size_t>(d), ' ');
  };
  switch (v.type()) {
    case OrderedJson::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        out += OrderedJson(it.key()).dump(-1, ' ', true);
        out += ": ";
        append_value(out, it.value(), depth + 1);
      }
      newline(depth);
      out += '}';
      return;
    }
    case OrderedJson::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const OrderedJson& e : v) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        append_value(out, e, depth + 1);
      }
      newline(depth);
      out += ']';
      return;
    }
    case OrderedJson::value_t::number_float: append_double(out, v.get<double>()); return;
    default: out += v.dump(-1, ' ', true); return;  // text with \u escapes, ints, true, null
  }
}

}  // namespace

std::string scene_text(const OrderedJson& doc) {
  std::string out;
  append_value(out, doc, 0);
  out += '\n';
  return out;
}

Json euler_json(Quat q, const Json& previous) {
  Vec3 e = q.euler_angles();  // each in [0, 360)
  // Each angle as it is or less a turn: the one nearer the file's old value (or nearer 0).
  Vec3 first, second;
  for (int a = 0; a < 3; ++a) {
    float turned = e[a] - 360;
    float was = previous.is_array() && previous.size() == 3 && previous[a].is_number()
                    ? previous[a].get<float>()
                    : 0.0f;
    bool keep = std::fabs(e[a] - was) <= std::fabs(turned - was);
    first[a] = keep ? e[a] : turned;
    second[a] = keep ? turned : e[a];
  }
  auto rounded = [](Vec3 v, int decimals) {
    float scale = std::pow(10.0f, static_cast<float>(decimals));
    for (int a = 0; a < 3; ++a) v[a] = std::round(v[a] * scale) / scale + 0.0f;  // no -0
    return v;
  };
  auto makes = [&](Vec3 r, bool exactly) {
    Quat made = Quat::euler(r);
    if (exactly) return same_quat(made, q) || same_quat(normalize(made), q);
    return about_same_quat(normalize(made), q);
  };
  auto as_json = [](Vec3 r) {
    return Json::array({float_json(r.x + 0.0f), float_json(r.y + 0.0f), float_json(r.z + 0.0f)});
  };
  for (bool exactly : {true, false})
    for (int decimals = 0; decimals <= 6; ++decimals)
      for (Vec3 choice : {first, second}) {
        // Mixed choices too: each angle may come out either way on its own.
        for (int mask = 0; mask < 8; ++mask) {
          Vec3 r = choice;
          for (int a = 0; a < 3; ++a)
            if (mask & (1 << a)) r[a] = (r[a] == first[a]) ? second[a] : first[a];
          r = rounded(r, decimals);
          if (makes(r, exactly)) return as_json(r);
        }
      }
  return as_json(first);
}

}  // namespace engine
