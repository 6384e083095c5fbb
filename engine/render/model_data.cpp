/*
 * Reads glTF models and image files into plain CPU data, without touching the GPU. load_gltf()
 * parses the file and lets GltfFlattener walk the node tree, where each triangle primitive it
 * keeps becomes one part in world space with its own vertices, indices and material values.
 * AccessorReader turns the typed binary buffers into floats and indices after checking that they
 * fit. Images from models and from separate files share one conversion to RGBA with the bottom row
 * first. Failures are thrown as exceptions, with no partial model returned.
 */
#include "engine/render/model_data.h"

#include <stb_image.h>
#include <tiny_gltf.h>

#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>

namespace engine {
namespace {

// Expects packed 8-bit rows, top row first. One channel is spread to grey, and images with one or
// three channels get alpha 255.
ImageData rgba_rows_flipped(const unsigned char* pixels, int w, int h, int channels) {
  ImageData img;
  img.width = w;
  img.height = h;
  img.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    // Reads the source from its last row up: with h = 4, output row 0 comes from source row 3.
    const unsigned char* src = pixels + static_cast<size_t>(h - 1 - y) * w * channels;
    unsigned char* dst = img.rgba.data() + static_cast<size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = src + x * channels;
      dst[x * 4 + 0] = p[0];
      dst[x * 4 + 1] = channels > 1 ? p[1] : p[0];
      dst[x * 4 + 2] = channels > 2 ? p[2] : p[0];
      dst[x * 4 + 3] = channels == 4 ? p[3] : (channels == 2 ? p[1] : 255);
    }
  }
  return img;
}

// Reads accessor element i as up to 4 floats (normalised integers map to 0...1).
struct AccessorReader {
  // References and a raw pointer into the model's buffers, so the reader must not outlive the
  // model.
  const tinygltf::Model& model;
  const tinygltf::Accessor& acc;
  const unsigned char* data = nullptr;
  size_t stride = 0;
  int components = 0;

  // Checks the layout once, so the read functions can work on plain pointers. The at() calls throw
  // for bad indices, and a negative one becomes a huge size_t that fails the same way.
  AccessorReader(const tinygltf::Model& m, int index, const std::string& what)
      : model(m), acc(m.accessors.at(static_cast<size_t>(index))) {
    // Elements are read straight from one buffer view, which neither kind provides.
    if (acc.bufferView < 0 || acc.sparse.isSparse)
      throw std::runtime_error(what + ": sparse or empty accessors are not supported");
    const auto& view = m.bufferViews.at(static_cast<size_t>(acc.bufferView));
    const auto& buffer = m.buffers.at(static_cast<size_t>(view.buffer));
    int s = acc.ByteStride(view);
    if (s <= 0) throw std::runtime_error(what + ": bad accessor stride");
    stride = static_cast<size_t>(s);
    components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(acc.type));
    size_t start = view.byteOffset + acc.byteOffset;
    size_t elem = static_cast<size_t>(
        tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(acc.componentType)) * components);
    // The last element needs its own bytes but no full stride: three 12-byte positions with stride
    // 32 need 2 * 32 + 12 = 76 bytes, not 96.
    if (acc.count > 0 && start + stride * (acc.count - 1) + elem > buffer.data.size())
      throw std::runtime_error(what + ": accessor runs past the end of its buffer");
    data = buffer.data.data() + start;
  }

  float component(size_t i, int c) const {
    const unsigned char* p = data + stride * i;
    switch (acc.componentType) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        // Copied byte by byte because the address may not be aligned for a float.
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
        // A signed byte has one more negative step than positive ones: -128 / 127 is about -1.008,
        // so the result is clamped to -1.
        return acc.normalized ? std::max(static_cast<int8_t>(p[c]) / 127.0f, -1.0f)
                              : static_cast<int8_t>(p[c]);
      case TINYGLTF_COMPONENT_TYPE_SHORT: {
        int16_t v;
        std::memcpy(&v, p + 2 * c, 2);
        return acc.normalized ? std::max(v / 32767.0f, -1.0f) : v;
      }
    }
    return 0;
  }
  // Separate from component() because a float holds whole numbers exactly just up to 16777216, and
  // larger indices would be rounded.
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

