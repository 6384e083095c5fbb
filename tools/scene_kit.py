"""What the scene generators (gen_level_scene.py, gen_menu_scene.py) build scenes with: the
scene document and its objects and components, UI elements, meshes, the colours both scenes
use, the rider textures they share and a small PNG writer.

Every helper appends in call order, so object ids and component order, and with them the
generated JSON, depend only on the order of the calls.
"""

import argparse
import json
import os
import struct
import subprocess
import sys
import zlib

# --- colours (r, g, b, a) ---
PANEL = [0.07, 0.09, 0.14, 0.92]
BUTTON = [0.96, 0.62, 0.10, 1]
BUTTON_DARK = [0.22, 0.27, 0.36, 1]
WHITE = [1, 1, 1, 1]
BAR_BACK = [0.2, 0.2, 0.25, 1]

# Enum fields are written by value name; write_scene checks every name against the names the
# engine registers (`pillion types`).
HORIZONTAL_FILL = "Horizontal"  # Image.fill_method
RADIAL_FILL = "Radial360"
MIDDLE_CENTER = "MiddleCenter"  # Text.alignment
DIRECTIONAL = "Directional"  # Light.type
POINT = "Point"
SPOT = "Spot"

# The riders' jacket textures, one set for the garage and the level.
RIDER_TEXTURES = ["textures/riders/rider_0.png", "textures/riders/rider_1.png",
                  "textures/riders/rider_2.png"]
RIDER_COLOURS = [(40, 110, 220), (220, 60, 50), (40, 170, 80)]


class Scene:
    def __init__(self, name, float_vectors=True):
        self.name = name
        self.next_id = 1
        self.roots = []
        self.materials = {}
        # The level writes positions, rotations and scales as floats (0.0); the menu writes
        # them as given (0).
        self.float_vectors = float_vectors

    def _vector(self, v):
        return [float(x) for x in v] if self.float_vectors else list(v)

    def obj(self, name, parent=None, active=True, tag=None, position=None, rotation=None,
            scale=None):
        o = {"id": self.next_id, "name": name, "active": active}
        self.next_id += 1
        if tag:
            o["tag"] = tag
        if position is not None:
            o["position"] = self._vector(position)
        if rotation is not None:
            o["rotation"] = self._vector(rotation)
        if scale is not None:
            o["scale"] = self._vector(scale)
        o["components"] = []
        o["children"] = []
        (parent["children"] if parent else self.roots).append(o)
        return o

    def doc(self):
        return {"name": self.name, "materials": self.materials, "objects": self.roots}


def comp(o, type_name, enabled=True, **fields):
    c = {"type": type_name, "fields": fields}
    if not enabled:
        c["enabled"] = False
    o["components"].append(c)
    return c


def ref(o):
    return {"ref": o["id"]} if o else None


def cref(o, type_name):
    return {"ref": o["id"], "type": type_name}


def source(o, clip, loop=False, play_on_awake=False, volume=1.0, spatial=0.0):
    comp(o, "AudioSource", clip=clip, volume=volume, loop=loop, play_on_awake=play_on_awake,
         spatial_blend=spatial)


def directional_light(s, position):
    light = s.obj("Directional Light", position=position, rotation=(50, -30, 0))
    comp(light, "Light", type=DIRECTIONAL, color=[1, 0.97, 0.9, 1], intensity=1.1,
         range=100.0, spot_angle=30.0, shadows=True)
    return light


# --- UI helpers ---------------------------------------------------------------------------

def rect(o, x, y, w, h, anchor=(0.5, 0.5)):
    """An element of w x h reference pixels whose centre is (x, y) from the anchor point."""
    comp(o, "RectTransform", anchor_min=list(anchor), anchor_max=list(anchor),
         pivot=[0.5, 0.5], anchored_position=[x, y], size_delta=[w, h])


def stretch(o):
    comp(o, "RectTransform", anchor_min=[0, 0], anchor_max=[1, 1], pivot=[0.5, 0.5],
         anchored_position=[0, 0], size_delta=[0, 0])


