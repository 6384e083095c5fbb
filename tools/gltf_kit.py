"""Low-poly meshes built from a few solids and written as glTF 2.0 files (one .gltf with its
buffer embedded), for tools/gen_models.py.

Coordinates are the game's: x right, y up, z forward, metres. The game's loader mirrors x to go
from glTF's right-handed axes to its own, so the writer mirrors x on the way out and a model
keeps its front along +z. Every face is flat shaded (its own vertices and normal), which is the
look we want and keeps the files simple. Triangles are grouped by colour: one glTF primitive,
and so one part drawn by the renderer, per colour.
"""

import base64
import json
import math
import os
import struct


def write_document(path, doc, blob):
    """Writes a glTF document with its one buffer, the blob, inline as base64."""
    doc["buffers"] = [{"byteLength": len(blob),
                       "uri": "data:application/octet-stream;base64,"
                              + base64.b64encode(bytes(blob)).decode("ascii")}]
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(doc, f, separators=(",", ":"))
        f.write("\n")

def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def _normalise(v):
    n = math.sqrt(_dot(v, v))
    return (v[0] / n, v[1] / n, v[2] / n) if n > 1e-12 else (0.0, 1.0, 0.0)


def rotate_x(p, degrees):
    a = math.radians(degrees)
    return (p[0], p[1] * math.cos(a) - p[2] * math.sin(a), p[1] * math.sin(a) + p[2] * math.cos(a))


def rotate_z(p, degrees):
    a = math.radians(degrees)
    return (p[0] * math.cos(a) - p[1] * math.sin(a), p[0] * math.sin(a) + p[1] * math.cos(a), p[2])


