// Timed calls and routines against the game's timing rules: scaled time, a paused level at
// time scale 0.0001 holds timers almost still, time scale 0 holds them fully.
#include <gmock/gmock.h>

#include "engine/core/time.h"
#include "recorder.h"

using ::testing::ElementsAre;
using test::journal;

namespace {

class Timing : public test::RuntimeFixture {};

// Frames until a timed call of the given delay fires, at a given time scale.
TEST_F(Timing, TimedCallFiresAfterItsDelayInScaledTime) {
  struct Case {
    double delay;
    float scale;
    int frames;  // 1/60 s frames
    int expected_count;
  };
  const Case cases[] = {
      {0.0, 1.0f, 1, 1},       // delay 0 runs in the same frame's timed-call phase
      {0.5, 1.0f, 29, 0},      // 29 frames = 0.483 s
      {0.5, 1.0f, 30, 1},      // 30 frames = 0.5 s
      {0.5, 0.5f, 59, 0},      // half speed: twice as many frames
      {0.5, 0.5f, 60, 1},
      {0.5, 0.0001f, 600, 0},  // paused level: ten seconds hold a half-second timer
      {0.0, 0.0f, 60, 0},      // time scale 0: nothing fires, not even delay 0
  };
  for (const Case& c : cases) {
    engine::GameObject* g = make("g");
    rt.frame();  // started
    engine::Time::set_time_scale(c.scale);
    rec(g).invoke("Tick", c.delay);
    frames(c.frames);
    EXPECT_EQ(rec(g).count, c.expected_count)
        << "delay " << c.delay << " scale " << c.scale << " frames " << c.frames;
    engine::Time::set_time_scale(1);
    rt.destroy_immediate(g);
  }
}

TEST_F(Timing, RepeatingCallRunsAtOnceThenEveryPeriodUntilCancelled) {
  engine::GameObject* g = make("g");
  rec(g).invoke_repeating("Tick", 0, 1.0);
  rt.frame();
  EXPECT_EQ(rec(g).count, 1);  // first call at once
  frames(59);                  // t = 1.0 s
  EXPECT_EQ(rec(g).count, 2);
  frames(60 * 3);
  EXPECT_EQ(rec(g).count, 5);
  EXPECT_TRUE(rec(g).is_invoking("Tick"));
  rec(g).cancel_invoke("Tick");
  EXPECT_FALSE(rec(g).is_invoking("Tick"));
  frames(120);
  EXPECT_EQ(rec(g).count, 5);
}

TEST_F(Timing, DueCallsRunInDueOrderAndAnUnknownNameIsRefused) {
  engine::GameObject* g = make("g");
  rec(g).invoke("Tick", 0.2);
  rec(g).invoke("NoSuchHandler", 0.1);  // logged, never scheduled
  EXPECT_FALSE(rec(g).is_invoking("NoSuchHandler"));
  EXPECT_TRUE(rec(g).is_invoking("Tick"));
  frames(13);
  EXPECT_EQ(rec(g).count, 1);
}

TEST_F(Timing, TimedCallsStopWithTheirComponentsDestruction) {
  engine::GameObject* g = make("g");
  rec(g).invoke("Tick", 0.1);
  rt.destroy(g);
  frames(30);
  EXPECT_TRUE(only("g.Tick").empty());
}

engine::Routine walk(std::vector<std::string>& log) {
  log.push_back("begin");
  co_await engine::next_frame();
  log.push_back("frame");
  co_await engine::wait_seconds(0.5);
  log.push_back("half-second");
  co_await engine::next_fixed_step();
  log.push_back("fixed");
}

TEST_F(Timing, RoutineRunsToItsFirstWaitAtOnceThenFollowsItsWaits) {
  std::vector<std::string> log;
  engine::GameObject* g = make("g");
  rt.frame();
  rec(g).start_routine(walk(log));
  EXPECT_THAT(log, ElementsAre("begin"));
  rt.frame();
  EXPECT_THAT(log, ElementsAre("begin", "frame"));
  frames(29);  // 0.483 s of the half second
  EXPECT_EQ(log.size(), 2u);
  rt.frame();
  EXPECT_EQ(log.back(), "half-second");
  frames(2);
  EXPECT_EQ(log.back(), "fixed");
  EXPECT_EQ(rt.routine_count(), 0u);
}

TEST_F(Timing, RoutineWaitsInScaledTimeAndStopsWithStopAllOrDeactivation) {
  std::vector<std::string> log;
  engine::GameObject* g = make("g");
  rt.frame();
  engine::Time::set_time_scale(0.0001f);
  rec(g).start_routine(walk(log));
  frames(600);
  EXPECT_EQ(log.size(), 2u);  // holds in wait_seconds while the game is paused
  engine::Time::set_time_scale(1);
  rec(g).stop_all_routines();
  frames(60);
  EXPECT_EQ(log.size(), 2u);

  log.clear();
  rec(g).start_routine(walk(log));
  g->set_active(false);
  g->set_active(true);
  frames(60);
  EXPECT_THAT(log, ElementsAre("begin"));
}

TEST(RoutineByHand, EachStepRunsToTheNextWait) {
  std::vector<std::string> log;
  engine::Routine r = walk(log);
  EXPECT_TRUE(log.empty());  // nothing runs until stepped
  EXPECT_TRUE(r.step());
  EXPECT_EQ(r.wait().kind, engine::WaitKind::NextFrame);
  EXPECT_TRUE(r.step());
  EXPECT_EQ(r.wait().kind, engine::WaitKind::Seconds);
  EXPECT_DOUBLE_EQ(r.wait().seconds, 0.5);
  EXPECT_TRUE(r.step());
  EXPECT_FALSE(r.step());
  EXPECT_TRUE(r.done());
  EXPECT_THAT(log, ElementsAre("begin", "frame", "half-second", "fixed"));
}

}  // namespace