def promo_titles(assets):
    """The names of the promoted titles, in catalogue order (assets/config/links.json)."""
    with open(os.path.join(assets, "config", "links.json")) as f:
        return [t["name"] for t in json.load(f)["promo_titles"]]


def menu_links(assets):
    """Which catalogue title (1-based) each of the menu's Link buttons opens."""
    with open(os.path.join(assets, "config", "menu_links.json")) as f:
        return json.load(f)


def image(o, colour, raycast=True, enabled=True, **extra):
    comp(o, "Image", enabled=enabled, color=colour, raycast_target=raycast, **extra)


def text(o, value, size=28, colour=WHITE):
    comp(o, "Text", color=colour, raycast_target=False, text=value, font_size=size,
         alignment=MIDDLE_CENTER)


def canvas(s, name, sort_order=0, parent=None):
    """A screen canvas laid out against 1280 x 720 reference pixels."""
    c = s.obj(name, parent)
    comp(c, "Canvas", reference_resolution=[1280, 720], sort_order=sort_order)
    stretch(c)
    return c


def filled_slider(s, name, parent, x, y, w, h, fill_colour, value, anchor=(0.5, 0.5)):
    """A bar the player cannot drag: a back, a "Fill" child and a Slider that sizes the fill."""
    bar = s.obj(name, parent)
    rect(bar, x, y, w, h, anchor)
    image(bar, BAR_BACK, raycast=False)
    fill = s.obj("Fill", bar)
    stretch(fill)
    image(fill, fill_colour, raycast=False)
    comp(bar, "Slider", min_value=0.0, max_value=1.0, value=value, interactable=False,
         fill_rect=cref(fill, "RectTransform"), on_value_changed=[])
    return bar


class Ui:
    """Panels, labels and buttons; every button calls a handler of one controller component
    by name."""

    def __init__(self, scene, target, target_type, button_w, button_h, button_size):
        self.scene = scene
        self.target = target  # the object whose target_type component the buttons call
        self.target_type = target_type
        self.button_w = button_w
        self.button_h = button_h
        self.button_size = button_size

    def panel(self, name, parent, active, colour=PANEL):
        p = self.scene.obj(name, parent, active)
        stretch(p)
        if colour:
            image(p, colour)
        return p

    def label(self, name, parent, value, x, y, w=400, h=50, size=28, anchor=(0.5, 0.5),
              colour=WHITE):
        o = self.scene.obj(name, parent)
        rect(o, x, y, w, h, anchor)
        text(o, value, size, colour)
        return o

    def button(self, name, parent, caption, x, y, method, arg=None, w=None, h=None,
               colour=BUTTON, anchor=(0.5, 0.5), size=None):
        b = self.scene.obj(name, parent)
        rect(b, x, y, self.button_w if w is None else w, self.button_h if h is None else h,
             anchor)
        image(b, colour)
        binding = {"target": cref(self.target, self.target_type), "method": method}
        if arg is not None:
            binding["arg"] = arg
        comp(b, "Button", interactable=True, on_click=[binding])
        if caption:
            cap = self.scene.obj("Text", b)
            stretch(cap)
            text(cap, caption, self.button_size if size is None else size)
        return b


# --- 3D helpers ---------------------------------------------------------------------------

def mesh(scene, name, parent, shape, material, position=(0, 0, 0), rotation=(0, 0, 0),
         scale=(1, 1, 1), shadows=True):
    o = scene.obj(name, parent, position=position, rotation=rotation, scale=scale)
    comp(o, "MeshRenderer", mesh=shape, cast_shadows=shadows, material=material)
    return o


# --- output -------------------------------------------------------------------------------

# The built game, which lists the registered types: --pillion, else $PILLION, else the release
# build of this tree.
_pillion = os.path.abspath(os.environ.get(
    "PILLION", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "release",
                            "app", "pillion")))
_types = None  # what it listed, read once