class Model:
    """Collects coloured, optionally textured, flat-shaded polygons."""

    def __init__(self):
        self.groups = {}  # (colour, emission) -> list of (a, b, c, normal, uv_a, uv_b, uv_c)
        self.order = []
        # The texture point of every face given no UVs of its own.
        self.default_uv = (0.0, 0.0)

    def polygon(self, points, colour, outward=None, uvs=None, emission=(0, 0, 0)):
        """A convex polygon, fanned into triangles. `outward` is a point the face looks away
        from (the solid's centre); without it the points' own winding (counter-clockwise seen
        from the front) decides."""
        key = (tuple(colour), tuple(emission))
        if key not in self.groups:
            self.groups[key] = []
            self.order.append(key)
        normal = _normalise(_cross(_sub(points[1], points[0]), _sub(points[2], points[0])))
        if outward is not None:
            centre = tuple(sum(p[i] for p in points) / len(points) for i in range(3))
            if _dot(normal, _sub(centre, outward)) < 0:
                points = list(reversed(points))
                uvs = list(reversed(uvs)) if uvs else None
                normal = (-normal[0], -normal[1], -normal[2])
        uvs = uvs or [self.default_uv] * len(points)
        for i in range(1, len(points) - 1):
            self.groups[key].append((points[0], points[i], points[i + 1], normal,
                                     uvs[0], uvs[i], uvs[i + 1]))

    def box(self, centre, size, colour, taper=(1.0, 1.0), emission=(0, 0, 0), skip=()):
        """A box; `taper` scales the top face in x and z (1 = a plain box). Faces named in
        `skip` ("top", "bottom", "front", "back", "left", "right") are left out."""
        cx, cy, cz = centre
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        tx, tz = hx * taper[0], hz * taper[1]
        bottom = [(cx - hx, cy - hy, cz - hz), (cx + hx, cy - hy, cz - hz),
                  (cx + hx, cy - hy, cz + hz), (cx - hx, cy - hy, cz + hz)]
        top = [(cx - tx, cy + hy, cz - tz), (cx + tx, cy + hy, cz - tz),
               (cx + tx, cy + hy, cz + tz), (cx - tx, cy + hy, cz + tz)]
        faces = {
            "bottom": bottom, "top": top,
            "back": [bottom[0], bottom[1], top[1], top[0]],
            "right": [bottom[1], bottom[2], top[2], top[1]],
            "front": [bottom[2], bottom[3], top[3], top[2]],
            "left": [bottom[3], bottom[0], top[0], top[3]],
        }
        for name, pts in faces.items():
            if name not in skip:
                self.polygon(pts, colour, outward=centre, emission=emission)

    def extrude_y(self, outline, y0, y1, colour, emission=(0, 0, 0)):
        """A solid made by lifting a convex (x, z) outline from y0 to y1."""
        centre = (sum(p[0] for p in outline) / len(outline), (y0 + y1) / 2,
                  sum(p[1] for p in outline) / len(outline))
        low = [(x, y0, z) for x, z in outline]
        high = [(x, y1, z) for x, z in outline]
        self.polygon(low, colour, outward=centre, emission=emission)
        self.polygon(high, colour, outward=centre, emission=emission)
        n = len(outline)
        for i in range(n):
            j = (i + 1) % n
            self.polygon([low[i], low[j], high[j], high[i]], colour, outward=centre,
                         emission=emission)

    def prism_x(self, profile, x0, x1, colour, emission=(0, 0, 0)):
        """A solid made by sweeping a convex (z, y) profile from x0 to x1."""
        centre = ((x0 + x1) / 2, sum(p[1] for p in profile) / len(profile),
                  sum(p[0] for p in profile) / len(profile))
        left = [(x0, y, z) for z, y in profile]
        right = [(x1, y, z) for z, y in profile]
        self.polygon(left, colour, outward=centre, emission=emission)
        self.polygon(right, colour, outward=centre, emission=emission)
        n = len(profile)
        for i in range(n):
            j = (i + 1) % n
            self.polygon([left[i], left[j], right[j], right[i]], colour, outward=centre,
                         emission=emission)

    def cylinder(self, centre, radius, length, colour, axis="x", segments=10,
                 emission=(0, 0, 0), radius_end=None):
        """A cylinder (or cone frustum with `radius_end`) along an axis through `centre`."""
        r1 = radius if radius_end is None else radius_end
        ring0, ring1 = [], []
        for k in range(segments):
            a = 2 * math.pi * k / segments
            u, v = math.cos(a), math.sin(a)
            for ring, r, d in ((ring0, radius, -length / 2), (ring1, r1, length / 2)):
                if axis == "x":
                    ring.append((centre[0] + d, centre[1] + u * r, centre[2] + v * r))
                elif axis == "y":
                    ring.append((centre[0] + u * r, centre[1] + d, centre[2] + v * r))
                else:
                    ring.append((centre[0] + u * r, centre[1] + v * r, centre[2] + d))
        self.polygon(ring0, colour, outward=centre, emission=emission)
        if r1 > 1e-6:
            self.polygon(ring1, colour, outward=centre, emission=emission)
        for k in range(segments):
            j = (k + 1) % segments
            if r1 > 1e-6:
                self.polygon([ring0[k], ring0[j], ring1[j], ring1[k]], colour, outward=centre,
                             emission=emission)
            else:
                self.polygon([ring0[k], ring0[j], ring1[k]], colour, outward=centre,
                             emission=emission)

    def ball(self, centre, radius, colour, rings=4, segments=8, scale=(1, 1, 1),
             emission=(0, 0, 0)):
        """A low-poly sphere (or ellipsoid with `scale`)."""
        def point(i, k):
            theta = math.pi * i / rings
            phi = 2 * math.pi * k / segments
            return (centre[0] + radius * scale[0] * math.sin(theta) * math.cos(phi),
                    centre[1] + radius * scale[1] * math.cos(theta),
                    centre[2] + radius * scale[2] * math.sin(theta) * math.sin(phi))
        for i in range(rings):
            for k in range(segments):
                a, b = point(i, k), point(i, k + 1)
                c, d = point(i + 1, k + 1), point(i + 1, k)
                if i == 0:
                    self.polygon([a, c, d], colour, outward=centre, emission=emission)
                elif i == rings - 1:
                    self.polygon([a, b, d], colour, outward=centre, emission=emission)
                else:
                    self.polygon([a, b, c, d], colour, outward=centre, emission=emission)

    def triangle_count(self):
        return sum(len(t) for t in self.groups.values())

    def write(self, path, name):
        """Writes the model as a .gltf file with its buffer embedded."""
        blob = bytearray()
        accessors, views, meshes_prims, materials = [], [], [], []

        def add_view(data, target):
            while len(blob) % 4:
                blob.append(0)
            views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(data),
                          "target": target})
            blob.extend(data)
            return len(views) - 1

        for key in self.order:
            colour, emission = key
            tris = self.groups[key]
            positions, normals, uvs = [], [], []
            for a, b, c, n, ua, ub, uc in tris:
                # Mirror x into glTF's axes; mirroring turns the winding round, so the
                # triangle is written b before a to stay counter-clockwise from its front.
                for p, uv in ((b, ub), (a, ua), (c, uc)):
                    positions.append((-p[0], p[1], p[2]))
                    normals.append((-n[0], n[1], n[2]))
                    uvs.append(uv)
            lo = [min(p[i] for p in positions) for i in range(3)]
            hi = [max(p[i] for p in positions) for i in range(3)]
            attributes = {}
            for attr, values, kind in (("POSITION", positions, "VEC3"),
                                       ("NORMAL", normals, "VEC3"),
                                       ("TEXCOORD_0", uvs, "VEC2")):
                width = 3 if kind == "VEC3" else 2
                data = b"".join(struct.pack("<%df" % width, *v) for v in values)
                view = add_view(data, 34962)
                acc = {"bufferView": view, "componentType": 5126, "count": len(values),
                       "type": kind}
                if attr == "POSITION":
                    acc["min"], acc["max"] = lo, hi
                accessors.append(acc)
                attributes[attr] = len(accessors) - 1
            mat = {"pbrMetallicRoughness": {"baseColorFactor": list(colour),
                                            "metallicFactor": 0.0, "roughnessFactor": 0.9}}
            if any(emission):
                mat["emissiveFactor"] = list(emission)
            materials.append(mat)
            meshes_prims.append({"attributes": attributes, "material": len(materials) - 1})

        doc = {
            "asset": {"version": "2.0", "generator": "Pillion tools/gen_models.py"},
            "scene": 0,
            "scenes": [{"nodes": [0]}],
            "nodes": [{"name": name, "mesh": 0}],
            "meshes": [{"name": name, "primitives": meshes_prims}],
            "materials": materials,
            "accessors": accessors,
            "bufferViews": views,
        }
        write_document(path, doc, blob)


