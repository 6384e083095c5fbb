/*
 * Turns the text of the ads option into an AdSettings, item by item, on top of the settings passed
 * in. Each value goes through a strict parser that throws on anything it does not fully
 * understand, and the item loop adds the offending item to the message. The work is done on a
 * copy, so a throw leaves the caller's settings as they were.
 */
#include "kits/ads_sdk/settings.h"

#include <charconv>
#include <cmath>

namespace ads_sdk {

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
  double v = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  // The whole value must be used up, so "1.5s" fails at the "s". from_chars also reads "inf" and
  // "nan", which isfinite() turns away.
  if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(v))
    throw AdSettingsError("expected seconds, got '" + std::string(value) + "'");
  if (v < 0 || v > 3600)
    throw AdSettingsError("seconds out of range (0...3600): " + std::string(value));
  return v;
}

}  // namespace

AdSettings parse_ad_settings(std::string_view text, AdSettings base) {
  if (text.empty()) throw AdSettingsError("empty ad settings");
  size_t start = 0;
  // <= rather than <, so a trailing comma is an error: in "latency=1," start becomes 10, the
  // text's size, and the empty last item has no "=".
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string_view item =
        text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
    size_t eq = item.find('=');
    if (eq == std::string_view::npos)
      throw AdSettingsError("'" + std::string(item) + "': expected KEY=VALUE");
    std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
    try {
      // A key given twice is no error: the later value wins.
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
      throw AdSettingsError("'" + std::string(item) + "': " + e.what());
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return base;
}

}  // namespace ads_sdk
