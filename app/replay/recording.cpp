/*
 * Turns a run of the game into lines of JSON text and back. Writer keeps the last frame it wrote
 * and puts down only the differences; Reader keeps the last frame it read and lays each line over
 * it, so both sides must agree on which fields last and which hold for one frame only. The writing
 * helpers build JSON from the structs, and LineParser checks type, size and range on the way back,
 * throwing RecordingError with file and line. Calls run in a fixed order: header, frames, then the
 * end line, whose frame count is checked against the frames read.
 */
#include "app/replay/recording.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/scene/json_limits.h"

namespace app::replay {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// --- writing ---

Json store_json(const StoreEntries& entries) {
  // A JSON object holds each key once, so for a repeated key the later entry wins. nlohmann's
  // default object also sorts its keys, so store() gets the entries back in key order, whatever
  // order they came in.
  Json j = Json::object();
  for (const auto& [key, value] : entries) j[key] = value;
  return j;
}

Json network_json(const ads_sdk::NetworkSettings& n) {
  return {{"fill", n.fill},
          {"init_delay", n.init_delay},
          {"latency", n.latency},
          {"show_duration", n.show_duration}};
}

// An event is a short list with its kind first and then only the arguments that kind uses:
// Event::prefs_set("coins", 5) becomes ["prefs-set","coins",5]. LineParser::event() reads by these
// positions and these words, so the two must change together.
Json event_json(const Event& e) {
  switch (e.kind) {
    case Event::Kind::Launch: return Json::array({"launch", e.number});
    case Event::Kind::PrefsSet: return Json::array({"prefs-set", e.text, e.number});
    case Event::Kind::PrefsClear: return Json::array({"prefs-clear"});
    case Event::Kind::AdFill: return Json::array({"ads", e.text, e.flag});
    case Event::Kind::CloseAd: return Json::array({"close-ad"});
  }
  // Each kind returns above, so this serves only a value outside the enum. The null it writes
  // would be refused on reading, as an event must be a list.
  return nullptr;
}

// Starting from an explicit array makes an empty list come out as [] and not null, which the end
// line needs: its events are always written and must read back as a list.
Json events_json(const std::vector<Event>& events) {
  Json j = Json::array();
  for (const Event& e : events) j.push_back(event_json(e));
  return j;
}

// The array index is the key's enum value, but the file holds names, which keys() looks up again.
// Only keys that are down are listed, so [] means that none is.
Json key_list(const std::array<bool, engine::InputSources::kKeys>& keys) {
  Json j = Json::array();
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i]) j.push_back(std::string(engine::key_name(static_cast<engine::Key>(i))));
  return j;
}

bool any(const std::array<bool, engine::InputSources::kKeys>& keys) {
  for (bool k : keys)
    if (k) return true;
  return false;
}

Json touches_json(const std::vector<engine::Touch>& touches) {
  Json j = Json::array();
  for (const engine::Touch& t : touches)
    j.push_back({t.id, t.x, t.y, t.dx, t.dy, static_cast<int>(t.phase)});
  return j;
}

// Compares position by position, so the same touches in another order count as a change and are
// written again. Floats are compared exactly, as a recording must give back the very values of the
// run.
bool same_touches(const std::vector<engine::Touch>& a, const std::vector<engine::Touch>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].id != b[i].id || a[i].x != b[i].x || a[i].y != b[i].y || a[i].dx != b[i].dx ||
        a[i].dy != b[i].dy || a[i].phase != b[i].phase)
      return false;
  return true;
}

// --- reading ---

// Every value read from a line goes through these, so a wrong type names the field.
struct LineParser {
  // Held by reference: the string must outlive the parser. Both users keep it in a local declared
  // just before.
  const std::string& where;
  int scene_count = Limits::kMaxScenes;  // launches name one of these scenes

  // Never returns, so the checks below can go straight on to use the value once they have passed.
  [[noreturn]] void bad(const std::string& reason) const { throw RecordingError(where + reason); }

