/*
 * Turns glTF models and image files into plain CPU-side data, with no GL calls. load_gltf parses
 * the file with tinygltf and hands the model to a GltfFlattener, which walks the node tree, bakes
 * rigid meshes into model space, and gathers parts, skeleton, clips and bounds in one ModelData.
 * Numbers in the file's buffers are reached through AccessorReader, which checks an accessor's
 * extent before anything is read from it. Both glTF textures and standalone images go through
 * rgba_rows_flipped, so they share one layout. Unusable input is reported by throwing
 * std::runtime_error with the file's name in the message.
 */
#include "engine/render/model_data.h"

#include <stb_image.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>

namespace engine {
namespace {

// Widens the pixels to four bytes each and reverses the row order, so row 0 of the result is the
// bottom of the picture, as GL texture coordinates expect. The source rows must be tightly packed.
// add_primitive turns v into 1 - v to match; change the two together.
ImageData rgba_rows_flipped(const unsigned char* pixels, int w, int h, int channels) {
  ImageData img;
  img.width = w;
  img.height = h;
  // The cast comes first so the product is computed in size_t rather than int, which a very large
  // image could overflow.
  img.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    // With h = 4, output row 0 is read from source row 3 and output row 3 from source row 0.
    const unsigned char* src = pixels + static_cast<size_t>(h - 1 - y) * w * channels;
    unsigned char* dst = img.rgba.data() + static_cast<size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = src + x * channels;
      dst[x * 4 + 0] = p[0];
      dst[x * 4 + 1] = channels > 1 ? p[1] : p[0];
      dst[x * 4 + 2] = channels > 2 ? p[2] : p[0];
      // An image without alpha becomes opaque: a one-channel pixel of 90 comes out as 90, 90, 90,
      // 255.
      dst[x * 4 + 3] = channels == 4 ? p[3] : (channels == 2 ? p[1] : 255);
    }
  }
  return img;
}

// Reads accessor element i as up to 4 floats (normalised integers map to 0...1).
struct AccessorReader {
  const tinygltf::Model& model;
  const tinygltf::Accessor& acc;
  // Points into the model's own buffer, so a reader must not outlive the model it was built from.
  const unsigned char* data = nullptr;
  size_t stride = 0;
  int components = 0;

  // Finds the accessor's bytes by way of its view and buffer and rejects one that would run
  // outside. The at() calls throw std::out_of_range for a bad index, negative ones included since
  // the cast makes them huge; load_gltf turns that into a runtime_error. `what` only labels the
  // messages.
  AccessorReader(const tinygltf::Model& m, int index, const std::string& what)
      : model(m), acc(m.accessors.at(static_cast<size_t>(index))) {
    if (acc.bufferView < 0 || acc.sparse.isSparse)
      throw std::runtime_error(what + ": sparse or empty accessors are not supported");
    const auto& view = m.bufferViews.at(static_cast<size_t>(acc.bufferView));
    const auto& buffer = m.buffers.at(static_cast<size_t>(view.buffer));
    // ByteStride gives the element size when the view is tightly packed and a value below 1 when
    // the layout is invalid, so interleaved and packed data are read by the same arithmetic.
    int s = acc.ByteStride(view);
    if (s <= 0) throw std::runtime_error(what + ": bad accessor stride");
    stride = static_cast<size_t>(s);
    components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(acc.type));
    size_t start = view.byteOffset + acc.byteOffset;
    size_t elem = static_cast<size_t>(
        tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(acc.componentType)) * components);
    // The last element needs its own bytes but not a full stride after it. Ten 12-byte positions
    // interleaved at stride 32 need 32 * 9 + 12 = 300 bytes, not 320. The count test keeps count -
    // 1 from wrapping round at zero.
    if (acc.count > 0 && start + stride * (acc.count - 1) + elem > buffer.data.size())
      throw std::runtime_error(what + ": accessor runs past the end of its buffer");
    data = buffer.data.data() + start;
  }

  // Converts component c of element i according to the stored type. Neither i nor c is checked
  // here: callers keep i below acc.count and c below the element's component count.
  float component(size_t i, int c) const {
    const unsigned char* p = data + stride * i;
    switch (acc.componentType) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        // Copied with memcpy because the bytes may not be aligned for the type, and reading them
        // through a cast pointer would be undefined.
        std::memcpy(&f, p + 4 * c, 4);
        return f;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return acc.normalized ? p[c] / 255.0f : p[c];
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, p + 2 * c, 2);
        return acc.normalized ? v / 65535.0f : v;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t v;
        std::memcpy(&v, p + 4 * c, 4);
        return static_cast<float>(v);
      }
      case TINYGLTF_COMPONENT_TYPE_BYTE:
        // Signed bytes run from -128 to 127, so -128 / 127 would give about -1.008; the max holds
        // it at -1. The 16-bit case below does the same for -32768.
        return acc.normalized ? std::max(static_cast<int8_t>(p[c]) / 127.0f, -1.0f)
                              : static_cast<int8_t>(p[c]);
      case TINYGLTF_COMPONENT_TYPE_SHORT: {
        int16_t v;
        std::memcpy(&v, p + 2 * c, 2);
        return acc.normalized ? std::max(v / 32767.0f, -1.0f) : v;
      }
    }
    // Component types without a case above read as 0.
    return 0;
  }
  // Triangle indices are read as integers instead of through component(), because a float holds
  // whole numbers exactly only up to 16777216 and larger 32-bit indices would be rounded.
  uint32_t index(size_t i) const {
    const unsigned char* p = data + stride * i;
    switch (acc.componentType) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return p[0];
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
      }
      default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
      }
    }
  }
};

