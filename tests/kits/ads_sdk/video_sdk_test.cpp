// The simulated video SDK: initialisation, loads and shows by placement id, every listener call
// on the main thread, show results and show failures with their codes.
#include "kits/ads_sdk/video_sdk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_fixture.h"

namespace {

using namespace ads_sdk::video;
using ads_sdk::Network;

// Writes every call as a line; asserts it came on the main thread.
class Recorder : public InitializationListener, public LoadListener, public ShowListener {
 public:
  explicit Recorder(std::thread::id main) : main_(main) {}
  void on_initialization_complete() override { add("init ok"); }
  void on_initialization_failed(InitializationError e, const std::string& m) override {
    add(std::string("init failed ") + to_string(e) + " " + m);
  }
  void on_ad_loaded(const std::string& id) override { add("loaded " + id); }
  // The message text is dropped here and in on_show_failure, so the tests compare just the
  // placement and the error code; a failed initialisation keeps its message.
  void on_failed_to_load(const std::string& id, LoadError e, const std::string&) override {
    add("load failed " + id + " " + to_string(e));
  }
  void on_show_failure(const std::string& id, ShowError e, const std::string&) override {
    add("show failed " + id + " " + to_string(e));
  }
  void on_show_start(const std::string& id) override { add("start " + id); }
  void on_show_click(const std::string& id) override { add("click " + id); }
  void on_show_complete(const std::string& id, ShowCompletionState s) override {
    add("complete " + id + " " + to_string(s));
  }
  std::vector<std::string> calls;

 private:
  // A call on the wrong thread fails the test but is still recorded, so the list of calls stays
  // complete for the later comparison.
  void add(std::string s) {
    EXPECT_EQ(std::this_thread::get_id(), main_) << s;
    calls.push_back(std::move(s));
  }
  std::thread::id main_;
};

// One recorder serves as the listener for initialisation, loads and shows, so calls holds all of
// them in the order they arrived.
class VideoSdkTest : public adstest::SimFixture {
 protected:
  std::shared_ptr<Recorder> rec = std::make_shared<Recorder>(main_thread);
  // Clears the initialisation result after two frames, so a test that starts with this sees an
  // empty list.
  void init() {
    Advertisement::initialize("1234567", true, rec);
    frames(2);
    rec->calls.clear();
  }
  // Half a second is the default latency, 30 frames; the extra frame delivers the result on the
  // main thread. The outcome is left as the last entry in calls, whether the load succeeded or
  // failed.
  void load_now(const std::string& id) {
    Advertisement::load(id, rec);
    seconds(0.5);
    frames(1);
  }
};

TEST_F(VideoSdkTest, InitialisationNeedsAGameId) {
  Advertisement::initialize("", false, rec);
  frames(2);
  EXPECT_EQ(rec->calls,
            (std::vector<std::string>{"init failed INVALID_ARGUMENT Game id is empty"}));
  EXPECT_FALSE(Advertisement::is_initialized());
  // A load after a failed initialisation is still answered, with its own error code, rather than
  // left without a callback.
  load_now("Interstitial_Android");
  EXPECT_EQ(rec->calls.back(), "load failed Interstitial_Android INITIALIZE_FAILED");
}

TEST_F(VideoSdkTest, LoadsArriveOnTheMainThreadAfterTheLatency) {
  init();
  Advertisement::load("Interstitial_Android", rec);
  seconds(0.5);
  EXPECT_TRUE(rec->calls.empty());  // decided on the SDK thread, delivered next frame
  frames(1);
  EXPECT_EQ(rec->calls, (std::vector<std::string>{"loaded Interstitial_Android"}));
  // Fill can change while the simulation runs: the same network that just loaded an ad refuses the
  // next request.
  sim->set_fill(Network::Video, false);
  load_now("Rewarded_Android");
  EXPECT_EQ(rec->calls.back(), "load failed Rewarded_Android NO_FILL");
}

TEST_F(VideoSdkTest, ShowResults) {
  struct Case {
    const char* name;
    bool player_closes;
    // Empty leaves the result to how the show ends; a value is forced on the show that follows.
    std::optional<ShowCompletionState> forced;
    const char* completion;
  };
  const Case cases[] = {
      {"watched", false, std::nullopt, "complete Rewarded_Android COMPLETED"},
      {"closed early", true, std::nullopt, "complete Rewarded_Android SKIPPED"},
      {"unknown", false, ShowCompletionState::UNKNOWN, "complete Rewarded_Android UNKNOWN"},
  };
  // Initialised once for all rows, but each row loads again, because a show uses up the loaded ad.
  init();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load_now("Rewarded_Android");
    // Drops the "loaded" line so that the comparison after the next frame sees nothing but the
    // start.
    rec->calls.clear();
    if (c.forced) Advertisement::force_next_completion(*c.forced);
    Advertisement::show("Rewarded_Android", rec);
    frames(1);
    // The start is heard as the ad takes the screen, before the app goes to the background.
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"start Rewarded_Android"}));
    EXPECT_TRUE(rt->app_paused());
    // Closing comes after the start has been heard and before the default one-second duration is
    // over, which is what turns COMPLETED into SKIPPED.
    if (c.player_closes) sim->screen().close_by_player();
    // Covers the whole default duration for the rows nobody closes; the frame after it lets the
    // completion reach the listener and the app resume.
    seconds(1);
    frames(1);
    EXPECT_FALSE(rt->app_paused());
    EXPECT_EQ(rec->calls.back(), c.completion);
  }
}

TEST_F(VideoSdkTest, ShowFailures) {
  // No initialisation has been requested at this point, which gives NOT_INITIALIZED; after init()
  // the same call without a load gives NOT_READY.
  Advertisement::show("Interstitial_Android", rec);
  frames(2);
  EXPECT_EQ(rec->calls.back(), "show failed Interstitial_Android NOT_INITIALIZED");
  init();
  Advertisement::show("Interstitial_Android", rec);
  frames(2);
  EXPECT_EQ(rec->calls.back(), "show failed Interstitial_Android NOT_READY");
  // Both placements are loaded first, so the second show is refused for the ad already on screen
  // and not for being unready.
  load_now("Interstitial_Android");
  load_now("Rewarded_Android");
  Advertisement::show("Interstitial_Android", rec);
  Advertisement::show("Rewarded_Android", rec);
  // No frame has run since the two shows, so this discards the load results but none of the show
  // callbacks, which arrive during the frames below.
  rec->calls.clear();
  seconds(1.1);  // the failure is heard once the game runs again
  EXPECT_EQ(rec->calls, (std::vector<std::string>{"start Interstitial_Android",
                                                  "show failed Rewarded_Android ALREADY_SHOWING",
                                                  "complete Interstitial_Android COMPLETED"}));
  // A shown placement must load again before it shows again.
  Advertisement::show("Interstitial_Android", rec);
  frames(2);
  EXPECT_EQ(rec->calls.back(), "show failed Interstitial_Android NOT_READY");
}

TEST_F(VideoSdkTest, AListenerThatIsGoneHearsNothing) {
  init();
  Advertisement::load("Interstitial_Android", rec);
  std::weak_ptr<Recorder> weak = rec;
  // The test now holds no strong reference, so the weak pointer expires only if the SDK does not
  // keep the listener alive either.
  rec.reset();
  // Runs past the 0.5 second latency, so the load result falls due while its listener no longer
  // exists.
  seconds(1);
  EXPECT_TRUE(weak.expired());
}

}  // namespace