  // The reference points into the parsed line and is good only as long as that Json lives.
  const Json& member(const Json& obj, const char* name) const {
    auto it = obj.find(name);
    if (it == obj.end()) bad(fmt::format("'{}' is missing", name));
    return *it;
  }
  double number(const Json& v, const char* name) const {
    if (!v.is_number()) bad(fmt::format("'{}' is not a number", name));
    return v.get<double>();
  }
  // JSON numbers are doubles here. A float widened on writing comes back as the same float when
  // narrowed.
  float single(const Json& v, const char* name) const {
    return static_cast<float>(number(v, name));
  }
  int64_t integer(const Json& v, const char* name, int64_t lo, int64_t hi) const {
    if (!v.is_number_integer()) bad(fmt::format("'{}' is not a whole number", name));
    // A number above INT64_MAX is stored unsigned and would turn negative in a plain conversion:
    // 18446744073709551615 would become -1 and pass as a store value. Held at INT64_MAX instead,
    // it fails a 32-bit range check.
    int64_t n = v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)
                    ? INT64_MAX
                    : v.get<int64_t>();
    if (n < lo || n > hi) bad(fmt::format("'{}' is {}, outside {}...{}", name, n, lo, hi));
    return n;
  }
  bool boolean(const Json& v, const char* name) const {
    if (!v.is_boolean()) bad(fmt::format("'{}' is not true or false", name));
    return v.get<bool>();
  }
  // The limit counts bytes, not characters, and a text of exactly `max` bytes passes.
  std::string text(const Json& v, const char* name, size_t max = Limits::kMaxKeyBytes) const {
    if (!v.is_string()) bad(fmt::format("'{}' is not a text", name));
    const std::string& s = v.get_ref<const std::string&>();
    if (s.size() > max) bad(fmt::format("'{}' is longer than {} bytes", name, max));
    return s;
  }
  const Json& array(const Json& v, const char* name, size_t max) const {
    if (!v.is_array()) bad(fmt::format("'{}' is not a list", name));
    if (v.size() > max) bad(fmt::format("'{}' has {} items, more than {}", name, v.size(), max));
    return v;
  }
  const Json& object(const Json& v, const char* name, size_t max) const {
    if (!v.is_object()) bad(fmt::format("'{}' is not an object", name));
    if (v.size() > max) bad(fmt::format("'{}' has {} entries, more than {}", name, v.size(), max));
    return v;
  }

  StoreEntries store(const Json& v, const char* name) const {
    StoreEntries entries;
    for (const auto& [key, value] : object(v, name, Limits::kMaxStoreKeys).items()) {
      if (key.size() > Limits::kMaxKeyBytes)
        bad(fmt::format("a key of '{}' is longer than {} bytes", name, Limits::kMaxKeyBytes));
      // The range check comes before the cast, so narrowing to 32 bits can't change the value.
      entries.emplace_back(key, static_cast<int32_t>(
                                    integer(value, "store value", INT32_MIN, INT32_MAX)));
    }
    return entries;
  }

  ads_sdk::NetworkSettings network(const Json& v, const char* name) const {
    // Only the number of entries is limited here; names other than the four read below are passed
    // over, whereas a frame line refuses an unknown name.
    object(v, name, 8);
    ads_sdk::NetworkSettings n;
    n.fill = boolean(member(v, "fill"), "fill");
    n.init_delay = number(member(v, "init_delay"), "init_delay");
    n.latency = number(member(v, "latency"), "latency");
    n.show_duration = number(member(v, "show_duration"), "show_duration");
    // Written as a negated range so that a NaN, for which every comparison is false, would be
    // refused as well.
    for (double d : {n.init_delay, n.latency, n.show_duration})
      if (!(d >= 0 && d <= 3600)) bad(fmt::format("a time of '{}' is outside 0...3600 s", name));
    return n;
  }

  // Position 0 is the kind, so arguments start at 1. A list that is too short is caught by arg()
  // when the missing place is asked for: ["prefs-set","coins"] has two items, so arg(2) reports
  // the lack.
  Event event(const Json& v) const {
    array(v, "event", 3);
    if (v.empty()) bad("an event is empty");
    const std::string kind = text(v[0], "event");
    Event e;
    auto arg = [&](size_t i) -> const Json& {
      if (v.size() <= i) bad(fmt::format("the event '{}' lacks an argument", kind));
      return v[i];
    };
    if (kind == "launch") {
      e.kind = Event::Kind::Launch;
      // The fixed range keeps the cast to int exact; the check below then narrows it to the scenes
      // the caller has. With 12 scenes, 11 passes and 12 is refused, though both are within
      // 0...1000.
      e.number = static_cast<int>(integer(arg(1), "launch", 0, Limits::kMaxScenes - 1));
      if (e.number >= scene_count)
        bad(fmt::format("the event [\"launch\", {}] names no scene: the build list holds {}",
                        e.number, scene_count));
    } else if (kind == "prefs-set") {
      e.kind = Event::Kind::PrefsSet;
      e.text = text(arg(1), "prefs-set");
      e.number = static_cast<int>(integer(arg(2), "prefs-set", INT32_MIN, INT32_MAX));
    } else if (kind == "prefs-clear") {
      e.kind = Event::Kind::PrefsClear;
    } else if (kind == "ads") {
      e.kind = Event::Kind::AdFill;
      e.text = text(arg(1), "ads");
      // The network name is checked here, so an AdFill event that was read names one of these two.
      if (e.text != "primary" && e.text != "video")
        bad("the event 'ads' names '" + engine::brief(Json(e.text)) + "', not primary or video");
      e.flag = boolean(arg(2), "ads");
    } else if (kind == "close-ad") {
      e.kind = Event::Kind::CloseAd;
    } else {
      bad("unknown event '" + engine::brief(Json(kind)) + "'");
    }
    return e;
  }

  std::vector<Event> events(const Json& v, const char* name) const {
    std::vector<Event> out;
    for (const Json& e : array(v, name, Limits::kMaxPerFrame)) out.push_back(event(e));
    return out;
  }

  // Starts with no key down and sets those listed, so a key named twice does no harm. Unknown
  // names are refused rather than skipped, as a dropped key would change the run without notice.
  std::array<bool, engine::InputSources::kKeys> keys(const Json& v, const char* name) const {
    std::array<bool, engine::InputSources::kKeys> out{};
    for (const Json& k : array(v, name, engine::InputSources::kKeys)) {
      auto key = engine::key_from_name(text(k, name, 32));
      if (!key) bad(fmt::format("'{}' names the unknown key {}", name, engine::brief(k)));
      out[static_cast<size_t>(*key)] = true;
    }
    return out;
  }

  // V chooses how values are read: bool for the button maps, and single() for anything else, which
  // here means the float axes. The result replaces the whole map of the frame, so a name missing
  // from the list is gone from the frame too.
  template <class V>
  std::map<std::string, V, std::less<>> named(const Json& v, const char* name) const {
    std::map<std::string, V, std::less<>> out;
    for (const auto& [key, value] : object(v, name, Limits::kMaxPerFrame).items()) {
      if (key.size() > 64) bad(fmt::format("a name in '{}' is longer than 64 bytes", name));
      if constexpr (std::is_same_v<V, bool>)
        out[key] = boolean(value, name);
      else
        out[key] = single(value, name);
    }
    return out;
  }

  std::array<bool, 3> three(const Json& v, const char* name) const {
    if (!v.is_array() || v.size() != 3) bad(fmt::format("'{}' is not a list of 3", name));
    return {boolean(v[0], name), boolean(v[1], name), boolean(v[2], name)};
  }

  engine::Vec2 vec2(const Json& v, const char* name) const {
    if (!v.is_array() || v.size() != 2) bad(fmt::format("'{}' is not a pair of numbers", name));
    return {single(v[0], name), single(v[1], name)};
  }

  // Each touch is a bare list in the order touches_json writes it: id, x, y, dx, dy, phase. A
  // change of order or length must be made in both.
  std::vector<engine::Touch> touches(const Json& v) const {
    std::vector<engine::Touch> out;
    for (const Json& t : array(v, "touches", Limits::kMaxPerFrame)) {
      if (!t.is_array() || t.size() != 6) bad("a touch is not a list of 6");
      engine::Touch touch;
      touch.id = static_cast<int>(integer(t[0], "touch id", -1000000, 1000000));
      touch.x = single(t[1], "touch");
      touch.y = single(t[2], "touch");
      touch.dx = single(t[3], "touch");
      touch.dy = single(t[4], "touch");
      // The range is checked before the cast, so only 0 to 3 can become a TouchPhase.
      touch.phase = static_cast<engine::TouchPhase>(integer(t[5], "touch phase", 0, 3));
      out.push_back(touch);
    }
    return out;
  }
};

}  // namespace