# --- skinned models ----------------------------------------------------------------------------

def quat_x(degrees):
    """The rotation of rotate_x(p, degrees) as a quaternion (x, y, z, w), in the game's axes."""
    a = math.radians(degrees) / 2
    return (math.sin(a), 0.0, 0.0, math.cos(a))


def quat_y(degrees):
    """A turn about y by `degrees` (x toward -z for positive angles, as rotate_x's convention
    applied to y), in the game's axes."""
    a = math.radians(degrees) / 2
    return (0.0, math.sin(a), 0.0, math.cos(a))


class Clip:
    """An animation of a skeleton's joints: keys of rotation (quaternions) and translation (the
    joint's offset from its parent), in the game's axes, by joint name. `ground_speed` is the
    metres a second the character's object moves while the clip plays (a walk's stride over
    its cycle); the game plays such a clip by the distance walked."""

    def __init__(self, name, ground_speed=0.0, loop=True):
        self.name = name
        self.ground_speed = ground_speed
        self.loop = loop
        self.rotations = {}     # joint -> [(time, quaternion)]
        self.translations = {}  # joint -> [(time, (x, y, z))]

    def rotate(self, joint, time, q):
        self.rotations.setdefault(joint, []).append((time, q))

    def move(self, joint, time, offset):
        self.translations.setdefault(joint, []).append((time, offset))


