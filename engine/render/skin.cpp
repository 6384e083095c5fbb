/*
 * Turns animation clips into the matrices the skinned shaders read. animator_pose() starts from
 * the rest pose, samples the animator's clips over it and crossfades them; joint_matrices() then
 * chains the local poses down the skeleton. A pose is matched to its skeleton by joint index
 * alone, and the functions keep no state between calls.
 */
#include "engine/render/skin.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/components.h"

namespace engine {
namespace {

// Gives translation * rotation * scale: scaling the rotation's columns puts the scale on the
// right, so it acts first, along the joint's own axes.
glm::mat4 pose_matrix(const JointPose& p) {
  glm::mat4 m = glm::mat4_cast(p.rotation);
  m[0] *= p.scale.x;
  m[1] *= p.scale.y;
  m[2] *= p.scale.z;
  m[3] = glm::vec4(p.translation, 1.0f);
  return m;
}

// Shortest-path blend of two rotations, normalised (cheaper than slerp and as good for the
// small steps between keys and the crossfades between clips).
glm::quat nlerp(const glm::quat& a, glm::quat b, float t) {
  // q and -q are the same rotation, so b may be negated; this also keeps the sum below away from
  // zero length.
  if (glm::dot(a, b) < 0.0f) b = -b;
  glm::quat q(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
              a.z + (b.z - a.z) * t);
  return glm::normalize(q);
}

float clip_time(const Clip& clip, float time) {
  // fmod by a zero duration would give NaN.
  if (clip.duration <= 0.0f) return 0.0f;
  if (!clip.loop) return std::clamp(time, 0.0f, clip.duration);
  // fmod keeps the sign: with a duration of 2, a time of 5 gives 1, and -0.5 stays -0.5 until the
  // next line makes it 1.5.
  float t = std::fmod(time, clip.duration);
  return t < 0.0f ? t + clip.duration : t;
}

}  // namespace

std::vector<JointPose> rest_pose(const Skeleton& skeleton) {
  std::vector<JointPose> pose;
  pose.reserve(skeleton.joints.size());
  for (const Joint& j : skeleton.joints) pose.push_back(j.rest);
  return pose;
}

void sample_clip(const Clip& clip, float time, std::vector<JointPose>& pose) {
  const float t = clip_time(clip, time);
  for (const Channel& ch : clip.channels) {
    // Without keys, back() and front() below would be undefined.
    if (ch.joint < 0 || static_cast<size_t>(ch.joint) >= pose.size() || ch.times.empty())
      continue;
    const size_t width = ch.path == ChannelPath::Rotation ? 4 : 3;
    // The key at or before t, and how far toward the next one t is.
    size_t k = 0;
    float f = 0.0f;
    if (t >= ch.times.back()) {
      k = ch.times.size() - 1;
    } else if (t > ch.times.front()) {
      // upper_bound finds the first key after t. With keys at 0, 1, 2 and t = 1.5 that is index 2,
      // so k = 1 and f = 0.5. The tests above keep k + 1 in range.
      k = static_cast<size_t>(std::upper_bound(ch.times.begin(), ch.times.end(), t) -
                              ch.times.begin()) -
          1;
      float span = ch.times[k + 1] - ch.times[k];
      f = ch.interpolation == Interpolation::Step || span <= 0.0f ? 0.0f
                                                                    : (t - ch.times[k]) / span;
    }
    // On the last key both ends are that same key.
    const size_t next = std::min(k + 1, ch.times.size() - 1);
    // Relies on values holding width floats for each time.
    const float* a = ch.values.data() + k * width;
    const float* b = ch.values.data() + next * width;
    JointPose& p = pose[static_cast<size_t>(ch.joint)];
    if (ch.path == ChannelPath::Rotation) {
      // Keys store w last, but glm's constructor takes it first.
      p.rotation = nlerp(glm::quat(a[3], a[0], a[1], a[2]), glm::quat(b[3], b[0], b[1], b[2]), f);
    } else {
      glm::vec3 v = glm::mix(glm::vec3(a[0], a[1], a[2]), glm::vec3(b[0], b[1], b[2]), f);
      (ch.path == ChannelPath::Translation ? p.translation : p.scale) = v;
    }
  }
}

void blend_poses(std::vector<JointPose>& into, const std::vector<JointPose>& other, float w) {
  w = std::clamp(w, 0.0f, 1.0f);
  // Joints beyond the shorter pose keep what into holds.
  const size_t n = std::min(into.size(), other.size());
  for (size_t i = 0; i < n; ++i) {
    into[i].translation = glm::mix(into[i].translation, other[i].translation, w);
    into[i].scale = glm::mix(into[i].scale, other[i].scale, w);
    into[i].rotation = nlerp(into[i].rotation, other[i].rotation, w);
  }
}

void joint_matrices(const Skeleton& skeleton, const std::vector<JointPose>& pose,
                    std::vector<glm::mat4>& out) {
  const size_t n = skeleton.joints.size();
  out.resize(n);
  // World matrices first (parents come before their children), then each times its inverse
  // bind matrix; finally mirrored into the game's axes: M * J * M with M = diag(-1, 1, 1).
  for (size_t i = 0; i < n; ++i) {
    const Joint& j = skeleton.joints[i];
    const glm::mat4 local = pose_matrix(i < pose.size() ? pose[i] : j.rest);
    // Reads the parent's matrix written earlier in this loop, so the joint order matters.
    out[i] = (j.parent >= 0 ? out[static_cast<size_t>(j.parent)] : j.base) * local;
  }
  const glm::mat4 mirror = glm::scale(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 1.0f));
  // A pass of its own, as children need their parents' matrices without the inverse bind.
  for (size_t i = n; i-- > 0;) out[i] = out[i] * skeleton.joints[i].inverse_bind;
  // The right mirror takes a vertex back to glTF's axes, the left one returns the result.
  for (glm::mat4& m : out) m = mirror * m * mirror;
}

// Among equal names the first wins; the pointer lasts only as long as the vector's storage.
const Clip* find_clip(const std::vector<Clip>& clips, const std::string& name) {
  for (const Clip& c : clips)
    if (c.name == name) return &c;
  return nullptr;
}

void animator_pose(const Skeleton& skeleton, const std::vector<Clip>& clips,
                   const Animator* animator, std::vector<JointPose>& out,
                   std::vector<JointPose>& scratch) {
  out = rest_pose(skeleton);
  if (!animator || animator->current().state.empty()) return;
  auto sample = [&](const Animator::Layer& layer, std::vector<JointPose>& into) {
    const Clip* c = find_clip(clips, layer.state);
    if (!c) c = find_clip(clips, "Idle");
    if (!c) return;
    // With a ground speed of 1.5, a distance of 3 plays the clip at 2 seconds.
    sample_clip(*c, c->ground_speed > 0 ? layer.distance / c->ground_speed : layer.time, into);
  };
  const float w = animator->blend();
  if (w < 1.0f && !animator->previous().state.empty()) {
    sample(animator->previous(), out);
    // Sampled over rest, not over out, so joints this clip leaves alone fade back to rest.
    scratch = rest_pose(skeleton);
    sample(animator->current(), scratch);
    blend_poses(out, scratch, w);
  } else {
    sample(animator->current(), out);
  }
}

}  // namespace engine