def assets_dir(description):
    """The assets folder named by --assets (by default the repo's own). --pillion names the
    built game the enum value names come from (by default build/release/app/pillion)."""
    global _pillion
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--assets", default=os.path.join(here, "..", "assets"))
    parser.add_argument("--pillion", default=_pillion)
    args = parser.parse_args()
    _pillion = os.path.abspath(args.pillion)
    return os.path.abspath(args.assets)


def registered_types():
    """What `pillion types` prints: every type's fields with their kinds and enum names, and
    the game's constants."""
    global _types
    if _types is None:
        try:
            out = subprocess.run([_pillion, "types"], check=True, capture_output=True, text=True)
        except (OSError, subprocess.CalledProcessError) as e:
            sys.exit(f"cannot list the registered types with {_pillion} ({e}); "
                     "build the game first (make build) or name it with --pillion")
        _types = json.loads(out.stdout)
    return _types


def level_time_limits():
    """The level time table the level controller plays by (seconds, level 1 first), as the game
    lists it: G_manager's constant time_limits. The one copy of it is in the game."""
    try:
        limits = registered_types()["G_manager"]["statics"]["time_limits"]["value"]
    except (KeyError, TypeError):
        sys.exit(f"{_pillion} lists no G_manager.time_limits; rebuild the game (make build)")
    if len(limits) != 10 or not all(isinstance(t, (int, float)) and t > 0 for t in limits):
        sys.exit(f"G_manager.time_limits from {_pillion} is not ten positive times: {limits}")
    return [float(t) for t in limits]


def check_enum_names(doc, types):
    """Stops at the first enum field whose value is not one of its registered names."""
    def walk(objects, path):
        for o in objects:
            here = f"{path}/{o['name']}"
            for c in o["components"]:
                fields = types.get(c["type"], {}).get("fields", {})
                for name, value in c["fields"].items():
                    names = fields.get(name, {}).get("values")
                    if names is None:
                        continue
                    for v in value if isinstance(value, list) else [value]:
                        if v not in names:
                            sys.exit(f"{here}: {c['type']}: field '{name}': unknown value "
                                     f"{v!r} (one of {', '.join(names)})")
            walk(o["children"], here)
    walk(doc["objects"], "")


def float32_text(x):
    """x as the game holds it (a 32-bit float), as the shortest number that reads back to the
    same float: the number the editor writes when it saves the value, so a scene saved by the
    editor and one written here agree, and a re-run with nothing changed changes nothing."""
    as_float32 = struct.unpack("f", struct.pack("f", x))[0]
    for digits in range(1, 10):
        shorter = float("%.*g" % (digits, as_float32))
        if struct.unpack("f", struct.pack("f", shorter))[0] == as_float32:
            return shorter
    return as_float32


def with_float32_numbers(value):
    if isinstance(value, float):
        return float32_text(value)
    if isinstance(value, list):
        return [with_float32_numbers(v) for v in value]
    if isinstance(value, dict):
        return {k: with_float32_numbers(v) for k, v in value.items()}
    return value


def write_scene(assets, file_name, doc):
    check_enum_names(doc, registered_types())
    path = os.path.join(assets, "scenes", file_name)
    with open(path, "w") as f:
        json.dump(with_float32_numbers(doc), f, indent=1)
        f.write("\n")
    return path


def write_png(path, width, height, pixel, alpha=False):
    """pixel(x, y) gives (r, g, b), or (r, g, b, a) with alpha."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    raw = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))
                   for y in range(height))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    colour_type = 6 if alpha else 2  # RGBA or RGB
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8,
                                                            colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_rider_textures(assets):
    """The jacket colours with a light stripe across the chest. Both generators write them;
    the output is the same bytes either way."""
    for path, colour in zip(RIDER_TEXTURES, RIDER_COLOURS):
        def pixel(x, y, colour=colour):
            if 26 <= y < 34:
                return (235, 235, 235)
            return colour
        write_png(os.path.join(assets, path), 64, 64, pixel)