// The node's transform relative to its parent. A 16-number matrix takes precedence; otherwise
// translation, rotation and scale are combined so that a point is scaled first, then rotated, then
// moved. Properties the node lacks leave the identity in place.
glm::mat4 node_matrix(const tinygltf::Node& n) {
  if (n.matrix.size() == 16) {
    glm::mat4 m;
    // glTF and glm both store matrices column by column, so the numbers are copied straight across
    // without transposing.
    for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(n.matrix[i]);
    return m;
  }
  glm::mat4 m(1.0f);
  if (n.translation.size() == 3)
    m = glm::translate(m, glm::vec3(n.translation[0], n.translation[1], n.translation[2]));
  // glTF stores a quaternion as x, y, z, w while glm's constructor takes w first, hence element 3
  // in front.
  if (n.rotation.size() == 4)
    m *= glm::mat4_cast(
        glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                  static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
  if (n.scale.size() == 3) m = glm::scale(m, glm::vec3(n.scale[0], n.scale[1], n.scale[2]));
  return m;
}

// Builds one ModelData from a parsed model. It holds a reference to the model, which must outlive
// it, and run() moves the result out, so an instance serves for one run. For a skinned mesh,
// use_skin has to come before add_primitive, because read_skin_weights needs the joint_remap_ it
// fills.
class GltfFlattener {
 public:
  GltfFlattener(const tinygltf::Model& model, std::string file)
      : m_(model), file_(std::move(file)) {
    // One empty slot per image in the file, filled by image() when a part first asks for it.
    images_.resize(m_.images.size());
  }

  ModelData run() {
    int scene = m_.defaultScene >= 0 ? m_.defaultScene : 0;
    if (!m_.scenes.empty()) {
      for (int n : m_.scenes.at(static_cast<size_t>(scene)).nodes) visit(n, glm::mat4(1.0f), 0);
    } else {
      for (size_t n = 0; n < m_.nodes.size(); ++n) visit(static_cast<int>(n), glm::mat4(1.0f), 0);
    }
    // Past this check there is at least one part, so the bounds loop below is sure to set the
    // model's bounds from a real one.
    if (out_.parts.empty()) throw std::runtime_error(file_ + ": the model has no triangles");
    // Merging replaces the part list and recomputes the bounds of merged parts, so it has to
    // finish before the model's bounds are gathered.
    merge_skinned_parts();
    bool first = true;
    for (const ModelPart& p : out_.parts) {
      if (first) {
        out_.bounds_min = p.mesh.bounds_min, out_.bounds_max = p.mesh.bounds_max;
        first = false;
      }
      for (int a = 0; a < 3; ++a) {
        out_.bounds_min[a] = std::min(out_.bounds_min[a], p.mesh.bounds_min[a]);
        out_.bounds_max[a] = std::max(out_.bounds_max[a], p.mesh.bounds_max[a]);
      }
    }
    return std::move(out_);
  }

 private:
  // Walks the tree depth first, passing down the product of the matrices above. The depth limit
  // ends the recursion when children lead back to an ancestor, which would otherwise exhaust the
  // stack.
  void visit(int index, const glm::mat4& parent, int depth) {
    if (depth > 64) throw std::runtime_error(file_ + ": node hierarchy too deep (a cycle?)");
    const tinygltf::Node& node = m_.nodes.at(static_cast<size_t>(index));
    glm::mat4 world = parent * node_matrix(node);
    if (node.mesh >= 0) {
      // The mesh index is checked here because the loop below uses plain [] on the list.
      check_index(node.mesh, m_.meshes.size(), "mesh");
      // A skinned mesh is placed by its joints; the node's own transform does not apply.
      if (node.skin >= 0) use_skin(node.skin);
      for (const tinygltf::Primitive& prim :
           m_.meshes[static_cast<size_t>(node.mesh)].primitives)
        add_primitive(prim, node.skin >= 0 ? glm::mat4(1.0f) : world, node.skin >= 0);
    }
    for (int child : node.children) {
      check_index(child, m_.nodes.size(), "node");
      visit(child, world, depth + 1);
    }
  }

  // Joins untextured skinned parts with equal emission into one part, so that they need not be
  // drawn separately. What set them apart, the base colour, moves into the vertices. Rigid and
  // textured parts pass through unchanged.
  void merge_skinned_parts() {
    std::vector<ModelPart> kept;
    // Positions are stored instead of pointers because `kept` may reallocate as it grows.
    std::vector<size_t> merged;  // where in `kept` the merged part of each emission is
    auto byte = [](float c) {
      // Clamps before scaling so an out-of-range factor cannot wrap round in a byte: 1.7 gives
      // 255, and 0.5 gives 127.5, rounded to 128.
      return static_cast<uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255));
    };
    for (ModelPart& p : out_.parts) {
      if (p.skin.empty() || p.image) {
        kept.push_back(std::move(p));
        continue;
      }
      for (VertexSkin& vs : p.skin) {
        vs.color[0] = byte(p.base_color.r), vs.color[1] = byte(p.base_color.g);
        vs.color[2] = byte(p.base_color.b), vs.color[3] = byte(p.base_color.a);
      }
      // Emission stays a property of the whole part, so only parts whose red, green and blue match
      // exactly may share one; alpha is not compared.
      auto same = std::find_if(merged.begin(), merged.end(), [&](size_t k) {
        const Color& e = kept[k].emission;
        return e.r == p.emission.r && e.g == p.emission.g && e.b == p.emission.b;
      });
      if (same == merged.end()) {
        // The colour now sits in the vertices, so the part's own is reset to white; parts merged
        // in later have different colours and rely on theirs too.
        p.base_color = Color::white();
        merged.push_back(kept.size());
        kept.push_back(std::move(p));
        continue;
      }
      ModelPart& into = kept[*same];
      // Taken before the vertices are appended, since it is the offset for the incoming indices.
      // If the target holds 100 vertices, the new part's index 2 becomes 102.
      const auto base = static_cast<uint32_t>(into.mesh.vertices.size());
      into.mesh.vertices.insert(into.mesh.vertices.end(), p.mesh.vertices.begin(),
                                p.mesh.vertices.end());
      // Skin entries run parallel to the vertices, one each, so both arrays must grow by the same
      // amount in the same order.
      into.skin.insert(into.skin.end(), p.skin.begin(), p.skin.end());
      for (uint32_t i : p.mesh.indices) into.mesh.indices.push_back(base + i);
    }
    for (size_t k : merged) kept[k].mesh.compute_bounds();
    out_.parts = std::move(kept);
  }

  // For indices that are then used with plain []. It gives a message naming the kind of index,
  // where at() would give just a general one.
  void check_index(int index, size_t count, const char* what) const {
    if (index < 0 || static_cast<size_t>(index) >= count)
      throw std::runtime_error(file_ + ": " + what + " index is out of range");
  }

  // The skin of the model's skinned meshes: its joints in an order where every parent comes
  // before its children, and the clips that move them.
  void use_skin(int index) {
    check_index(index, m_.skins.size(), "skin");
    // Several nodes may use the same skin. The skeleton and clips are built at the first meeting,
    // and later ones return here without adding them again.
    if (skin_ >= 0) {
      if (skin_ != index)
        throw std::runtime_error(file_ + ": the model has more than one skin (one is drawn)");
      return;
    }
    skin_ = index;
    const tinygltf::Skin& skin = m_.skins[static_cast<size_t>(index)];
    if (skin.joints.empty()) throw std::runtime_error(file_ + ": a skin has no joints");
    if (skin.joints.size() > static_cast<size_t>(kMaxJoints))
      throw std::runtime_error(file_ + ": its skin has " + std::to_string(skin.joints.size()) +
                               " joints, more than the " + std::to_string(kMaxJoints) +
                               " a skinned mesh may have");
    // glTF nodes list their children but not their parent, so the links are inverted here; -1
    // marks a root.
    std::vector<int> parent_of(m_.nodes.size(), -1);
    for (size_t n = 0; n < m_.nodes.size(); ++n)
      for (int c : m_.nodes[n].children) {
        check_index(c, m_.nodes.size(), "node");
        parent_of[static_cast<size_t>(c)] = static_cast<int>(n);
      }
    // Maps a node to its place in the skin's joint list, or -1 for a plain node. It serves to spot
    // duplicate joints and to find the nearest joint above another.
    std::vector<int> joint_of_node(m_.nodes.size(), -1);
    for (size_t j = 0; j < skin.joints.size(); ++j) {
      check_index(skin.joints[j], m_.nodes.size(), "joint node");
      if (joint_of_node[static_cast<size_t>(skin.joints[j])] >= 0)
        throw std::runtime_error(file_ + ": a skin names a joint twice");
      joint_of_node[static_cast<size_t>(skin.joints[j])] = static_cast<int>(j);
    }
    // Identity stays in force when the skin supplies no matrices, which is what glTF prescribes.
    std::vector<glm::mat4> inverse_bind(skin.joints.size(), glm::mat4(1.0f));
    if (skin.inverseBindMatrices >= 0) {
      check_index(skin.inverseBindMatrices, m_.accessors.size(), "accessor");
      AccessorReader ib(m_, skin.inverseBindMatrices, file_ + " inverse bind matrices");
      if (ib.acc.type != TINYGLTF_TYPE_MAT4 ||
          ib.acc.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT ||
          ib.acc.count < skin.joints.size())
        throw std::runtime_error(file_ + ": a skin's inverse bind matrices are not one float "
                                         "4x4 matrix per joint");
      for (size_t j = 0; j < skin.joints.size(); ++j)
        for (int c = 0; c < 16; ++c)
          glm::value_ptr(inverse_bind[j])[c] = ib.component(j, c);
    }
    // Parents first: a joint is placed once its parent joint is (a cycle never gets placed).
    std::vector<int> placed(skin.joints.size(), -1);
    size_t done = 0;
    // A pass places any joint whose parent joint already has a place. A chain listed as
    // grandchild, child, root takes three passes, one joint in each, so as many passes as joints
    // suffice in the worst order; whatever is left after that hangs on a cycle.
    for (size_t pass = 0; pass <= skin.joints.size() && done < skin.joints.size(); ++pass) {
      for (size_t j = 0; j < skin.joints.size(); ++j) {
        if (placed[j] >= 0) continue;
        int node = skin.joints[j];
        // The nearest joint above this one, and the matrices of the plain nodes in between.
        glm::mat4 base(1.0f);
        int up = parent_of[static_cast<size_t>(node)];
        int depth = 0;
        // Climbs past plain nodes to the nearest joint. The step limit stops a cycle made of plain
        // nodes, which would loop here for good.
        while (up >= 0 && joint_of_node[static_cast<size_t>(up)] < 0) {
          if (++depth > 64) throw std::runtime_error(file_ + ": node hierarchy too deep");
          // Multiplying on the left keeps the outer node outermost: a joint under A, itself under
          // B, ends with base = B * A.
          base = node_matrix(m_.nodes[static_cast<size_t>(up)]) * base;
          up = parent_of[static_cast<size_t>(up)];
        }
        int parent_joint = up >= 0 ? joint_of_node[static_cast<size_t>(up)] : -1;
        if (parent_joint >= 0 && placed[static_cast<size_t>(parent_joint)] < 0) continue;
        // Plain nodes above a root joint are kept in its base. Between two joints they are
        // accepted only when their combined matrix is exactly the identity.
        if (parent_joint >= 0 && base != glm::mat4(1.0f))
          throw std::runtime_error(file_ + ": a skin has plain nodes between its joints");
        Joint joint;
        const tinygltf::Node& n = m_.nodes[static_cast<size_t>(node)];
        joint.name = n.name;
        // Uses the parent's place in the skeleton, not its number in the file. The parent was
        // pushed earlier, so joint.parent is lower than the joint's own index and a single forward
        // pass can compute all poses.
        joint.parent = parent_joint >= 0 ? placed[static_cast<size_t>(parent_joint)] : -1;
        joint.base = base;
        joint.rest = node_pose(n);
        joint.inverse_bind = inverse_bind[j];
        placed[j] = static_cast<int>(out_.skeleton.joints.size());
        out_.skeleton.joints.push_back(std::move(joint));
        ++done;
      }
    }
    if (done < skin.joints.size())
      throw std::runtime_error(file_ + ": a skin's joints form a cycle");
    // Vertices name joints by their number in the skin's list; read_skin_weights uses this table
    // to turn them into skeleton indices.
    joint_remap_ = placed;
    std::vector<int> joint_of_node_placed(m_.nodes.size(), -1);
    // Animation channels name nodes, so read_clips needs a second table from node to skeleton
    // index, with -1 for nodes that are not joints.
    for (size_t j = 0; j < skin.joints.size(); ++j)
      joint_of_node_placed[static_cast<size_t>(skin.joints[j])] = placed[j];
    read_clips(joint_of_node_placed);
  }

  // The joint's rest pose as separate translation, rotation and scale, the form in which animation
  // channels replace them one at a time. Values stay in the file's own axes; the mirroring of x in
  // add_primitive applies to vertices.
  static JointPose node_pose(const tinygltf::Node& n) {
    JointPose p;
    if (n.matrix.size() == 16) {
      // Split into translation, rotation and scale (the file's matrix has no shear).
      glm::mat4 m = node_matrix(n);
      p.translation = glm::vec3(m[3]);
      p.scale = {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])),
                 glm::length(glm::vec3(m[2]))};
      // Dividing the columns by their lengths leaves the pure rotation that quat_cast needs. The
      // small lower bound avoids dividing by zero when an axis is scaled to nothing.
      glm::mat3 r(glm::vec3(m[0]) / std::max(p.scale.x, 1e-8f),
                  glm::vec3(m[1]) / std::max(p.scale.y, 1e-8f),
                  glm::vec3(m[2]) / std::max(p.scale.z, 1e-8f));
      p.rotation = glm::quat_cast(r);
      return p;
    }
    if (n.translation.size() == 3)
      p.translation = glm::vec3(n.translation[0], n.translation[1], n.translation[2]);
    if (n.rotation.size() == 4)
      p.rotation = glm::normalize(
          glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                    static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
    if (n.scale.size() == 3) p.scale = glm::vec3(n.scale[0], n.scale[1], n.scale[2]);
    return p;
  }

  // The animations of the skin's joints; channels of other nodes (and morph weights) are left
  // out. A clip's "ground_speed" (metres a second) and "loop" come from its extras.
  void read_clips(const std::vector<int>& joint_of_node) {
    // Reads the animations against the finished skeleton. A clip is kept even if none of its
    // channels move a joint, so the clips match the file's animations in number and order.
    if (m_.animations.size() > kMaxClips)
      throw std::runtime_error(file_ + ": more than " + std::to_string(kMaxClips) +
                               " animations");
    for (const tinygltf::Animation& anim : m_.animations) {
      const std::string what = file_ + " animation '" + anim.name + "'";
      if (anim.channels.size() > kMaxChannels)
        throw std::runtime_error(what + ": too many channels");
      Clip clip;
      clip.name = anim.name;
      if (anim.extras.Has("ground_speed") && anim.extras.Get("ground_speed").IsNumber())
        clip.ground_speed = static_cast<float>(anim.extras.Get("ground_speed").GetNumberAsDouble());
      if (anim.extras.Has("loop") && anim.extras.Get("loop").IsBool())
        clip.loop = anim.extras.Get("loop").Get<bool>();
      // The comparisons alone would let NaN through, since they are all false for it, so isfinite
      // is tested as well.
      if (!std::isfinite(clip.ground_speed) || clip.ground_speed < 0 || clip.ground_speed > 100)
        throw std::runtime_error(what + ": its ground speed is out of range");
      for (const tinygltf::AnimationChannel& ch : anim.channels) {
        Channel out;
        if (ch.target_path == "translation")
          out.path = ChannelPath::Translation;
        else if (ch.target_path == "rotation")
          out.path = ChannelPath::Rotation;
        else if (ch.target_path == "scale")
          out.path = ChannelPath::Scale;
        else
          continue;
        if (ch.target_node < 0) continue;
        check_index(ch.target_node, m_.nodes.size(), "animation target node");
        out.joint = joint_of_node[static_cast<size_t>(ch.target_node)];
        // The channel moves a node outside the skeleton and is dropped before its sampler is
        // looked at, so bad data there does not reject the file.
        if (out.joint < 0) continue;
        check_index(ch.sampler, anim.samplers.size(), "animation sampler");
        const tinygltf::AnimationSampler& s = anim.samplers[static_cast<size_t>(ch.sampler)];
        check_index(s.input, m_.accessors.size(), "accessor");
        check_index(s.output, m_.accessors.size(), "accessor");
        AccessorReader in(m_, s.input, what + " key times");
        AccessorReader val(m_, s.output, what + " key values");
        const int width = out.path == ChannelPath::Rotation ? 4 : 3;
        // Cubic splines keep an in-tangent, the value and an out-tangent a key; the value is
        // taken and played linearly.
        const bool cubic = s.interpolation == "CUBICSPLINE";
        out.interpolation = s.interpolation == "STEP" ? Interpolation::Step : Interpolation::Linear;
        const size_t keys = in.acc.count;
        if (keys == 0 || keys > kMaxKeys || in.acc.type != TINYGLTF_TYPE_SCALAR ||
            in.acc.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
          throw std::runtime_error(what + ": its key times are not 1 to " +
                                   std::to_string(kMaxKeys) + " float numbers");
        // A cubic spline stores three values a key: 10 rotation keys need 30 four-component
        // values, against 10 for step or linear.
        if (val.components != width || val.acc.count != keys * (cubic ? 3 : 1))
          throw std::runtime_error(what + ": its key values do not match its key times");
        out.times.resize(keys);
        out.values.resize(keys * static_cast<size_t>(width));
        for (size_t k = 0; k < keys; ++k) {
          out.times[k] = in.component(k, 0);
          // Times must lie between 0 and 3600 and may not go backwards; two equal neighbours are
          // accepted. This order is what makes times.back() the channel's end below.
          if (!std::isfinite(out.times[k]) || out.times[k] < 0 || out.times[k] > 3600 ||
              (k > 0 && out.times[k] < out.times[k - 1]))
            throw std::runtime_error(what + ": its key times do not rise from 0");
          for (int c = 0; c < width; ++c) {
            // Picks the middle of the three cubic entries: key 2 has its in-tangent at 6, its
            // value at 7 and its out-tangent at 8.
            float v = val.component(cubic ? k * 3 + 1 : k, c);
            if (!std::isfinite(v)) throw std::runtime_error(what + ": a key value is not a number");
            out.values[k * static_cast<size_t>(width) + static_cast<size_t>(c)] = v;
          }
        }
        // A clip lasts as long as its longest channel.
        clip.duration = std::max(clip.duration, out.times.back());
        clip.channels.push_back(std::move(out));
      }
      out_.clips.push_back(std::move(clip));
    }
  }

  // Converts one primitive to a ModelPart in the engine's axes. `world` is baked into positions
  // and normals; skinned primitives come with the identity, as their joints place them. Primitives
  // that are not triangle lists, or have no positions, are skipped without an error.
  void add_primitive(const tinygltf::Primitive& prim, const glm::mat4& world, bool skinned) {
    if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) return;  // lines, points
    auto pos_it = prim.attributes.find("POSITION");
    if (pos_it == prim.attributes.end()) return;
    AccessorReader pos(m_, pos_it->second, file_ + " POSITION");
    ModelPart part;
    MeshData& mesh = part.mesh;
    mesh.vertices.resize(pos.acc.count);
    // The inverse transpose keeps normals perpendicular under uneven scaling. With scale (2, 1,
    // 1), a normal along (1, 1, 0) turns to (0.5, 1, 0), whereas the plain matrix would tilt it
    // the wrong way to (2, 1, 0).
    glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(world)));
    for (size_t i = 0; i < pos.acc.count; ++i) {
      glm::vec4 p =
          world * glm::vec4(pos.component(i, 0), pos.component(i, 1), pos.component(i, 2), 1);
      // glTF is right-handed with +z toward the viewer; mirroring x gives our left-handed axes
      // with the model's front still along +z.
      mesh.vertices[i].position = {-p.x, p.y, p.z};
    }
    bool has_normals = false;
    if (auto it = prim.attributes.find("NORMAL"); it != prim.attributes.end()) {
      AccessorReader nr(m_, it->second, file_ + " NORMAL");
      for (size_t i = 0; i < std::min(nr.acc.count, mesh.vertices.size()); ++i) {
        glm::vec3 n =
            normal_matrix * glm::vec3(nr.component(i, 0), nr.component(i, 1), nr.component(i, 2));
        // Mirrored in x like the positions, and normalised because the matrix may have changed its
        // length.
        mesh.vertices[i].normal = normalize(Vec3{-n.x, n.y, n.z});
      }
      has_normals = true;
    }
    if (auto it = prim.attributes.find("TEXCOORD_0"); it != prim.attributes.end()) {
      AccessorReader uv(m_, it->second, file_ + " TEXCOORD_0");
      // The smaller count is the limit, so surplus coordinates are ignored and vertices without
      // one keep their default.
      for (size_t i = 0; i < std::min(uv.acc.count, mesh.vertices.size()); ++i)
        mesh.vertices[i].uv = {uv.component(i, 0), 1.0f - uv.component(i, 1)};
    }
    if (skinned) read_skin_weights(prim, part);
    if (prim.indices >= 0) {
      AccessorReader ix(m_, prim.indices, file_ + " indices");
      mesh.indices.resize(ix.acc.count);
      for (size_t i = 0; i < ix.acc.count; ++i) {
        mesh.indices[i] = ix.index(i);
        // Checked here because the normal pass below, and later users of the mesh, index the
        // vertices directly.
        if (mesh.indices[i] >= mesh.vertices.size())
          throw std::runtime_error(file_ + ": a triangle index is out of range");
      }
    } else {
      // Without an index list, glTF takes the vertices in order, three to a triangle.
      mesh.indices.resize(mesh.vertices.size());
      for (size_t i = 0; i < mesh.indices.size(); ++i) mesh.indices[i] = static_cast<uint32_t>(i);
    }
    // Drops an incomplete last triangle, so 7 indices become 6. The loops below step by three and
    // would otherwise read past the end.
    mesh.indices.resize(mesh.indices.size() / 3 * 3);
    // Mirroring flips the winding; a mirroring node matrix flips it once more.
    bool flip = glm::determinant(glm::mat3(world)) > 0;
    // An unmirrored node has a positive determinant, so its triangles are swapped, 0 1 2 to 0 2 1,
    // to keep their front side. A node scaled by (-1, 1, 1) has determinant -1, and its order is
    // already right.
    if (flip)
      for (size_t i = 0; i < mesh.indices.size(); i += 3)
        std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
    // Builds smooth normals by summing those of the triangles around a vertex. The cross product's
    // length grows with the triangle's area, so large faces weigh more. It must follow the swap
    // above, or the normals would point inward.
    if (!has_normals) {
      for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        MeshVertex& a = mesh.vertices[mesh.indices[i]];
        MeshVertex& b = mesh.vertices[mesh.indices[i + 1]];
        MeshVertex& c = mesh.vertices[mesh.indices[i + 2]];
        Vec3 n = cross(b.position - a.position, c.position - a.position);
        a.normal += n, b.normal += n, c.normal += n;
      }
      for (MeshVertex& v : mesh.vertices) v.normal = normalize(v.normal);
    }
    if (prim.material >= 0) {
      const tinygltf::Material& mat = m_.materials.at(static_cast<size_t>(prim.material));
      const auto& f = mat.pbrMetallicRoughness.baseColorFactor;
      if (f.size() == 4)
        part.base_color = {static_cast<float>(f[0]), static_cast<float>(f[1]),
                           static_cast<float>(f[2]), static_cast<float>(f[3])};
      if (mat.emissiveFactor.size() == 3)
        part.emission = {static_cast<float>(mat.emissiveFactor[0]),
                         static_cast<float>(mat.emissiveFactor[1]),
                         static_cast<float>(mat.emissiveFactor[2]), 1};
      // The index is -1 when the material has no texture; the part then has no image and shows its
      // base colour, which also makes it eligible for merging if skinned.
      int tex = mat.pbrMetallicRoughness.baseColorTexture.index;
      if (tex >= 0 && static_cast<size_t>(tex) < m_.textures.size())
        part.image = image(m_.textures[static_cast<size_t>(tex)].source);
    }
    mesh.compute_bounds();
    out_.parts.push_back(std::move(part));
  }

  // Every vertex's four joints and weights (JOINTS_0, WEIGHTS_0), the joints renumbered to the
  // skeleton's order and the weights made to add up to 1.
  void read_skin_weights(const tinygltf::Primitive& prim, ModelPart& part) {
    auto j_it = prim.attributes.find("JOINTS_0");
    auto w_it = prim.attributes.find("WEIGHTS_0");
    if (j_it == prim.attributes.end() || w_it == prim.attributes.end())
      throw std::runtime_error(file_ + ": a skinned mesh has no JOINTS_0 or WEIGHTS_0");
    check_index(j_it->second, m_.accessors.size(), "accessor");
    check_index(w_it->second, m_.accessors.size(), "accessor");
    AccessorReader joints(m_, j_it->second, file_ + " JOINTS_0");
    AccessorReader weights(m_, w_it->second, file_ + " WEIGHTS_0");
    const size_t n = part.mesh.vertices.size();
    // Counts must equal the vertex count exactly, unlike normals and texture coordinates, because
    // part.skin has to stay parallel to the vertices.
    if (joints.components != 4 || weights.components != 4 || joints.acc.count != n ||
        weights.acc.count != n ||
        (joints.acc.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
         joints.acc.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT))
      throw std::runtime_error(file_ + ": a skinned mesh's joints or weights do not match its "
                                       "vertices");
    part.skin.resize(n);
    for (size_t i = 0; i < n; ++i) {
      VertexSkin& vs = part.skin[i];
      float sum = 0;
      for (int c = 0; c < 4; ++c) {
        float j = joints.component(i, c);
        float w = weights.component(i, c);
        // Negative or non-finite weights count as zero before the sum is taken, since a single NaN
        // would spoil all four weights.
        if (!std::isfinite(w) || w < 0) w = 0;
        // An unknown joint matters only if it has weight. Unused slots may hold any number and are
        // pointed at joint 0, so the table lookup below stays in range.
        if (j < 0 || static_cast<size_t>(j) >= joint_remap_.size()) {
          if (w > 0)
            throw std::runtime_error(file_ + ": a vertex names a joint the skin does not have");
          j = 0;
        }
        vs.joints[c] = static_cast<uint8_t>(joint_remap_[static_cast<size_t>(j)]);
        vs.weights[c] = w;
        sum += w;
      }
      // With practically no weight to share out, dividing would give NaN or huge values, so the
      // vertex returns to the VertexSkin defaults on the file's joint 0. No colour is lost, as
      // merge_skinned_parts writes those later.
      if (sum <= 1e-6f) {
        vs = VertexSkin{};
        vs.joints[0] = static_cast<uint8_t>(joint_remap_[0]);
      } else {
        // Weights 2, 1, 1, 0 add up to 4 and become 0.5, 0.25, 0.25, 0.
        for (float& w : vs.weights) w /= sum;
      }
    }
  }

  // Converts an image at its first use and then hands out the same pointer, so parts with a common
  // texture share one copy. A missing, undecoded or non-8-bit image gives null, and the part goes
  // untextured instead of failing the load.
  std::shared_ptr<ImageData> image(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_.images.size()) return nullptr;
    auto& slot = images_[static_cast<size_t>(index)];
    if (!slot) {
      const tinygltf::Image& img = m_.images[static_cast<size_t>(index)];
      if (img.image.empty() || img.bits != 8 || img.component < 1) return nullptr;
      slot = std::make_shared<ImageData>(
          rgba_rows_flipped(img.image.data(), img.width, img.height, img.component));
    }
    return slot;
  }

  const tinygltf::Model& m_;
  std::string file_;
  ModelData out_;
  std::vector<std::shared_ptr<ImageData>> images_;
  int skin_ = -1;                 // the file's skin in use, -1 before one is met
  std::vector<int> joint_remap_;  // the file's joint numbers to the skeleton's
};

}  // namespace