// A full matrix takes precedence over separate translation, rotation and scale. glTF and glm both
// store matrices by column, so the 16 values are copied in order.
glm::mat4 node_matrix(const tinygltf::Node& n) {
  if (n.matrix.size() == 16) {
    glm::mat4 m;
    for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(n.matrix[i]);
    return m;
  }
  // Built as translation * rotation * scale, so a point is scaled first and moved last. glTF
  // stores a quaternion as x, y, z, w while this constructor takes w first.
  glm::mat4 m(1.0f);
  if (n.translation.size() == 3)
    m = glm::translate(m, glm::vec3(n.translation[0], n.translation[1], n.translation[2]));
  if (n.rotation.size() == 4)
    m *= glm::mat4_cast(
        glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                  static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
  if (n.scale.size() == 3) m = glm::scale(m, glm::vec3(n.scale[0], n.scale[1], n.scale[2]));
  return m;
}

// Serves for one run(), which moves the collected result out. It keeps a reference to the model,
// so the model has to live until then.
class GltfFlattener {
 public:
  GltfFlattener(const tinygltf::Model& model, std::string file)
      : m_(model), file_(std::move(file)) {
    // One empty slot per image, filled by image() on first use.
    images_.resize(m_.images.size());
  }

  ModelData run() {
    // A negative defaultScene means the file names none, and the first scene is taken.
    int scene = m_.defaultScene >= 0 ? m_.defaultScene : 0;
    if (!m_.scenes.empty()) {
      for (int n : m_.scenes.at(static_cast<size_t>(scene)).nodes) visit(n, glm::mat4(1.0f), 0);
    } else {
      for (size_t n = 0; n < m_.nodes.size(); ++n) visit(static_cast<int>(n), glm::mat4(1.0f), 0);
    }
    if (out_.parts.empty()) throw std::runtime_error(file_ + ": the model has no triangles");
    bool first = true;
    for (const ModelPart& p : out_.parts) {
      // The first part seeds the box, so that the origin is not included by accident.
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
  // Multiplies the matrices down the tree, parent on the left. A mesh used by two nodes is
  // converted twice, once per placement.
  void visit(int index, const glm::mat4& parent, int depth) {
    // Without this limit, a node that is its own descendant would recurse until the stack ran out.
    if (depth > 64) throw std::runtime_error(file_ + ": node hierarchy too deep (a cycle?)");
    const tinygltf::Node& node = m_.nodes.at(static_cast<size_t>(index));
    glm::mat4 world = parent * node_matrix(node);
    if (node.mesh >= 0) {
      for (const tinygltf::Primitive& prim :
           m_.meshes.at(static_cast<size_t>(node.mesh)).primitives)
        add_primitive(prim, world);
    }
    for (int child : node.children) visit(child, world, depth + 1);
  }

  void add_primitive(const tinygltf::Primitive& prim, const glm::mat4& world) {
    // A mode of -1 means unset and counts as triangles. Strips and fans are dropped as well.
    if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) return;  // lines, points
    auto pos_it = prim.attributes.find("POSITION");
    if (pos_it == prim.attributes.end()) return;
    AccessorReader pos(m_, pos_it->second, file_ + " POSITION");
    ModelPart part;
    MeshData& mesh = part.mesh;
    mesh.vertices.resize(pos.acc.count);
    // The inverse transpose keeps normals perpendicular under uneven scaling: with x scaled by 2,
    // the normal (1, 1, 0) becomes (0.5, 1, 0) before it is normalized.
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
        mesh.vertices[i].normal = normalize(Vec3{-n.x, n.y, n.z});
      }
      has_normals = true;
    }
    // glTF has v = 0 at the top of the image, while our rows start at the bottom, so v = 0.25
    // becomes 0.75.
    if (auto it = prim.attributes.find("TEXCOORD_0"); it != prim.attributes.end()) {
      AccessorReader uv(m_, it->second, file_ + " TEXCOORD_0");
      for (size_t i = 0; i < std::min(uv.acc.count, mesh.vertices.size()); ++i)
        mesh.vertices[i].uv = {uv.component(i, 0), 1.0f - uv.component(i, 1)};
    }
    if (prim.indices >= 0) {
      AccessorReader ix(m_, prim.indices, file_ + " indices");
      mesh.indices.resize(ix.acc.count);
      for (size_t i = 0; i < ix.acc.count; ++i) {
        mesh.indices[i] = ix.index(i);
        // Checked before the loops below use the indices to reach into the vertex array.
        if (mesh.indices[i] >= mesh.vertices.size())
          throw std::runtime_error(file_ + ": a triangle index is out of range");
      }
    } else {
      // Without an index list, the vertices form triangles in the order they are stored.
      mesh.indices.resize(mesh.vertices.size());
      for (size_t i = 0; i < mesh.indices.size(); ++i) mesh.indices[i] = static_cast<uint32_t>(i);
    }
    // Drops an incomplete last triangle, 8 indices becoming 6, because the loops below read three
    // at a time.
    mesh.indices.resize(mesh.indices.size() / 3 * 3);
    // Mirroring flips the winding; a mirroring node matrix flips it once more.
    bool flip = glm::determinant(glm::mat3(world)) > 0;
    // A plain node has determinant 1 and is flipped here; a node scaled by (-1, 1, 1) has -1, and
    // its two mirrorings cancel out.
    if (flip)
      for (size_t i = 0; i < mesh.indices.size(); i += 3)
        std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
    // Has to follow the winding fix, since the cross product takes its direction from the index
    // order. Its length grows with the triangle's area, so larger triangles weigh more at a shared
    // vertex.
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
    // Without a material the part keeps its defaults: white, no emission, no image.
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
      int tex = mat.pbrMetallicRoughness.baseColorTexture.index;
      if (tex >= 0 && static_cast<size_t>(tex) < m_.textures.size())
        part.image = image(m_.textures[static_cast<size_t>(tex)].source);
    }
    mesh.compute_bounds();
    out_.parts.push_back(std::move(part));
  }

  // Parts using the same image get the same pointer, which lets the renderer upload it once. Null
  // means untextured; that covers a bad index, missing pixels and images that are not 8 bits per
  // channel.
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
};

}  // namespace

// The extension test is exact: ".glb" is read as binary and anything else as JSON text. Checking
// for the file first gives a missing file its own message.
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
  return GltfFlattener(model, file.string()).run();
}

ImageData load_image_file(const std::filesystem::path& file) {
  int w = 0, h = 0, n = 0;
  // The final 0 asks for the channels the file has; the conversion below adds what is missing.
  unsigned char* pixels = stbi_load(file.string().c_str(), &w, &h, &n, 0);
  if (!pixels) {
    const char* why = stbi_failure_reason();
    throw std::runtime_error("image " + file.string() +
                             " cannot be read: " + (why ? why : "unknown reason"));
  }
  ImageData img = rgba_rows_flipped(pixels, w, h, n);
  // The pixels have been copied by now, and stb_image's buffer has to be returned to it.
  stbi_image_free(pixels);
  return img;
}

}  // namespace engine