std::string digest(const std::string& text) {
  uint64_t h = 14695981039346656037ull;
  // Bytes are taken as unsigned: where char is signed, a byte such as 0xE9 would be sign-extended
  // and flip the upper 56 bits of the hash, giving other digests on other platforms.
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // Padding with zeros keeps the width at 16, which is also the most the Reader accepts for a
  // digest.
  return fmt::format("{:016x}", h);
}

// --- Writer ---

Writer::Writer(const fs::path& file, const Header& header)
    : file_(file), out_(file), frame_time_(header.frame_time) {
  // The header is the one place where a file that can't be written stops the caller at once;
  // frame() later keeps quiet and leaves the failure to finish().
  if (out_.failed()) throw RecordingError("cannot write the recording " + out_.error());
  Json h = {{"format", kFormatName},
            {"version", kFormatVersion},
            {"kind", header.kind},
            {"description", header.description},
            {"headless", header.headless},
            {"seed", header.seed},
            {"frame_time", header.frame_time},
            {"ads", {{"primary", network_json(header.ads.primary)},
                     {"video", network_json(header.ads.video)}}},
            {"store", store_json(header.store)}};
  write_line(h.dump());
}

void Writer::write_line(std::string line) {
  // The newline is what marks a line as complete: read_line() takes a last line without one for a
  // cut file. dump() without indentation escapes line breaks inside texts, so one object stays one
  // line.
  line += '\n';
  out_.append(line);
}