// Loads .glb as binary and any other extension as JSON text; the comparison is case-sensitive. The
// result owns its data, so the parsed model can go when the function returns.
ModelData load_gltf(const std::filesystem::path& file) {
  tinygltf::TinyGLTF loader;
  tinygltf::Model model;
  std::string err, warn;
  if (!std::filesystem::exists(file))
    throw std::runtime_error("model file not found: " + file.string());
  bool ok = file.extension() == ".glb"
                ? loader.LoadBinaryFromFile(&model, &err, &warn, file.string())
                : loader.LoadASCIIFromFile(&model, &err, &warn, file.string());
  if (!ok) throw std::runtime_error("model file " + file.string() + " cannot be read: " + err);
  try {
    // The flattener's own runtime_errors pass through the handler below untouched, because
    // std::out_of_range belongs to the separate logic_error family.
    return GltfFlattener(model, file.string()).run();
  } catch (const std::out_of_range&) {
    // An index the file gives (a buffer, a view, an accessor) names nothing.
    throw std::runtime_error(file.string() + ": an index in the file is out of range");
  }
}

// Decodes an image with stb_image into the same bottom-row-first RGBA that model textures get, or
// throws with the decoder's reason.
ImageData load_image_file(const std::filesystem::path& file) {
  int w = 0, h = 0, n = 0;
  // The final 0 asks for the file's own channel count, returned in n, and leaves the widening to
  // rgba_rows_flipped.
  unsigned char* pixels = stbi_load(file.string().c_str(), &w, &h, &n, 0);
  if (!pixels) {
    const char* why = stbi_failure_reason();
    throw std::runtime_error("image " + file.string() +
                             " cannot be read: " + (why ? why : "unknown reason"));
  }
  ImageData img = rgba_rows_flipped(pixels, w, h, n);
  // The converted image is a copy, so the decoder's buffer can be released here.
  stbi_image_free(pixels);
  return img;
}

}  // namespace engine
