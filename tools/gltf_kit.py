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
            "buffers": [{"byteLength": len(blob),
                         "uri": "data:application/octet-stream;base64,"
                                + base64.b64encode(bytes(blob)).decode("ascii")}],
        }
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            json.dump(doc, f, separators=(",", ":"))
            f.write("\n")