void Writer::frame(const Frame& f) {
  if (out_.failed()) return;  // the recording is lost; the run goes on
  // Only what changed since the frame before; what lasts one frame only when it is there.
  Json j = Json::object();
  // Compared exactly, because the Reader puts the header's frame_time into a frame without "dt".
  // Leaving out a value that is merely close would replay a different length.
  if (f.dt != frame_time_) j["dt"] = f.dt;
  if (!f.events.empty()) j["events"] = events_json(f.events);
  if (f.physics_sync) j["sync"] = true;
  const engine::InputSources& in = f.input;
  const engine::InputSources& was = last_.input;
  // The first frame writes all lasting state, even where it equals the defaults, so nothing in it
  // is left to be taken from the frame before.
  if (first_ || f.app_paused != last_.app_paused) j["paused"] = f.app_paused;
  // Lasting state is written on change, including the change to nothing. A key held for frames 1
  // to 3 gives "keys" in frame 1 and an empty "keys" in frame 4; without the latter the Reader
  // would hold it down for good.
  if (first_ || in.keys != was.keys) j["keys"] = key_list(in.keys);
  // State of a single frame is written whenever there is some, even if it equals the frame before:
  // two presses in a row are two lines with "pressed".
  if (any(in.pressed)) j["pressed"] = key_list(in.pressed);
  // One changed axis writes the whole map, since the Reader replaces the map and doesn't merge it.
  // The button and pad maps work the same way.
  if (first_ || in.axis_overrides != was.axis_overrides) j["axes"] = in.axis_overrides;
  if (first_ || in.buttons != was.buttons) j["buttons"] = in.buttons;
  if (first_ || in.controller_axes != was.controller_axes) j["pad_axes"] = in.controller_axes;
  if (first_ || in.controller_buttons != was.controller_buttons)
    j["pad_buttons"] = in.controller_buttons;
  // Only x and y are compared and written; the Reader sets the third coordinate to 0.
  if (first_ || !(in.mouse_position.x == was.mouse_position.x &&
                  in.mouse_position.y == was.mouse_position.y))
    j["mouse"] = {in.mouse_position.x, in.mouse_position.y};
  if (first_ || in.mouse_buttons != was.mouse_buttons) j["mouse_buttons"] = in.mouse_buttons;
  if (in.mouse_pressed != std::array<bool, 3>{}) j["mouse_pressed"] = in.mouse_pressed;
  if (in.mouse_dx != 0 || in.mouse_dy != 0 || in.scroll != 0)
    j["motion"] = {in.mouse_dx, in.mouse_dy, in.scroll};
  if (first_ || !same_touches(in.touches, was.touches)) j["touches"] = touches_json(in.touches);
  if (!f.taps.empty()) {
    Json taps = Json::array();
    for (engine::Vec2 t : f.taps) taps.push_back({t.x, t.y});
    j["taps"] = taps;
  }
  if (first_ || !(f.screen.x == last_.screen.x && f.screen.y == last_.screen.y))
    j["screen"] = {f.screen.x, f.screen.y};
  write_line(j.dump());
  // Must follow each line, as the Reader builds the next frame on this one. Comparing with an
  // older frame would leave out changes that the Reader never saw.
  last_ = f;
  first_ = false;
  ++frames_;
}

