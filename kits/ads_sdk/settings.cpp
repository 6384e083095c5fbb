/*
 * Turns the text of the ad option into settings for both simulated networks. The parser walks the
 * comma-separated items, checks each one's form and rejects repeats, then hands the value to a
 * small helper for its kind. Helpers throw with only the reason, and the parser adds the item it
 * came from. The first error ends the parse.
 */
#include "kits/ads_sdk/settings.h"

#include <charconv>
#include <cmath>
#include <locale>
#include <set>
#include <sstream>

namespace ads_sdk {

// The defaults quoted here repeat the initial values in NetworkSettings, so the two must be
// changed together.
const char* const kAdSettingsHelp =
    "simulated ad networks: comma-separated primary=fill|nofill, video=fill|nofill, "
    "latency=SECONDS (load time), duration=SECONDS (how long a full-screen ad shows); "
    "default primary=fill,video=fill,latency=0.5,duration=1";

namespace {

bool parse_fill(std::string_view value) {
  if (value == "fill") return true;
  if (value == "nofill") return false;
  throw AdSettingsError("expected fill or nofill, got '" + std::string(value) + "'");
}

double parse_seconds(std::string_view value) {
  // A stream in the classic locale rather than from_chars, which not every standard library
  // has for floating point yet; the whole text must be the number.
  double v = 0;
  std::istringstream in{std::string(value)};
  in.imbue(std::locale::classic());
  in >> std::noskipws >> v;
  // Since whitespace is not skipped, " 1" fails to read; "0.5s" reads 0.5 but leaves the s, so the
  // end-of-text test refuses it.
  if (value.empty() || in.fail() || in.peek() != std::char_traits<char>::eof() || !std::isfinite(v))
    throw AdSettingsError("expected seconds, got '" + std::string(value) + "'");
  if (v < 0 || v > 3600)
    throw AdSettingsError("seconds out of range (0...3600): " + std::string(value));
  return v;
}

// The form each key takes, for messages.
std::string_view expected_form(std::string_view key) {
  if (key == "primary") return "primary=fill or primary=nofill";
  if (key == "video") return "video=fill or video=nofill";
  if (key == "latency") return "latency=SECONDS";
  if (key == "duration") return "duration=SECONDS";
  // An empty form marks an unknown key; the parser relies on this to choose its message.
  return {};
}

}  // namespace

// The base is a copy, so a throw halfway leaves the caller's settings as they were. Fields without
// a key, such as init_delay, keep the base's value.
AdSettings parse_ad_settings(std::string_view text, AdSettings base) {
  if (text.empty()) throw AdSettingsError("empty ad settings");
  std::set<std::string, std::less<>> seen;
  size_t start = 0;
  // Equality is let in so that a trailing comma is an error: "primary=fill," has 13 characters,
  // the next start is 13, and the empty item found there is refused.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string_view item =
        text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
    size_t eq = item.find('=');
    // Without an equals sign eq is npos and the key is the whole item, so a bare "latency" still
    // finds its form for the message.
    std::string_view key = item.substr(0, eq);
    std::string_view form = expected_form(key);
    if (eq == std::string_view::npos || eq + 1 == item.size()) {
      // A key with no value names the form it takes.
      if (!form.empty())
        throw AdSettingsError("'" + std::string(item) + "': no value (expected " +
                              std::string(form) + ")");
      throw AdSettingsError("'" + std::string(item) +
                            "': expected KEY=VALUE (keys: primary, video, latency, duration)");
    }
    std::string_view value = item.substr(eq + 1);
    // The last of two values would win without a word: refused instead.
    if (!form.empty() && !seen.insert(std::string(key)).second)
      throw AdSettingsError(std::string(key) + " given twice");
    try {
      if (key == "primary")
        base.primary.fill = parse_fill(value);
      else if (key == "video")
        base.video.fill = parse_fill(value);
      else if (key == "latency")
        base.primary.latency = base.video.latency = parse_seconds(value);
      else if (key == "duration")
        base.primary.show_duration = base.video.show_duration = parse_seconds(value);
      else
        throw AdSettingsError("unknown key (keys: primary, video, latency, duration)");
    } catch (const AdSettingsError& e) {
      // Puts the item before the reason, as in 'video=maybe': expected fill or nofill, got
      // 'maybe'. The checks above throw outside this try because their messages already name the
      // item or key.
      throw AdSettingsError("'" + std::string(item) + "': " + e.what());
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return base;
}

}  // namespace ads_sdk
