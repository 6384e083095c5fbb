#!/usr/bin/env python3
"""Writes the game's low-poly models to assets/models/ and the city's textures to
assets/textures/city/. Everything is built here from boxes, prisms, cylinders and balls
(tools/gltf_kit.py); nothing is downloaded.

Run from anywhere: python3 tools/gen_models.py [--assets DIR]. The output is deterministic.

Models and how the scenes use them:
- bike_N_paint / bike_N_parts (N = 0...3): the four player vehicles, three bikes and a car.
  The paint model is drawn with the vehicle's colour material; the parts model (tyres, seat,
  chrome, lamps) with a plain white material, so the colour never darkens the tyres or lamps.
  Wheel centres are at y = 0, front wheel toward +z, as the vehicles' wheel colliders are.
- rider_torso_P / rider_gear_P (P = upright, sport): a seated rider, origin at the seat. The
  torso's UVs map the jacket texture (its stripe crosses the chest), so the level's rider
  material shows the chosen rider; the gear (helmet, legs, gloves, boots) keeps its colours.
- passenger: a standing person, origin between the feet; passenger_seated: the same person
  riding pillion, origin on the seat; bystander_N (N = 0...5): people of the pavements, built
  as the passenger. The people are skinned (tools/characters.py): the standing ones have the
  clips "Idle" and "Walk", the seated ones and the riders "Seated"; put an Animator on the
  object above their renderers (`seated` for the seated ones) and it chooses the clip.
- car_sedan, car_hatch, car_taxi, car_van, car_pickup, school_bus: traffic, coloured in the
  model (draw them with a white material), origin on the ground between the axles.
- building_A ... building_E: city buildings of five sizes (BUILDINGS), origin at the middle of
  the footprint on the ground. Their faces tile textures/city/facade.png (a shop front on the
  ground floor, windows above); draw them with a material that has that texture and a wall
  colour.
- lamp_post, tree, route_arrow, route_coin, traffic_cone: street things and route markers.
- road_segment, road_junction, block_base: street and pavement pieces of the city grid
  (tools/city.py), tiling textures/city/road.png and textures/city/paving.png.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from building_kinds import BUILDINGS, FLOOR  # noqa: E402
import characters  # noqa: E402
from gltf_kit import Model, SkinnedModel, rotate_x  # noqa: E402
from scene_kit import assets_dir, write_png  # noqa: E402

# --- colours (r, g, b, a) ---
WHITE = (1, 1, 1, 1)
TYRE = (0.07, 0.07, 0.08, 1)
HUB = (0.55, 0.56, 0.6, 1)
CHROME = (0.78, 0.8, 0.84, 1)
DARK = (0.16, 0.16, 0.18, 1)
SEAT = (0.12, 0.1, 0.09, 1)
GLASS = (0.2, 0.28, 0.36, 1)
HEADLAMP = (1.0, 0.97, 0.85, 1)
TAIL = (0.9, 0.1, 0.08, 1)
SKIN = (0.92, 0.74, 0.6, 1)

LAMP_GLOW = (0.9, 0.85, 0.6)
TAIL_GLOW = (0.6, 0.04, 0.02)

# City grid sizes shared with tools/city.py.
ROAD_WIDTH = 12.0
BLOCK = 88.0  # a block's side, pavement included (the grid's spacing less one road)


# --- wheels, lamps ---------------------------------------------------------------------------

def wheel(m, z, radius, width=0.14, x=0.0, y=0.0):
    m.cylinder((x, y, z), radius, width, TYRE, axis="x", segments=12)
    m.cylinder((x, y, z), radius * 0.55, width + 0.02, HUB, axis="x", segments=8)


def headlamp(m, centre, radius=0.08):
    m.cylinder(centre, radius, 0.06, HEADLAMP, axis="z", segments=8, emission=LAMP_GLOW)


def taillamp(m, centre, size=(0.14, 0.06, 0.04)):
    m.box(centre, size, TAIL, emission=TAIL_GLOW)


# --- the player's vehicles -------------------------------------------------------------------

def scooter(length):
    """Vehicle 0: a step-through scooter with a leg shield and a rounded rear body."""
    paint, parts = Model(), Model()
    f, r = 0.42 * length, -0.42 * length
    # Leg shield leaning back from the front wheel, floorboard, rear cowl under the seat.
    paint.prism_x([(f - 0.05, 0.15), (f + 0.12, 0.2), (f - 0.05, 0.95), (f - 0.22, 0.9)],
                  -0.24, 0.24, WHITE)
    paint.box((0, 0.12, 0.05), (0.38, 0.1, 0.9), WHITE)
    paint.prism_x([(r + 0.05, 0.2), (-0.15, 0.12), (-0.05, 0.45), (r - 0.05, 0.5)],
                  -0.22, 0.22, WHITE)
    paint.box((0, 0.38, f), (0.16, 0.05, 0.5), WHITE, taper=(0.8, 0.8))  # mudguard
    wheel(parts, f, 0.3)
    wheel(parts, r, 0.3)
    parts.box((0, 0.55, -0.3), (0.34, 0.1, 0.7), SEAT)
    parts.cylinder((0, 0.65, f - 0.05), 0.035, 0.8, DARK, axis="z", segments=6)  # fork
    parts.cylinder((0, 1.05, f - 0.15), 0.025, 0.7, CHROME, axis="x", segments=6)  # bars
    headlamp(parts, (0, 0.85, f + 0.02), 0.09)
    taillamp(parts, (0, 0.5, r - 0.08))
    parts.box((0.12, 0.15, r + 0.25), (0.1, 0.2, 0.45), HUB)  # engine by the rear wheel
    return paint, parts


def street_bike(length):
    """Vehicle 1: an upright street bike with a round lamp, a teardrop tank and a bare
    engine."""
    paint, parts = Model(), Model()
    f, r = 0.42 * length, -0.42 * length
    paint.box((0, 0.62, 0.25), (0.34, 0.24, 0.55), WHITE, taper=(0.7, 0.8))  # tank
    paint.box((0, 0.5, -0.5), (0.26, 0.16, 0.5), WHITE, taper=(0.9, 0.8))  # tail
    paint.box((0, 0.36, f), (0.16, 0.05, 0.45), WHITE)  # front fender
    wheel(parts, f, 0.33, 0.13)
    wheel(parts, r, 0.33, 0.16)
    parts.box((0, 0.2, 0.0), (0.32, 0.34, 0.45), HUB)  # engine
    parts.box((0, 0.38, 0.0), (0.26, 0.1, 0.3), DARK)  # cylinder head
    parts.cylinder((0.16, 0.05, -0.45), 0.05, 0.8, CHROME, axis="z", segments=8)  # exhaust
    parts.box((0, 0.63, -0.2), (0.3, 0.08, 0.55), SEAT)
    parts.prism_x([(f - 0.02, 0.0), (f + 0.02, 0.0), (f - 0.14, 0.9), (f - 0.2, 0.9)],
                  -0.1, 0.1, CHROME)  # fork
    parts.cylinder((0, 0.98, f - 0.22), 0.025, 0.75, CHROME, axis="x", segments=6)  # bars
    headlamp(parts, (0, 0.82, f - 0.05), 0.11)
    taillamp(parts, (0, 0.52, -0.77))
    return paint, parts


def sport_bike(length):
    """Vehicle 2: a sport bike, faired, with a pointed nose, a screen and a raised tail."""
    paint, parts = Model(), Model()
    f, r = 0.42 * length, -0.42 * length
    # Nose fairing down to the belly pan, tank, high tail.
    paint.prism_x([(f - 0.15, 0.15), (f + 0.1, 0.55), (f - 0.05, 0.85), (f - 0.45, 0.8),
                   (f - 0.7, 0.2)], -0.24, 0.24, WHITE)
    paint.box((0, 0.72, 0.05), (0.34, 0.22, 0.5), WHITE, taper=(0.7, 0.8))
    paint.prism_x([(-0.25, 0.55), (-0.2, 0.75), (r - 0.05, 0.95), (r - 0.1, 0.82)],
                  -0.17, 0.17, WHITE)
    wheel(parts, f, 0.33, 0.13)
    wheel(parts, r, 0.33, 0.19)
    parts.box((0, 0.25, -0.1), (0.3, 0.3, 0.5), DARK)  # engine
    parts.prism_x([(f - 0.05, 0.8), (f + 0.05, 0.82), (f - 0.2, 1.05), (f - 0.25, 1.02)],
                  -0.16, 0.16, GLASS)  # screen
    parts.box((0, 0.78, -0.32), (0.26, 0.07, 0.4), SEAT)
    parts.cylinder((0.14, 0.45, r + 0.1), 0.06, 0.5, CHROME, axis="z", segments=8)  # exhaust
    parts.cylinder((0, 0.45, f - 0.05), 0.035, 0.9, DARK, axis="y", segments=6)  # fork
    headlamp(parts, (0.09, 0.58, f + 0.06), 0.06)
    headlamp(parts, (-0.09, 0.58, f + 0.06), 0.06)
    taillamp(parts, (0, 0.88, r - 0.1), (0.12, 0.05, 0.04))
    return paint, parts


def compact_car(length):
    """Vehicle 3: a small city car on four wheels, where the level's car puts its four wheel
    colliders (tools/gen_level_scene.py, car_vehicle)."""
    paint, parts = Model(), Model()
    half_w, front, back = 0.8, 1.7, -1.6
    paint.box((0, 0.28, 0.05), (2 * half_w, 0.55, front - back), WHITE)  # lower body
    paint.box((0, 0.85, -0.2), (2 * half_w - 0.1, 0.6, 2.0), WHITE, taper=(0.9, 0.8))  # cabin
    for x in (-half_w, half_w):
        for z in (1.05, -1.05):
            wheel(parts, z, 0.33, 0.2, x=x * 0.92)
    # Windows as dark panels standing just proud of the cabin's faces.
    parts.prism_x([(0.55, 0.62), (0.8, 0.62), (0.58, 1.1), (0.4, 1.1)], -0.7, 0.7, GLASS)
    parts.box((0, 0.88, -1.21), (1.3, 0.4, 0.04), GLASS)
    for x in (-0.752, 0.752):
        parts.box((x, 0.88, -0.25), (0.02, 0.38, 1.5), GLASS)
    parts.box((0, 0.05, front + 0.02), (1.65, 0.18, 0.1), DARK)  # bumpers
    parts.box((0, 0.05, back - 0.02), (1.65, 0.18, 0.1), DARK)
    headlamp(parts, (0.55, 0.38, front + 0.01), 0.1)
    headlamp(parts, (-0.55, 0.38, front + 0.01), 0.1)
    taillamp(parts, (0.6, 0.42, back - 0.01), (0.25, 0.1, 0.04))
    taillamp(parts, (-0.6, 0.42, back - 0.01), (0.25, 0.1, 0.04))
    parts.box((0, 1.2, -0.2), (0.9, 0.05, 0.2), (1.0, 0.8, 0.1, 1), emission=(0.4, 0.3, 0.0))
    return paint, parts


VEHICLE_MODELS = [(scooter, 2.0), (street_bike, 2.1), (sport_bike, 2.2), (compact_car, 2.3)]


# --- riders and the passenger ----------------------------------------------------------------

def quad_uv(m, corners, uvs, colour, outward):
    m.polygon(corners, colour, outward=outward, uvs=uvs)


def jacket_box(m, centre, size, v_bottom, v_top):
    """A box whose side faces map the jacket texture from v_bottom (its foot) to v_top."""
    cx, cy, cz = centre
    hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
    b = [(cx - hx, cy - hy, cz - hz), (cx + hx, cy - hy, cz - hz),
         (cx + hx, cy - hy, cz + hz), (cx - hx, cy - hy, cz + hz)]
    t = [(p[0], cy + hy, p[2]) for p in b]
    uv = [(0.0, v_bottom), (1.0, v_bottom), (1.0, v_top), (0.0, v_top)]
    for i in range(4):
        j = (i + 1) % 4
        quad_uv(m, [b[i], b[j], t[j], t[i]], uv, WHITE, centre)
    solid = [(0.1, 0.9)] * 4
    quad_uv(m, t, solid, WHITE, centre)
    quad_uv(m, b, solid, WHITE, centre)


def rider(pose):
    """A seated rider, origin on the seat. "upright" sits tall with the hands forward; "sport"
    leans over a low tank. Torso and gear share one skeleton (characters.rider_skeleton) and the
    clip "Seated"."""
    torso, gear = SkinnedModel(), SkinnedModel()
    lean = 12 if pose == "upright" else 38
    for m in (torso, gear):
        characters.rider_skeleton(m, lean)
        m.add_clip(characters.rider_clip())
    # Torso: built upright, then tilted forward about the hips.
    t = Model()
    jacket_box(t, (0, 0.3, 0), (0.42, 0.6, 0.26), 0.95, 0.2)
    reach = 0.55 if pose == "upright" else 0.5
    drop = -0.1 if pose == "upright" else -0.2
    for x in (-0.25, 0.25):
        # Arms from the shoulder forward and down to the bars.
        t.box((x, 0.5 + drop / 2, reach / 2), (0.12, 0.12, reach), WHITE)
    torso.bind("Spine")
    for key, tris in t.groups.items():
        for (a, b, c, n, ua, ub, uc) in tris:
            pts = [rotate_x(p, lean) for p in (a, b, c)]
            torso.polygon(pts, key[0], uvs=[ua, ub, uc])
    shoulder = rotate_x((0, 0.62, 0), lean)
    # Helmet with a dark visor toward the front, over a neck.
    head = (0, shoulder[1] + 0.2, shoulder[2] + 0.04)
    gear.bind("Head")
    gear.ball(head, 0.17, (0.95, 0.95, 0.97, 1), rings=5, segments=10, scale=(1, 1, 1.1))
    gear.box((0, head[1] - 0.01, head[2] + 0.14), (0.24, 0.09, 0.08), (0.08, 0.1, 0.14, 1))
    gear.cylinder((0, shoulder[1] + 0.04, shoulder[2]), 0.06, 0.1, SKIN, axis="y", segments=6)
    gear.bind("Spine")
    for x in (-0.25, 0.25):
        hand = rotate_x((x, 0.5 + drop, reach), lean)
        gear.box(hand, (0.12, 0.1, 0.12), DARK)  # gloves
    trousers = (0.18, 0.2, 0.28, 1)
    gear.bind("Hips")
    for x in (-0.13, 0.13):
        gear.box((x, 0.02, 0.22), (0.16, 0.16, 0.5), trousers)  # thighs forward
        gear.box((x, -0.22, 0.46), (0.14, 0.48, 0.14), trousers)  # shins down
        gear.box((x, -0.48, 0.52), (0.15, 0.1, 0.26), DARK)  # boots
    return torso, gear


def passenger():
    """A standing passenger with a head and a bag, facing +z, origin between the feet; clips
    "Idle" and "Walk" (characters.py)."""
    return characters.standing_person(characters.PASSENGER_LOOK)


def passenger_seated():
    """The passenger riding pillion, origin on the seat, facing +z: hands on the rider's
    waist, feet on the pegs; clip "Seated"."""
    return characters.seated_passenger()


def bystanders():
    """People of the pavements, built as the passenger is, in their own clothes, walking at a
    town pace."""
    return {f"bystander_{i}": characters.standing_person(look, characters.BYSTANDER_WALK_SPEED,
                                                         characters.BYSTANDER_WALK_CYCLE)
            for i, look in enumerate(characters.BYSTANDER_LOOKS)}


# --- traffic ---------------------------------------------------------------------------------

def car_body(colour, length=4.2, width=1.8, cabin=(2.2, 0.65), cabin_back=-0.3, height=0.7,
             wheel_radius=0.34, roof_sign=None, flat_bed=False, tall=False):
    m = Model()
    hw = width / 2
    base = wheel_radius * 0.6
    m.box((0, base + height / 2, 0), (width, height, length), colour)
    cab_len, cab_h = cabin
    if tall:
        m.box((0, base + height + cab_h / 2, cabin_back), (width - 0.05, cab_h, cab_len), colour)
    else:
        m.box((0, base + height + cab_h / 2, cabin_back), (width - 0.12, cab_h, cab_len), colour,
              taper=(0.9, 0.75))
    glass_y = base + height + cab_h * 0.5
    m.box((0, glass_y, cabin_back + cab_len * (0.5 if tall else 0.41)),
          (width - 0.3, cab_h * 0.62, 0.05), GLASS)
    m.box((0, glass_y, cabin_back - cab_len * (0.5 if tall else 0.41)),
          (width - 0.3, cab_h * 0.6, 0.05), GLASS)
    side_x = hw - (0.02 if tall else 0.1)
    for x in (-side_x, side_x):
        m.box((x, glass_y, cabin_back), (0.03, cab_h * 0.55, cab_len * 0.75), GLASS)
    axle = length / 2 - wheel_radius - 0.35
    for x in (-hw + 0.12, hw - 0.12):
        for z in (axle, -axle):
            m.cylinder((x, wheel_radius, z), wheel_radius, 0.22, TYRE, axis="x", segments=10)
    for x in (-hw + 0.3, hw - 0.3):
        m.cylinder((x, base + height * 0.65, length / 2 + 0.01), 0.09, 0.04, HEADLAMP, axis="z",
                   segments=8, emission=LAMP_GLOW)
        m.box((x, base + height * 0.7, -length / 2 - 0.01), (0.3, 0.12, 0.04), TAIL,
              emission=TAIL_GLOW)
    m.box((0, base + 0.08, length / 2 + 0.03), (width, 0.16, 0.08), DARK)
    m.box((0, base + 0.08, -length / 2 - 0.03), (width, 0.16, 0.08), DARK)
    if roof_sign:
        m.box((0, base + height + cab_h + 0.12, cabin_back), (0.6, 0.22, 0.25), roof_sign,
              emission=(0.4, 0.35, 0.1))
    if flat_bed:
        m.box((0, base + height + 0.2, -length / 2 + 0.9), (width, 0.4, 0.08), colour)
    return m


def traffic_models():
    return {
        "car_sedan": car_body((0.75, 0.12, 0.12, 1)),
        "car_hatch": car_body((0.15, 0.4, 0.75, 1), length=3.7, cabin=(2.0, 0.7),
                              cabin_back=-0.45),
        "car_taxi": car_body((0.98, 0.78, 0.1, 1), roof_sign=(1, 1, 1, 1)),
        "car_van": car_body((0.92, 0.92, 0.9, 1), length=4.8, cabin=(3.6, 0.95),
                            cabin_back=-0.5, tall=True),
        "car_pickup": car_body((0.2, 0.5, 0.3, 1), length=4.8, cabin=(1.6, 0.7),
                               cabin_back=0.6, flat_bed=True),
    }


def school_bus():
    m = Model()
    yellow = (0.98, 0.72, 0.05, 1)
    length, width = 9.0, 2.4
    m.box((0, 1.55, 0), (width, 2.3, length), yellow)
    m.box((0, 0.65, length / 2 + 0.45), (width, 0.9, 0.9), yellow, taper=(1, 0.6))  # nose
    m.box((0, 0.3, 0), (width + 0.02, 0.35, length), DARK)  # black rub rail
    m.box((0, 0.62, 0), (width + 0.03, 0.12, length), DARK)
    for x in (-width / 2 - 0.01, width / 2 + 0.01):
        for k in range(7):
            m.box((x, 1.95, -3.6 + k * 1.15), (0.03, 0.7, 0.9), GLASS)
    m.box((0, 1.95, length / 2 + 0.01), (width - 0.3, 0.8, 0.04), GLASS)
    m.box((0, 1.95, -length / 2 - 0.01), (width - 0.6, 0.7, 0.04), GLASS)
    for x in (-width / 2 + 0.15, width / 2 - 0.15):
        for z in (3.0, -2.8):
            m.cylinder((x, 0.5, z), 0.5, 0.3, TYRE, axis="x", segments=12)
        m.cylinder((x * 0.8, 0.75, length / 2 + 0.91), 0.12, 0.04, HEADLAMP, axis="z",
                   segments=8, emission=LAMP_GLOW)
        m.box((x, 1.0, -length / 2 - 0.02), (0.25, 0.25, 0.04), TAIL, emission=TAIL_GLOW)
    m.box((0, 2.85, length / 2 - 0.2), (1.0, 0.25, 0.1), TAIL, emission=TAIL_GLOW)  # stop lamps
    return m


# --- the city --------------------------------------------------------------------------------

ROOF = (0.55, 0.55, 0.56, 1)
# A point of the facade texture that is plain wall, for faces without windows.
PLAIN_UV = (0.04, 0.04)


def building(width, depth, floors):
    """A block of flats or offices on a shop floor, with a parapet and roof boxes. u counts
    4 m bays, v one storey of the facade texture (shop floor in its lower half)."""
    m = Model()
    hw, hd = width / 2, depth / 2
    corners = [(-hw, -hd), (hw, -hd), (hw, hd), (-hw, hd)]
    for i in range(4):
        (x0, z0), (x1, z1) = corners[i], corners[(i + 1) % 4]
        side = math.hypot(x1 - x0, z1 - z0)
        bays = max(1, round(side / 4.0))
        for f in range(floors):
            y0, y1 = f * FLOOR, (f + 1) * FLOOR
            v0, v1 = (1.0, 0.5) if f == 0 else (0.5, 0.0)
            m.polygon([(x0, y0, z0), (x1, y0, z1), (x1, y1, z1), (x0, y1, z0)], WHITE,
                      outward=(0, y0 + 0.5, 0), uvs=[(0, v0), (bays, v0), (bays, v1), (0, v1)])
    top = floors * FLOOR
    m.default_uv = PLAIN_UV
    m.polygon([(x, top, z) for x, z in corners], ROOF, outward=(0, top - 1, 0))
    # Parapet: four low walls round the roof, and a plant room and a water tank on it.
    for cx, cz, sx, sz in ((0, hd - 0.2, width, 0.4), (0, -hd + 0.2, width, 0.4),
                           (hw - 0.2, 0, 0.4, depth), (-hw + 0.2, 0, 0.4, depth)):
        m.box((cx, top + 0.4, cz), (sx, 0.8, sz), WHITE, skip=("bottom",))
    m.box((hw * 0.3, top + 0.8, -hd * 0.2), (3.0, 1.6, 2.5), ROOF, skip=("bottom",))
    m.cylinder((-hw * 0.4, top + 1.6, hd * 0.3), 1.1, 3.2, (0.45, 0.4, 0.38, 1), axis="y",
               segments=8)
    return m


def lamp_post():
    m = Model()
    pole = (0.25, 0.27, 0.3, 1)
    m.cylinder((0, 0.15, 0), 0.16, 0.3, pole, axis="y", segments=8)
    m.cylinder((0, 3.2, 0), 0.07, 6.4, pole, axis="y", segments=6, radius_end=0.05)
    m.box((0, 6.35, 0.6), (0.08, 0.08, 1.3), pole)
    m.box((0, 6.25, 1.2), (0.34, 0.14, 0.6), pole, taper=(0.8, 0.8))
    m.box((0, 6.15, 1.2), (0.28, 0.06, 0.5), HEADLAMP, emission=(1.0, 0.85, 0.5))
    return m


def tree():
    m = Model()
    m.cylinder((0, 1.2, 0), 0.18, 2.4, (0.4, 0.28, 0.18, 1), axis="y", segments=6)
    m.ball((0, 3.4, 0), 1.8, (0.24, 0.5, 0.22, 1), rings=4, segments=7, scale=(1, 1.15, 1))
    m.ball((0.6, 4.4, -0.3), 1.1, (0.3, 0.58, 0.25, 1), rings=3, segments=6)
    return m


def route_arrow():
    """An arrow lying flat and pointing along +z, 2.4 m long: the route's turn markers (the
    scene tilts it toward the rider)."""
    m = Model()
    yellow = (1.0, 0.85, 0.1, 1)
    glow = (0.55, 0.42, 0.02)
    m.extrude_y([(-1.0, 0.2), (1.0, 0.2), (0.0, 1.2)], -0.1, 0.1, yellow, glow)  # head
    m.extrude_y([(-0.4, -1.2), (0.4, -1.2), (0.4, 0.2), (-0.4, 0.2)], -0.1, 0.1, yellow, glow)
    return m


def route_coin():
    m = Model()
    m.cylinder((0, 0, 0), 0.5, 0.1, (1.0, 0.8, 0.15, 1), axis="z", segments=14,
               emission=(0.45, 0.32, 0.02))
    m.cylinder((0, 0, 0), 0.3, 0.12, (1.0, 0.9, 0.4, 1), axis="z", segments=10,
               emission=(0.5, 0.4, 0.1))
    return m


def traffic_cone():
    m = Model()
    orange = (1.0, 0.42, 0.05, 1)
    m.box((0, 0.03, 0), (0.45, 0.06, 0.45), DARK)
    m.cylinder((0, 0.4, 0), 0.18, 0.7, orange, axis="y", segments=8, radius_end=0.03)
    m.cylinder((0, 0.45, 0), 0.135, 0.12, (0.95, 0.95, 0.95, 1), axis="y", segments=8)
    return m


def road_segment():
    """One stretch of road between two junctions, along z, 12 m wide and BLOCK long; v
    repeats the road texture every 12 m."""
    m = Model()
    hw, hl = ROAD_WIDTH / 2, BLOCK / 2
    reps = BLOCK / 12.0
    m.polygon([(-hw, 0, -hl), (hw, 0, -hl), (hw, 0, hl), (-hw, 0, hl)], WHITE,
              outward=(0, -1, 0), uvs=[(0, 0), (1, 0), (1, reps), (0, reps)])
    return m


def road_junction():
    """A junction square: plain asphalt with a zebra crossing on each side."""
    m = Model()
    hw = ROAD_WIDTH / 2
    m.default_uv = (0.2, 0.9)  # a plain asphalt point of the road texture
    m.polygon([(-hw, 0, -hw), (hw, 0, -hw), (hw, 0, hw), (-hw, 0, hw)], WHITE,
              outward=(0, -1, 0))
    stripe = (0.92, 0.92, 0.9, 1)
    m.default_uv = (0.0, 0.9)  # the white edge line of the road texture
    for k in range(5):
        off = -4.0 + k * 2.0
        for along_x in (True, False):
            for edge in (-hw + 1.2, hw - 1.2):
                if along_x:
                    c, s = (off, 0.02, edge), (0.9, 0.02, 1.6)
                else:
                    c, s = (edge, 0.02, off), (1.6, 0.02, 0.9)
                m.box(c, s, stripe, skip=("bottom",))
    return m


def block_base():
    """A city block's pavement slab, 0.15 m high with a kerb: BLOCK square, paving tiled
    every 2 m."""
    m = Model()
    h = BLOCK / 2
    reps = BLOCK / 2.0
    m.polygon([(-h, 0.15, -h), (h, 0.15, -h), (h, 0.15, h), (-h, 0.15, h)], WHITE,
              outward=(0, -1, 0), uvs=[(0, 0), (reps, 0), (reps, reps), (0, reps)])
    kerb = [(0.5, 0.5)] * 4
    corners = [(-h, -h), (h, -h), (h, h), (-h, h)]
    for i in range(4):
        (x0, z0), (x1, z1) = corners[i], corners[(i + 1) % 4]
        m.polygon([(x0, 0, z0), (x1, 0, z1), (x1, 0.15, z1), (x0, 0.15, z0)],
                  (0.75, 0.75, 0.74, 1), outward=(0, 0.1, 0), uvs=kerb)
    return m


# --- textures --------------------------------------------------------------------------------

def facade_pixel(x, y):
    """64 x 128: the upper half one storey of windows, the lower half a shop front."""
    wall = (236, 232, 224)
    if y < 64:  # a window with a sill
        if 14 <= x < 50 and 10 <= y < 46:
            if x in (31, 32) or y in (27, 28):
                return (200, 200, 205)  # frame bars
            shade = 60 + (y - 10) * 2
            return (shade // 2 + 20, shade // 2 + 40, shade + 50)
        if 12 <= x < 52 and 46 <= y < 50:
            return (205, 205, 205)
        return wall
    y -= 64
    if y < 12:
        return (60, 64, 72)  # sign band
    if 18 <= y < 60 and 4 <= x < 60:
        if x in (31, 32):
            return (90, 90, 95)
        return (70 + y, 100 + y, 125 + y)  # shop glass
    return wall


def road_pixel(x, y):
    """64 x 128 for 12 m of road: asphalt, white edge lines, a dashed centre line."""
    noise = ((x * 73 + y * 151) % 17) - 8
    base = 58 + noise // 2
    if x < 2 or x >= 62:
        return (200, 200, 195)
    if 31 <= x <= 32 and y < 64:
        return (230, 226, 210)
    return (base, base, base + 4)


def paving_pixel(x, y):
    """32 x 32 for 2 m of pavement: four slabs with joints."""
    if x % 16 == 0 or y % 16 == 0:
        return (150, 148, 142)
    n = ((x * 37 + y * 91) % 11) - 5
    return (172 + n, 168 + n, 160 + n)


def write_textures(assets):
    tex = os.path.join(assets, "textures", "city")
    write_png(os.path.join(tex, "facade.png"), 64, 128, facade_pixel)
    write_png(os.path.join(tex, "road.png"), 64, 128, road_pixel)
    write_png(os.path.join(tex, "paving.png"), 32, 32, paving_pixel)


# --- output ----------------------------------------------------------------------------------

def all_models():
    models = {}
    for i, (make, length) in enumerate(VEHICLE_MODELS):
        paint, parts = make(length)
        models[f"bike_{i}_paint"] = paint
        models[f"bike_{i}_parts"] = parts
    for pose in ("upright", "sport"):
        torso, gear = rider(pose)
        models[f"rider_torso_{pose}"] = torso
        models[f"rider_gear_{pose}"] = gear
    models["passenger"] = passenger()
    models["passenger_seated"] = passenger_seated()
    models.update(bystanders())
    models.update(traffic_models())
    models["school_bus"] = school_bus()
    for kind, (w, d, floors) in BUILDINGS.items():
        models[f"building_{kind}"] = building(w, d, floors)
    models["lamp_post"] = lamp_post()
    models["tree"] = tree()
    models["route_arrow"] = route_arrow()
    models["route_coin"] = route_coin()
    models["traffic_cone"] = traffic_cone()
    models["road_segment"] = road_segment()
    models["road_junction"] = road_junction()
    models["block_base"] = block_base()
    return models


def main():
    assets = assets_dir(__doc__.split("\n")[0])
    out = os.path.join(assets, "models")
    for name, model in all_models().items():
        model.write(os.path.join(out, name + ".gltf"), name)
        print(f"{name}: {model.triangle_count()} triangles")
    write_textures(assets)


if __name__ == "__main__":
    main()
