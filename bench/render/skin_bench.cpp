// What a skinned person costs: the pose of one walking passenger (clip sampling, the crossfade
// and the joint matrices, no GL), and the renderer's CPU side of a 1280x720 frame of N walking
// passengers against the same frame with N rigid stand-ins (capsules, drawn instanced as every
// rigid mesh is; each skinned person is drawn on its own, with its joints).
//
// Runs without a display through SDL's offscreen driver.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/render/components.h"
#include "engine/render/model_data.h"
#include "engine/render/skin.h"
#include "engine/render/window.h"
#include "engine/scene/assets.h"

namespace {

using namespace engine;

const ModelData& passenger_model() {
  static ModelData m = load_gltf(std::filesystem::path(PILLION_ASSETS_DIR) /
                                 "models/passenger.gltf");
  return m;
}

void BM_PoseOfOneWalker(benchmark::State& state) {
  const ModelData& m = passenger_model();
  Animator a;
  a.set_bool("Grounded", true);
  std::vector<JointPose> pose, scratch;
  std::vector<glm::mat4> matrices;
  // Mid-crossfade from idle to the walk: both clips sampled and blended, the dearer case.
  for (int i = 0; i < 12; ++i) a.advance(1.0f / 60, 0.4f / 60);
  for (auto _ : state) {
    animator_pose(m.skeleton, m.clips, &a, pose, scratch);
    joint_matrices(m.skeleton, pose, matrices);
    benchmark::DoNotOptimize(matrices.data());
  }
  state.counters["joints"] = static_cast<double>(m.skeleton.joints.size());
  state.counters["blend"] = a.blend();
}
BENCHMARK(BM_PoseOfOneWalker);

struct Crowd {
  Runtime rt;
  OffscreenContext gl{rt};
  std::vector<GameObject*> people;
  std::vector<Animator*> animators;

  Crowd(int n, bool skinned) {
    Assets::global().set_root(PILLION_ASSETS_DIR);
    GameObject* cam = rt.create_object("Main Camera");
    cam->set_tag("MainCamera");
    cam->transform().set_position({0, 4, -12});
    cam->transform().look_at({0, 1, 4});
    cam->add_component<Camera>();
    GameObject* sun = rt.create_object("Sun");
    sun->transform().set_rotation(Quat::euler(50, -30, 0));
    auto* l = sun->add_component<Light>();
    l->type = LightType::Directional;
    l->shadows = true;
    for (int i = 0; i < n; ++i) {
      GameObject* p = rt.create_object("Passenger");
      p->transform().set_position(
          {static_cast<float>(i % 8) * 1.2f - 4.2f, 0, static_cast<float>(i / 8) * 1.5f});
      if (skinned) {
        auto* a = p->add_component<Animator>();
        a->set_bool("Grounded", true);
        animators.push_back(a);
      }
      GameObject* body = rt.create_object("Body", &p->transform());
      // The rigid stand-in: a capsule, of the same order of triangles (its triangles counter
      // says how many), instanced as every rigid mesh is.
      body->add_component<MeshRenderer>()->mesh = skinned ? "models/passenger.gltf" : "capsule";
      people.push_back(p);
    }
    gl.renderer().set_output_size(1280, 720);
    gl.renderer().render();
    gl.renderer().finish();
  }
  // Everyone walks on by a frame's step; their animators advance as the runtime would.
  void step() {
    for (size_t i = 0; i < people.size(); ++i) {
      Vec3 p = people[i]->transform().position();
      people[i]->transform().set_position({p.x, p.y, p.z + 0.4f / 60});
      if (i < animators.size()) animators[i]->advance(1.0f / 60, 0.4f / 60);
    }
  }
};

void crowd_frame(benchmark::State& state, bool skinned) {
  Crowd crowd(static_cast<int>(state.range(0)), skinned);
  Renderer& r = crowd.gl.renderer();
  double prepare = 0;
  for (auto _ : state) {
    state.PauseTiming();
    crowd.step();
    state.ResumeTiming();
    r.render();
    state.PauseTiming();
    r.finish();
    prepare += r.stats().prepare_ms;
    state.ResumeTiming();
  }
  state.counters["draw_calls"] = r.stats().draw_calls;
  state.counters["triangles"] = r.stats().triangles;
  state.counters["prepare_ms"] = prepare / static_cast<double>(state.iterations());
}

void BM_WalkersFrameCpu(benchmark::State& state) {
  crowd_frame(state, true);
}
BENCHMARK(BM_WalkersFrameCpu)->Arg(1)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RigidStandInsFrameCpu(benchmark::State& state) {
  crowd_frame(state, false);
}
BENCHMARK(BM_RigidStandInsFrameCpu)->Arg(1)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