void Writer::finish(const Ending& ending) {
  Json dump = Json::array();
  for (const DumpDigest& d : ending.dump) dump.push_back({d.path, d.digest});
  Json loads = ending.async_loads;
  // The count is the Writer's own, so ending.frames is not used here. The "end" key is what tells
  // this line from a frame, so no frame entry may ever take that name.
  Json e = {{"end",
             {{"frames", frames_},
              {"events", events_json(ending.events)},
              {"async_loads", loads},
              {"store", store_json(ending.store)},
              {"dump_digest", ending.dump_digest},
              {"dump", dump}}}};
  write_line(e.dump());
  if (engine::WriteResult r = out_.commit(); !r)
    throw RecordingError("the recording could not be written whole: " + r.error);
}

// --- Reader ---

Reader::Reader(const fs::path& file, int scene_count) : file_(file), scene_count_(scene_count) {
  std::error_code ec;
  // On POSIX systems fopen can open a folder for reading and the failure shows only at the first
  // read, so this gives the clear reason early.
  if (fs::is_directory(file, ec)) throw RecordingError(file.string() + ": it is a folder");
  in_ = std::fopen(file.c_str(), "rb");
  if (!in_)
    throw RecordingError(file.string() + ": cannot open the recording: " + std::strerror(errno));
  // A size that can't be found out is no error: the limits on line length and frame count still
  // bound the reading.
  auto size = fs::file_size(file, ec);
  if (!ec && size > Limits::kMaxFileBytes) {
    std::fclose(in_);
    in_ = nullptr;
    throw RecordingError(fmt::format("{}: the recording is larger than {} GiB", file.string(),
                                     Limits::kMaxFileBytes >> 30));
  }
  std::string line;
  if (!read_line(line)) fail("the file is empty: no recording header");
  const std::string where = fmt::format("{}:{}: ", file_.string(), line_);
  // Checked on the raw text before the parse, so a line nested too deeply is refused before any
  // tree is built from it.
  if (std::string nesting = engine::check_json_nesting(line, Limits::kMaxNesting); !nesting.empty())
    throw RecordingError(where + nesting);
  // With exceptions turned off, a syntax error gives a discarded value, which the next check turns
  // into a RecordingError with file and line.
  Json h = Json::parse(line, nullptr, false);
  if (h.is_discarded() || !h.is_object() || h.value("format", "") != kFormatName)
    throw RecordingError(where + "not a pillion recording (no header line)");
  LineParser p{where, scene_count_};
  int64_t version = p.integer(p.member(h, "version"), "version", 0, INT32_MAX);
  // The version is settled before the other fields are read, so a recording of another format is
  // refused for that and not for some field it lacks.
  if (version != kFormatVersion)
    p.bad(fmt::format("recording format version {}; this game reads version {}", version,
                      kFormatVersion));
  header_.kind = p.text(p.member(h, "kind"), "kind", 64);
  if (header_.kind != "window" && header_.kind != "autopilot" && header_.kind != "scenario" &&
      header_.kind != "soak")
    p.bad("unknown kind '" + header_.kind + "' (kinds: window, autopilot, scenario, soak)");
  header_.description = p.text(p.member(h, "description"), "description", 64 * 1024);
  header_.headless = p.boolean(p.member(h, "headless"), "headless");
  header_.seed = static_cast<uint64_t>(p.integer(p.member(h, "seed"), "seed", 0, INT64_MAX));
  header_.frame_time = p.number(p.member(h, "frame_time"), "frame_time");
  if (!(header_.frame_time > 0 && header_.frame_time <= 1))
    p.bad("'frame_time' is outside 0...1 s");
  const Json& ads = p.object(p.member(h, "ads"), "ads", 4);
  header_.ads.primary = p.network(p.member(ads, "primary"), "ads.primary");
  header_.ads.video = p.network(p.member(ads, "video"), "ads.video");
  header_.store = p.store(p.member(h, "store"), "store");
}

