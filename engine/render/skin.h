#pragma once
// Skeletons and their animation clips, and the pose of a skeleton at a moment: the joints'
// positions, rotations and scales sampled from clips, blended, and turned into the matrices
// the vertex shader skins with. No GL here, so poses are evaluated and tested headless.
//
// Everything is in glTF's own axes (right-handed) until joint_matrices(), which gives the
// matrices in the game's left-handed axes (x mirrored), as the loader gives the bind-pose
// vertices.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

namespace engine {

// The most joints one skin may have: the vertex shader takes them as one uniform array of
// matrices, and OpenGL ES 3.0 promises only 256 vertex uniform vectors (4 per matrix) for the
// array and everything else the shader reads.
constexpr int kMaxJoints = 48;
// The most clips, keys per channel and channels per clip a model file may hold.
constexpr size_t kMaxClips = 64;
constexpr size_t kMaxKeys = 1 << 16;
constexpr size_t kMaxChannels = 1024;

struct JointPose {
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
};

struct Joint {
  std::string name;
  int parent = -1;        // index of the parent joint; -1 for a root joint
  glm::mat4 base{1.0f};   // a root joint's parent's world matrix (the nodes above the skin)
  JointPose rest;         // the node's own transform in the file
  glm::mat4 inverse_bind{1.0f};
};

struct Skeleton {
  std::vector<Joint> joints;  // parents before children
};

enum class ChannelPath { Translation, Rotation, Scale };
enum class Interpolation { Step, Linear };

struct Channel {
  int joint = 0;
  ChannelPath path = ChannelPath::Translation;
  Interpolation interpolation = Interpolation::Linear;
  std::vector<float> times;   // seconds, rising
  std::vector<float> values;  // 3 floats a key (translation, scale) or 4 (rotation x, y, z, w)
};

struct Clip {
  std::string name;
  float duration = 0;  // the last key's time
  // Metres the character's object moves over the ground in one second of the clip (a walk's
  // stride length over its cycle time); 0 for a clip that stands still. A walk played at this
  // speed ratio keeps its feet where they touch the ground.
  float ground_speed = 0;
  bool loop = true;
  std::vector<Channel> channels;
};

// The skeleton at rest (every joint at its own transform from the file).
std::vector<JointPose> rest_pose(const Skeleton& skeleton);
// The clip's pose at `time` seconds over `pose` (joints the clip does not animate keep theirs).
// A looping clip wraps the time round its duration; another holds its first and last keys.
void sample_clip(const Clip& clip, float time, std::vector<JointPose>& pose);
// `into` moved toward `other` by weight w (0: into unchanged, 1: other).
void blend_poses(std::vector<JointPose>& into, const std::vector<JointPose>& other, float w);
// Joint world matrix times inverse bind matrix for every joint, in the game's axes.
void joint_matrices(const Skeleton& skeleton, const std::vector<JointPose>& pose,
                    std::vector<glm::mat4>& out);

// The clip named `name`, else null.
const Clip* find_clip(const std::vector<Clip>& clips, const std::string& name);

class Animator;
// The skeleton's pose under an animator (null: the rest pose): its current clip, crossfaded
// from the one before. A clip that moves over the ground plays by the distance walked (its
// time is that distance over the clip's ground speed), any other by its time. A state whose
// clip the model lacks plays the model's "Idle", else the rest pose.
void animator_pose(const Skeleton& skeleton, const std::vector<Clip>& clips,
                   const Animator* animator, std::vector<JointPose>& out,
                   std::vector<JointPose>& scratch);

}  // namespace engine
