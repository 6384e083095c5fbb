// The --ads option's text.
#include "kits/ads_sdk/settings.h"

#include <gtest/gtest.h>

namespace {

using ads_sdk::AdSettingsError;
using ads_sdk::parse_ad_settings;

// Latency and duration carry no network prefix, so one value lands on both networks, while fill is
// set for each network by its own key.
TEST(AdSettingsTest, ReadsEveryKey) {
  auto s = parse_ad_settings("primary=fill,video=nofill,latency=0.25,duration=2");
  EXPECT_TRUE(s.primary.fill);
  EXPECT_FALSE(s.video.fill);
  EXPECT_DOUBLE_EQ(s.primary.latency, 0.25);
  EXPECT_DOUBLE_EQ(s.video.latency, 0.25);
  EXPECT_DOUBLE_EQ(s.primary.show_duration, 2);
  EXPECT_DOUBLE_EQ(s.video.show_duration, 2);
  // A text with a single key is enough: latency stays 0.5, the show duration stays 1 and the
  // primary network still fills.
  auto d = parse_ad_settings("video=nofill");
  EXPECT_TRUE(d.primary.fill);
  EXPECT_DOUBLE_EQ(d.primary.latency, 0.5);  // the rest keeps its default
  EXPECT_DOUBLE_EQ(d.video.show_duration, 1);
}

TEST(AdSettingsTest, RefusesBadTextNamingTheItem) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "empty ad settings"},
      // A key with no value, or an empty one, names the form the key takes.
      {"primary", "'primary': no value (expected primary=fill or primary=nofill)"},
      {"video=", "'video=': no value (expected video=fill or video=nofill)"},
      {"latency", "'latency': no value (expected latency=SECONDS)"},
      {"speed", "'speed': expected KEY=VALUE (keys: primary, video, latency, duration)"},
      // The last of two values would win silently.
      {"primary=fill,primary=nofill", "primary given twice"},
      {"latency=1,video=fill,latency=2", "latency given twice"},
      {"primary=maybe", "'primary=maybe': expected fill or nofill, got 'maybe'"},
      {"audio=fill", "'audio=fill': unknown key"},
      {"latency=-1", "'latency=-1': seconds out of range"},
      {"latency=1e9", "seconds out of range"},
      {"duration=soon", "'duration=soon': expected seconds, got 'soon'"},
      {"latency=nan", "expected seconds"},
      // The whole value is the number: nothing before it or after it.
      {"latency=1s", "'latency=1s': expected seconds, got '1s'"},
      {"duration= 2", "expected seconds, got ' 2'"},
      {"duration=0x10", "expected seconds, got '0x10'"},
      {"video=fill,", "'': expected KEY=VALUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse_ad_settings(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const AdSettingsError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