Reader::~Reader() {
  if (in_) std::fclose(in_);
}

void Reader::fail(const std::string& reason) const {
  throw RecordingError(fmt::format("{}:{}: {}", file_.string(), line_, reason));
}

// Returns false only at a clean end, right after a newline or in an empty file. An empty line
// counts as a line and returns true. line_ goes up before fail(), so the message names the line
// being read; at a clean end it stays on the last whole line.
bool Reader::read_line(std::string& line) {
  line.clear();
  int c;
  while ((c = std::getc(in_)) != EOF) {
    if (c == '\n') {
      ++line_;
      return true;
    }
    // Checked before the byte is added: a line of exactly 16 MiB passes, and the buffer never
    // grows beyond that however long the line is.
    if (line.size() >= Limits::kMaxLineBytes) {
      ++line_;
      fail(fmt::format("a line longer than {} MiB", Limits::kMaxLineBytes >> 20));
    }
    line.push_back(static_cast<char>(c));
  }
  // A read error also ends the loop with EOF, so it is asked for first; otherwise a failing disk
  // would be reported as a truncated file.
  if (std::ferror(in_)) {
    ++line_;
    fail(std::string("reading failed: ") + std::strerror(errno));
  }
  if (!line.empty()) {
    ++line_;
    fail("the file is truncated: its last line stops part way");
  }
  return false;
}