class SkinnedModel(Model):
    """A model whose polygons each ride one joint of a skeleton (a rigid limb; the low-poly look
    has no bends to smooth). Joints are given by name with their rest position in the model's
    axes and their parent; `bind(joint)` makes the polygons that follow ride that joint."""

    def __init__(self):
        super().__init__()
        self.joints = []  # (name, parent name or None, rest position in model axes)
        self.current = None
        self.tri_joints = {}  # group key -> the joint of each triangle
        self.clips = []

    def joint(self, name, position, parent=None):
        self.joints.append((name, parent, tuple(position)))
        if self.current is None:
            self.current = name
        return name

    def bind(self, joint):
        self.current = joint
        return self

    def polygon(self, points, colour, outward=None, uvs=None, emission=(0, 0, 0)):
        key = (tuple(colour), tuple(emission))
        before = len(self.groups.get(key, []))
        super().polygon(points, colour, outward=outward, uvs=uvs, emission=emission)
        added = len(self.groups[key]) - before
        self.tri_joints.setdefault(key, []).extend([self.current] * added)

    def add_clip(self, clip):
        self.clips.append(clip)
        return clip

    def write(self, path, name):
        index = {j[0]: i for i, j in enumerate(self.joints)}
        rest = {j[0]: j[2] for j in self.joints}
        parent = {j[0]: j[1] for j in self.joints}
        blob = bytearray()
        accessors, views, prims, materials = [], [], [], []

        def add_view(data, target=None):
            while len(blob) % 4:
                blob.append(0)
            view = {"buffer": 0, "byteOffset": len(blob), "byteLength": len(data)}
            if target:
                view["target"] = target
            views.append(view)
            blob.extend(data)
            return len(views) - 1

        def add_accessor(data, component, count, kind, target=None, **extra):
            acc = {"bufferView": add_view(data, target), "componentType": component,
                   "count": count, "type": kind}
            acc.update(extra)
            accessors.append(acc)
            return len(accessors) - 1

        def mirrored(p):
            return (-p[0], p[1], p[2])

        for key in self.order:
            colour, emission = key
            positions, normals, uvs, joints = [], [], [], []
            for (a, b, c, n, ua, ub, uc), joint in zip(self.groups[key], self.tri_joints[key]):
                for p, uv in ((b, ub), (a, ua), (c, uc)):
                    positions.append(mirrored(p))
                    normals.append(mirrored(n))
                    uvs.append(uv)
                    joints.append(index[joint])
            lo = [min(p[i] for p in positions) for i in range(3)]
            hi = [max(p[i] for p in positions) for i in range(3)]
            attributes = {
                "POSITION": add_accessor(b"".join(struct.pack("<3f", *v) for v in positions),
                                         5126, len(positions), "VEC3", 34962, min=lo, max=hi),
                "NORMAL": add_accessor(b"".join(struct.pack("<3f", *v) for v in normals),
                                       5126, len(normals), "VEC3", 34962),
                "TEXCOORD_0": add_accessor(b"".join(struct.pack("<2f", *v) for v in uvs),
                                           5126, len(uvs), "VEC2", 34962),
                "JOINTS_0": add_accessor(b"".join(struct.pack("<4B", j, 0, 0, 0) for j in joints),
                                         5121, len(joints), "VEC4", 34962),
                "WEIGHTS_0": add_accessor(struct.pack("<4f", 1, 0, 0, 0) * len(joints),
                                          5126, len(joints), "VEC4", 34962),
            }
            mat = {"pbrMetallicRoughness": {"baseColorFactor": list(colour),
                                            "metallicFactor": 0.0, "roughnessFactor": 0.9}}
            if any(emission):
                mat["emissiveFactor"] = list(emission)
            materials.append(mat)
            prims.append({"attributes": attributes, "material": len(materials) - 1})

        # Node 0 holds the mesh; the joints follow, each at its offset from its parent (the
        # joints have no rotation at rest, so an inverse bind matrix is a translation back).
        nodes = [{"name": name, "mesh": 0, "skin": 0}]
        for jname, jparent, pos in self.joints:
            base = rest[jparent] if jparent else (0.0, 0.0, 0.0)
            node = {"name": jname,
                    "translation": list(mirrored(tuple(pos[i] - base[i] for i in range(3))))}
            nodes.append(node)
        for jname, jparent, _ in self.joints:
            if jparent:
                nodes[1 + index[jparent]].setdefault("children", []).append(1 + index[jname])
        roots = [0] + [1 + index[j[0]] for j in self.joints if not j[1]]
        inverse_bind = b""
        for _, _, pos in self.joints:
            x, y, z = mirrored(pos)
            inverse_bind += struct.pack("<16f", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -x, -y, -z, 1)
        skin = {"joints": [1 + i for i in range(len(self.joints))],
                "inverseBindMatrices": add_accessor(inverse_bind, 5126, len(self.joints),
                                                    "MAT4")}

        animations = []
        for clip in self.clips:
            samplers, channels = [], []
            for target, table in (("rotation", clip.rotations),
                                  ("translation", clip.translations)):
                for joint, keys in table.items():
                    times = [k[0] for k in keys]
                    if target == "rotation":
                        # Mirroring x turns a rotation about y or z the other way round.
                        values = [(q[0], -q[1], -q[2], q[3]) for _, q in keys]
                        width, kind = 4, "VEC4"
                    else:
                        values = [mirrored(v) for _, v in keys]
                        width, kind = 3, "VEC3"
                    t_acc = add_accessor(struct.pack("<%df" % len(times), *times), 5126,
                                         len(times), "SCALAR", min=[min(times)], max=[max(times)])
                    v_acc = add_accessor(b"".join(struct.pack("<%df" % width, *v) for v in values),
                                         5126, len(values), kind)
                    samplers.append({"input": t_acc, "output": v_acc, "interpolation": "LINEAR"})
                    channels.append({"sampler": len(samplers) - 1,
                                     "target": {"node": 1 + index[joint], "path": target}})
            animations.append({"name": clip.name, "samplers": samplers, "channels": channels,
                               "extras": {"ground_speed": clip.ground_speed, "loop": clip.loop}})

        doc = {
            "asset": {"version": "2.0", "generator": "Pillion tools/gen_models.py"},
            "scene": 0,
            "scenes": [{"nodes": roots}],
            "nodes": nodes,
            "meshes": [{"name": name, "primitives": prims}],
            "skins": [skin],
            "animations": animations,
            "materials": materials,
            "accessors": accessors,
            "bufferViews": views,
        }
        write_document(path, doc, blob)