// `frame` is assigned only when a whole line has been read and checked, so it keeps its old value
// at the end line or on a throw. Calls after the end keep returning false.
bool Reader::next(Frame& frame) {
  if (ended_) return false;
  std::string line;
  if (!read_line(line))
    fail(fmt::format("the file is truncated: it stops after frame {} without its end line",
                     frames_));
  const std::string where = fmt::format("{}:{}: ", file_.string(), line_);
  if (std::string nesting = engine::check_json_nesting(line, Limits::kMaxNesting); !nesting.empty())
    throw RecordingError(where + nesting);
  Json j = Json::parse(line, nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw RecordingError(where + "damaged: not a JSON object");
  LineParser p{where, scene_count_};
  if (auto end = j.find("end"); end != j.end()) {
    const Json& e = p.object(*end, "end", 16);
    ending_.frames = static_cast<uint64_t>(
        p.integer(p.member(e, "frames"), "frames", 0, static_cast<int64_t>(Limits::kMaxFrames)));
    // Finds whole lines that are lost or doubled, which parse well by themselves: with one frame
    // of 600 cut out, the end line says 600 and the file holds 599.
    if (ending_.frames != frames_)
      p.bad(fmt::format("the end line counts {} frames, the file holds {}", ending_.frames,
                        frames_));
    ending_.events = p.events(p.member(e, "events"), "events");
    for (const Json& f : p.array(p.member(e, "async_loads"), "async_loads", Limits::kMaxFrames))
      ending_.async_loads.push_back(static_cast<uint64_t>(
          p.integer(f, "async_loads", 0, static_cast<int64_t>(Limits::kMaxFrames))));
    ending_.store = p.store(p.member(e, "store"), "store");
    ending_.dump_digest = p.text(p.member(e, "dump_digest"), "dump_digest", 16);
    for (const Json& d : p.array(p.member(e, "dump"), "dump", Limits::kMaxDumpLines)) {
      if (!d.is_array() || d.size() != 2) p.bad("a dump digest is not a pair of texts");
      ending_.dump.push_back({p.text(d[0], "dump path", 64 * 1024), p.text(d[1], "dump", 16)});
    }
    std::string more;
    // Even an unfinished line after the end is refused, as read_line() throws for it. ended_ is
    // set only after this.
    if (read_line(more)) fail("more lines after the end line");
    ended_ = true;
    return false;
  }
  // Counts this frame first, so frame 100,000,000 is still accepted and the next one is not.
  if (++frames_ > Limits::kMaxFrames)
    p.bad(fmt::format("more than {} frames", Limits::kMaxFrames));
  // What a frame leaves out is as it was in the frame before.
  Frame f = last_;
  // The resets must cover what Writer::frame() writes only when present. A field missed here would
  // stay on from the copied frame: a tap in frame 5 would be tapped again in each frame after it.
  f.dt = header_.frame_time;
  f.events.clear();
  f.physics_sync = false;
  f.taps.clear();
  f.input.pressed = {};
  f.input.mouse_pressed = {};
  f.input.mouse_dx = f.input.mouse_dy = f.input.scroll = 0;
  // Entries come in the order of the JSON object, not that of the Writer, so no branch may depend
  // on another having run. An unknown name is an error, since skipping it would replay something
  // other than what was recorded.
  for (const auto& [name, v] : j.items()) {
    if (name == "dt") {
      f.dt = p.number(v, "dt");
      if (!(f.dt >= 0 && f.dt <= 3600)) p.bad("'dt' is outside 0...3600 s");
    } else if (name == "events") {
      f.events = p.events(v, "events");
    } else if (name == "sync") {
      f.physics_sync = p.boolean(v, "sync");
    } else if (name == "paused") {
      f.app_paused = p.boolean(v, "paused");
    } else if (name == "keys") {
      f.input.keys = p.keys(v, "keys");
    } else if (name == "pressed") {
      f.input.pressed = p.keys(v, "pressed");
    } else if (name == "axes") {
      f.input.axis_overrides = p.named<float>(v, "axes");
    } else if (name == "buttons") {
      f.input.buttons = p.named<bool>(v, "buttons");
    } else if (name == "pad_axes") {
      f.input.controller_axes = p.named<float>(v, "pad_axes");
    } else if (name == "pad_buttons") {
      f.input.controller_buttons = p.named<bool>(v, "pad_buttons");
    } else if (name == "mouse") {
      engine::Vec2 m = p.vec2(v, "mouse");
      f.input.mouse_position = {m.x, m.y, 0};
    } else if (name == "mouse_buttons") {
      f.input.mouse_buttons = p.three(v, "mouse_buttons");
    } else if (name == "mouse_pressed") {
      f.input.mouse_pressed = p.three(v, "mouse_pressed");
    } else if (name == "motion") {
      if (!v.is_array() || v.size() != 3) p.bad("'motion' is not a list of 3 numbers");
      f.input.mouse_dx = p.single(v[0], "motion");
      f.input.mouse_dy = p.single(v[1], "motion");
      f.input.scroll = p.single(v[2], "motion");
    } else if (name == "touches") {
      f.input.touches = p.touches(v);
    } else if (name == "taps") {
      for (const Json& t : p.array(v, "taps", Limits::kMaxPerFrame))
        f.taps.push_back(p.vec2(t, "tap"));
    } else if (name == "screen") {
      f.screen = p.vec2(v, "screen");
    } else {
      p.bad("unknown entry '" + engine::brief(Json(name)) + "'");
    }
  }
  // The copy has to come before the move, which may leave f's lists and maps empty and so spoil
  // the base for the next frame.
  last_ = f;
  frame = std::move(f);
  return true;
}

// Holds one frame at a time, so memory doesn't grow with the number of frames. The ending is
// filled only once next() has returned false, hence the empty loop before it is read.
std::pair<Header, Ending> check_file(const fs::path& file, int scene_count) {
  Reader reader(file, scene_count);
  Frame f;
  while (reader.next(f)) {
  }
  return {reader.header(), reader.ending()};
}

}  // namespace app::replay
