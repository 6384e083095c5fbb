"""The city of the level scene: a grid of streets with junctions, pavements and blocks of
buildings, a river with three bridges that opens into a harbour with a container yard, a tunnel
under a park hill, street lamps and trees. tools/gen_level_scene.py calls build_city(); the ten
level layouts are placed in it by tools/level_routes.py.

Everything here hangs under one root object, "City", which the generator owns and rewrites on
every run. The plan is deterministic: build_city(scene, seed) with the same seed gives the same
city, object for object.

The grid (metres; x east, z north, y up; the ground is at y = 0):
- streets along z at x = STREETS_X and along x at z = STREETS_Z, SPACING apart, ROAD wide;
- a block between four streets is BLOCK square, a 0.15 m paving slab with a PAVEMENT wide
  walk round it and buildings behind the walk;
- the river runs along x between z = RIVER[0] and RIVER[1] and widens into the harbour
  (HARBOUR) at the east edge; its water lies at WATER_LEVEL, below the quays;
- the N-S streets at BRIDGES_X cross the river on bridges; the one at x = TUNNEL_X runs
  through a tunnel between the streets z = 50 and z = 150;
- BOUNDS is the edge of the built city (x0, x1, z0, z1).

Road pieces, blocks and buildings are a few shared models (tools/gen_models.py) and materials,
so the renderer draws the whole city in a few dozen instanced draw calls.
"""

import random

from building_kinds import BUILDINGS, FLOOR
from scene_kit import DIRECTIONAL, POINT, comp, mesh

SEED = 2026

SPACING = 100.0
ROAD = 12.0
BLOCK = SPACING - ROAD
PAVEMENT = 5.0
KERB = 0.15
STREETS_X = [-200.0, -100.0, 0.0, 100.0, 200.0]
STREETS_Z = [-50.0, 50.0, 150.0, 250.0, 350.0]
BOUNDS = (-300.0, 300.0, -150.0, 450.0)
RIVER = (285.0, 315.0)
HARBOUR = (206.0, 300.0, 256.0, 344.0)
WATER_LEVEL = -1.2
BRIDGES_X = [-100.0, 0.0, 100.0]
TUNNEL_X = -200.0
TUNNEL_Z = (58.0, 142.0)
ROAD_Y = 0.012  # road surfaces lie just over the ground box they are drawn on

# Block centres by use; every other block of the grid holds buildings.
RIVER_ROW = 300.0
YARD_BLOCK = (250.0, 200.0)
PARK_BLOCKS = [(-250.0, 100.0), (-150.0, 100.0), (50.0, 200.0)]

# Rolling drag off the road (RollingSurface, m/s² per m/s): pavements top out near 50 km/h,
# lawns near 25 km/h; the road has none.
PAVEMENT_DRAG = 0.5
LAWN_DRAG = 1.0

HEDGE = 1.3  # height of the hedges that close the gaps between a block's buildings
SQUARE_KINDS = ["A", "C", "D", "F"]
DOWNTOWN = (0.0, 100.0)

FACADES = 8  # wall colours of the buildings, one material each

# A late afternoon: a warm sun low in the west-south-west and a hazy sky, whose colour is also
# the fog's (the camera's background is the renderer's horizon and fog colour).
SKY = [0.64, 0.75, 0.88, 1]
SUN_ROTATION = (38, 60, 0)
SUN_COLOUR = [1.0, 0.9, 0.76, 1]


def sun(s):
    light = s.obj("Directional Light", position=(0, 60, 0), rotation=SUN_ROTATION)
    comp(light, "Light", type=DIRECTIONAL, color=SUN_COLOUR, intensity=1.15, range=100.0,
         spot_angle=30.0, shadows=True)
    return light


def materials():
    """The city's materials, merged into the scene's."""
    m = {
        "city_ground": {"color": [0.58, 0.57, 0.54, 1]},
        "city_road": {"color": [1, 1, 1, 1], "texture": "textures/city/road.png"},
        "city_paving": {"color": [1, 1, 1, 1], "texture": "textures/city/paving.png"},
        # Models that carry their own colours are drawn through a plain white material.
        "city_plain": {"color": [1, 1, 1, 1]},
        "city_grass": {"color": [0.33, 0.52, 0.26, 1]},
        "city_hedge": {"color": [0.2, 0.4, 0.18, 1]},
        "city_hill": {"color": [0.36, 0.55, 0.28, 1]},
        "city_concrete": {"color": [0.66, 0.65, 0.62, 1]},
        "city_railing": {"color": [0.85, 0.86, 0.88, 1]},
        "city_tunnel": {"color": [0.5, 0.48, 0.46, 1]},
        "city_tunnel_light": {"color": [1, 0.95, 0.8, 1], "emission": [0.9, 0.8, 0.55, 1]},
        "city_water": {"color": [0.12, 0.32, 0.45, 1], "emission": [0.02, 0.06, 0.1, 1]},
        "city_crane": {"color": [0.95, 0.72, 0.1, 1]},
    }
    walls = [(0.93, 0.86, 0.74), (0.8, 0.55, 0.45), (0.72, 0.76, 0.82), (0.95, 0.93, 0.88),
             (0.62, 0.68, 0.6), (0.86, 0.72, 0.55), (0.7, 0.62, 0.72), (0.55, 0.6, 0.66)]
    for i, c in enumerate(walls):
        m[f"facade_{i}"] = {"color": [c[0], c[1], c[2], 1], "texture": "textures/city/facade.png"}
    boxes = [(0.75, 0.2, 0.12), (0.1, 0.35, 0.6), (0.15, 0.5, 0.25), (0.85, 0.6, 0.1),
             (0.6, 0.6, 0.62)]
    for i, c in enumerate(boxes):
        m[f"container_{i}"] = {"color": [c[0], c[1], c[2], 1]}
    return m


# --- small builders --------------------------------------------------------------------------

def solid(scene, name, parent, shape, material, centre, size, rotation=(0, 0, 0), shadows=True):
    """A primitive box you can drive against: drawn at `size` and with a collider of it."""
    o = mesh(scene, name, parent, shape, material, centre, rotation=rotation, scale=size,
             shadows=shadows)
    comp(o, "BoxCollider", is_trigger=False, center=[0, 0, 0], size=[1, 1, 1])
    return o


def land(scene, parent, name, x0, x1, z0, z1, top=0.0, depth=4.0, material="city_ground"):
    return solid(scene, name, parent, "box", material,
                 ((x0 + x1) / 2, top - depth / 2, (z0 + z1) / 2), (x1 - x0, depth, z1 - z0),
                 shadows=False)


def model(scene, name, parent, model_name, material, position, yaw=0.0, shadows=True):
    return mesh(scene, name, parent, f"models/{model_name}.gltf", material, position,
                rotation=(0, yaw, 0), shadows=shadows)


class Plan:
    """What the layouts need to know of the city: where streets, junctions and blocks are."""

    def __init__(self):
        self.segments = []  # (x, z, along) of each street piece between two junctions
        self.junctions = []
        self.blocks = {}  # (cx, cz) -> use: "buildings", "park", "yard"

    def has_segment(self, x, z):
        return any(abs(sx - x) < 1 and abs(sz - z) < 1 for sx, sz, _ in self.segments)


def street_plan():
    plan = Plan()
    for x in STREETS_X:
        for z in STREETS_Z:
            plan.junctions.append((x, z))
    for x in STREETS_X:
        for za, zb in zip(STREETS_Z, STREETS_Z[1:]):
            crosses_river = za < RIVER[0] and zb > RIVER[1]
            if crosses_river and x not in BRIDGES_X:
                continue
            plan.segments.append((x, (za + zb) / 2, "z"))
    for z in STREETS_Z:
        for xa, xb in zip(STREETS_X, STREETS_X[1:]):
            plan.segments.append(((xa + xb) / 2, z, "x"))
    for cx in [STREETS_X[0] - SPACING / 2] + [x + SPACING / 2 for x in STREETS_X]:
        for cz in [STREETS_Z[0] - SPACING / 2] + [z + SPACING / 2 for z in STREETS_Z]:
            if cz == RIVER_ROW:
                continue
            if (cx, cz) == YARD_BLOCK:
                plan.blocks[(cx, cz)] = "yard"
            elif (cx, cz) in PARK_BLOCKS:
                plan.blocks[(cx, cz)] = "park"
            else:
                plan.blocks[(cx, cz)] = "buildings"
    return plan


# --- the ground, the river and the bridges ---------------------------------------------------

def ground(s, city):
    g = s.obj("Ground", city)
    x0, x1, z0, z1 = BOUNDS
    hx0, hx1, hz0, hz1 = HARBOUR
    land(s, g, "South", x0, hx0, z0, RIVER[0])
    land(s, g, "SouthEast", hx0, x1, z0, hz0)
    land(s, g, "North", x0, hx0, RIVER[1], z1)
    land(s, g, "NorthEast", hx0, x1, hz1, z1)
    land(s, g, "RiverBed", x0, x1, hz0, hz1, top=-4.0, depth=1.0, material="city_concrete")
    water = s.obj("Water", city)
    mesh(s, "River", water, "box", "city_water", ((x0 + hx0) / 2, WATER_LEVEL - 0.05,
                                                  sum(RIVER) / 2),
         scale=(hx0 - x0, 0.1, RIVER[1] - RIVER[0]), shadows=False)
    mesh(s, "Harbour", water, "box", "city_water", ((hx0 + x1) / 2, WATER_LEVEL - 0.05,
                                                    (hz0 + hz1) / 2),
         scale=(x1 - hx0, 0.1, hz1 - hz0), shadows=False)


def bridges(s, city):
    b = s.obj("Bridges", city)
    z0, z1 = RIVER[0] - 2, RIVER[1] + 2
    zc, length = (z0 + z1) / 2, z1 - z0
    for i, x in enumerate(BRIDGES_X):
        br = s.obj(f"Bridge{i + 1}", b)
        solid(s, "Deck", br, "box", "city_concrete", (x, -0.45, zc), (ROAD + 2, 0.9, length))
        for side in (-1, 1):
            rx = x + side * (ROAD / 2 + 0.6)
            solid(s, "Railing", br, "box", "city_railing", (rx, 0.55, zc), (0.3, 1.1, length))
            mesh(s, "Beam", br, "box", "city_concrete", (rx, -1.1, zc), scale=(1.2, 0.6, length))
        for dz in (-8, 8):
            mesh(s, "Pier", br, "box", "city_concrete", (x, -2.6, zc + dz), scale=(4, 3.6, 2))


def riverside(s, city, rng):
    """Promenades on both banks: grass strips with trees, lamps, and a railing along the water
    except at the bridges (the harbour's quays stay open)."""
    r = s.obj("Riverside", city)
    x0 = BOUNDS[0]
    hx0 = HARBOUR[0]
    for bank, edge, inward in (("South", RIVER[0], -1), ("North", RIVER[1], 1)):
        strip_z = edge + inward * 16
        lawn(s, f"{bank}Grass", r, ((x0 + hx0) / 2, 0.005, strip_z), hx0 - x0, 10)
        # Railing pieces between the bridges.
        stops = [x0] + [v for x in BRIDGES_X for v in (x - ROAD / 2 - 1.5, x + ROAD / 2 + 1.5)]
        stops += [hx0]
        for a, b in zip(stops[0::2], stops[1::2]):
            solid(s, "Railing", r, "box", "city_railing", ((a + b) / 2, 0.5, edge + inward * 0.3),
                  (b - a, 1.0, 0.2), shadows=False)
        x = x0 + 10
        k = 0
        while x < hx0 - 5:
            near_bridge = any(abs(x - bx) < ROAD for bx in BRIDGES_X)
            if not near_bridge:
                k += 1
                if k % 2:
                    tree(s, r, (x, 0, strip_z + rng.uniform(-3, 3)), yaw=rng.uniform(0, 360))
                else:
                    lamp(s, r, (x, 0, edge + inward * 1.5), 180 if inward < 0 else 0)
            x += 18


# --- streets ---------------------------------------------------------------------------------

def streets(s, city, plan):
    st = s.obj("Streets", city)
    roads = s.obj("Roads", st)
    for i, (x, z, along) in enumerate(plan.segments):
        model(s, f"Road{i + 1}", roads, "road_segment", "city_road", (x, ROAD_Y, z),
              yaw=0 if along == "z" else 90, shadows=False)
    junctions = s.obj("Junctions", st)
    for i, (x, z) in enumerate(plan.junctions):
        model(s, f"Junction{i + 1}", junctions, "road_junction", "city_road", (x, ROAD_Y, z),
              shadows=False)


def tree(s, parent, position, yaw):
    """A tree (the model tools/gen_models.py draws): its trunk is a solid box that vehicles
    meet and the navigation mesh is carved round; the ball inside its crown is for the follow
    camera only (camera_only), as the crown hangs over riders and walkers."""
    t = model(s, "Tree", parent, "tree", "city_plain", position, yaw=yaw)
    comp(t, "BoxCollider", is_trigger=False, center=[0, 1.2, 0], size=[0.4, 2.4, 0.4])
    comp(t, "SphereCollider", is_trigger=False, camera_only=True, center=[0, 3.6, 0],
         radius=1.4)
    return t


def lamp(s, parent, at, yaw):
    """A street lamp whose arm reaches over the road (toward +z turned by yaw), with a small
    warm lamp under its head. Its post is solid (the arm overhead is not)."""
    post = model(s, "Lamp", parent, "lamp_post", "city_plain", at, yaw=yaw)
    comp(post, "BoxCollider", is_trigger=False, center=[0, 3.2, 0], size=[0.3, 6.4, 0.3])
    light = s.obj("Light", post, position=(0, 6.0, 1.2))
    comp(light, "Light", type=POINT, color=[1.0, 0.82, 0.55, 1], intensity=1.4, range=16.0,
         spot_angle=30.0, shadows=False)
    return post


def street_furniture(s, city, plan, rng):
    """Lamps on both pavements of every street piece, staggered, and trees between them."""
    f = s.obj("StreetFurniture", city)
    lamps = s.obj("Lamps", f)
    trees = s.obj("Trees", f)
    edge = ROAD / 2 + 1.0
    for x, z, along in plan.segments:
        for side in (-1, 1):
            for k in range(3):
                t = -BLOCK / 2 + BLOCK * (k + (0.3 if side < 0 else 0.7)) / 3
                if along == "z":
                    p = (x + side * edge, 0, z + t)
                    yaw = -90 if side > 0 else 90
                    tree_at = (x + side * (edge + 1.5), 0, z + t + BLOCK / 6)
                else:
                    p = (x + t, 0, z + side * edge)
                    yaw = 180 if side > 0 else 0
                    tree_at = (x + t + BLOCK / 6, 0, z + side * (edge + 1.5))
                if tunnel_covers(p):
                    continue
                lamp(s, lamps, (p[0], KERB, p[2]), yaw)
                if not tunnel_covers(tree_at) and k < 2:
                    tree(s, trees, (tree_at[0], KERB, tree_at[2]), yaw=rng.uniform(0, 360))


def tunnel_covers(p):
    return (abs(p[0] - TUNNEL_X) < ROAD / 2 + 8 and TUNNEL_Z[0] - 4 < p[2] < TUNNEL_Z[1] + 4)


# --- blocks ----------------------------------------------------------------------------------

def block_base(s, parent, cx, cz):
    base = model(s, "Pavement", parent, "block_base", "city_paving", (cx, 0, cz), shadows=False)
    comp(base, "BoxCollider", is_trigger=False, center=[0, KERB / 2, 0],
         size=[BLOCK, KERB, BLOCK])
    comp(base, "RollingSurface", drag=PAVEMENT_DRAG)
    return base


def lawn(s, name, parent, centre, width, depth):
    """Grass a vehicle can ride on, slowly: a drawn slab 1 cm thick with a collider of its own
    that carries the lawn's rolling drag."""
    g = mesh(s, name, parent, "box", "city_grass", centre, scale=(width, 0.01, depth),
             shadows=False)
    comp(g, "BoxCollider", is_trigger=False, center=[0, 0, 0], size=[1, 1, 1])
    comp(g, "RollingSurface", drag=LAWN_DRAG)
    return g


def building(s, parent, rng, kind, centre, yaw, name):
    w, d, floors = BUILDINGS[kind]
    h = floors * FLOOR
    b = model(s, name, parent, f"building_{kind}", f"facade_{rng.randrange(FACADES)}",
              (centre[0], KERB, centre[1]), yaw=yaw)
    comp(b, "BoxCollider", is_trigger=False, center=[0, h / 2, 0], size=[w, h, d])
    return b


def pick_kind(rng, cx, cz, choices):
    d = ((cx - DOWNTOWN[0]) ** 2 + (cz - DOWNTOWN[1]) ** 2) ** 0.5
    tall = max(0.0, 1.0 - d / 260.0)
    weights = {"A": 1.2 - tall, "B": 1.0, "C": 0.6 + tall, "D": 0.2 + tall * 1.2,
               "E": 1.0 - tall * 0.6, "F": tall * tall * 1.5}
    kinds = [k for k in choices]
    return rng.choices(kinds, weights=[max(weights[k], 0.01) for k in kinds])[0]


def buildings_block(s, parent, rng, cx, cz, number):
    """Buildings round a block behind its pavement: a square one at each corner, then each side
    filled with whatever fits, fronts on the pavement line."""
    inner = BLOCK / 2 - PAVEMENT
    n = 0

    def add(kind, x, z, yaw):
        nonlocal n
        n += 1
        building(s, parent, rng, kind, (x, z), yaw, f"Building{number}_{n}")

    corner = {}
    for sx in (-1, 1):
        for sz in (-1, 1):
            kind = pick_kind(rng, cx, cz, SQUARE_KINDS)
            size = BUILDINGS[kind][0]
            corner[(sx, sz)] = size
            add(kind, cx + sx * (inner - size / 2), cz + sz * (inner - size / 2), 0)
    # Sides: (fixed axis, sign, the two corners at its ends).
    for axis, sign in (("z", 1), ("z", -1), ("x", 1), ("x", -1)):
        if axis == "z":  # the north or south side, running along x
            start = -inner + corner[(-1, sign)] + rng.uniform(1, 3)
            stop = inner - corner[(1, sign)] - 1
        else:
            start = -inner + corner[(sign, -1)] + rng.uniform(1, 3)
            stop = inner - corner[(sign, 1)] - 1
        # No deeper than the corner buildings at its ends, so it never reaches into the
        # buildings of the next side.
        ends = (corner[(-1, sign)], corner[(1, sign)]) if axis == "z" else \
            (corner[(sign, -1)], corner[(sign, 1)])
        kinds = [k for k in BUILDINGS if BUILDINGS[k][1] <= min(ends)]
        cursor = start
        while True:
            kind = pick_kind(rng, cx, cz, kinds)
            w, d, _ = BUILDINGS[kind]
            if cursor + w > stop:
                fits = [k for k in kinds if cursor + BUILDINGS[k][0] <= stop]
                if not fits:
                    break
                kind = rng.choice(fits)
                w, d, _ = BUILDINGS[kind]
            mid = cursor + w / 2
            if axis == "z":
                add(kind, cx + mid, cz + sign * (inner - d / 2), 0)
            else:
                add(kind, cx + sign * (inner - d / 2), cz + mid, 90)
            cursor += w + rng.uniform(0.5, 2.5)
    courtyard(s, parent, rng, cx, cz, inner - 22.0)
    hedges(s, parent, cx, cz, inner)


def hedges(s, parent, cx, cz, inner):
    """A hedge along the building line of each side: hidden inside the buildings, it closes the
    gaps between them, so nothing drives (and no path over the navigation mesh leads) from the
    pavement into the courtyard behind."""
    for along_x in (True, False):
        for sign in (-1, 1):
            off = sign * (inner - 0.6)
            at = (cx, KERB + HEDGE / 2, cz + off) if along_x else (cx + off, KERB + HEDGE / 2, cz)
            size = (2 * inner, HEDGE, 1.0) if along_x else (1.0, HEDGE, 2 * inner)
            solid(s, "Hedge", parent, "box", "city_hedge", at, size)


def courtyard(s, parent, rng, cx, cz, half):
    """The middle of a block behind its buildings: a lawn with a few trees, or a low hall."""
    if rng.random() < 0.35:
        hall = mesh(s, "Hall", parent, "box", "city_concrete",
                    (cx, KERB + 3.0, cz), scale=(half * 2, 6.0, half * 2))
        comp(hall, "BoxCollider", is_trigger=False, center=[0, 0, 0], size=[1, 1, 1])
        return
    mesh(s, "Courtyard", parent, "box", "city_grass", (cx, KERB + 0.005, cz),
         scale=(half * 2 + 8, 0.01, half * 2 + 8), shadows=False)
    for _ in range(4):
        tree(s, parent, (cx + rng.uniform(-half, half), KERB, cz + rng.uniform(-half, half)),
             yaw=rng.uniform(0, 360))


def park_block(s, parent, rng, cx, cz, number):
    inner = BLOCK / 2 - PAVEMENT
    lawn(s, f"Park{number}", parent, (cx, KERB + 0.005, cz), inner * 2, inner * 2)
    for k in range(18):
        x = cx + rng.uniform(-inner + 3, inner - 3)
        z = cz + rng.uniform(-inner + 3, inner - 3)
        tree(s, parent, (x, KERB, z), yaw=rng.uniform(0, 360))


def container_yard(s, parent, rng, cx, cz):
    """Stacks of containers in rows either side of a lane that runs in from the street on the
    yard's west side through its only gate, and a gantry crane over them. The yard is flat
    concrete at street level, so vehicles drive in without a kerb."""
    yard = s.obj("ContainerYard", parent)
    inner = BLOCK / 2 - PAVEMENT
    mesh(s, "Apron", yard, "box", "city_concrete", (cx, 0.006, cz), scale=(BLOCK, 0.01, BLOCK),
         shadows=False)
    for row_z in (-30, -21, -12, 12, 21, 30):
        x = -inner + 8
        while x < inner - 6:
            stack = rng.randint(1, 3)
            length = 12.2
            at = (cx + x + length / 2, cz + row_z)
            st = s.obj("Stack", yard, position=(at[0], 0.0, at[1]))
            comp(st, "BoxCollider", is_trigger=False, center=[0, stack * 1.3, 0],
                 size=[length, stack * 2.6, 2.5])
            for level in range(stack):
                mesh(s, "Container", st, "box", f"container_{rng.randrange(5)}",
                     (0, 1.3 + level * 2.6, 0), scale=(length, 2.55, 2.45))
            x += length + rng.uniform(1.5, 3.0)
    # A fence round the yard, open only at the gate where the lane meets the street.
    half, gate, height = BLOCK / 2, 10.0, 1.6
    for name, at, size in (
            ("FenceSouth", (cx, height / 2, cz - half), (BLOCK, height, 0.2)),
            ("FenceNorth", (cx, height / 2, cz + half), (BLOCK, height, 0.2)),
            ("FenceEast", (cx + half, height / 2, cz), (0.2, height, BLOCK)),
            ("FenceWestSouth", (cx - half, height / 2, cz - (half + gate) / 2),
             (0.2, height, half - gate)),
            ("FenceWestNorth", (cx - half, height / 2, cz + (half + gate) / 2),
             (0.2, height, half - gate))):
        solid(s, name, yard, "box", "city_railing", at, size)
    crane = s.obj("Crane", yard, position=(cx + 10, 0.0, cz))
    for lx in (-8, 8):
        for lz in (-34, 34):
            solid(s, "Leg", crane, "box", "city_crane", (lx, 9, lz), (1, 18, 1))
    mesh(s, "Beam", crane, "box", "city_crane", (0, 18.5, 0), scale=(18, 1.2, 70))
    mesh(s, "Cab", crane, "box", "city_crane", (0, 16.8, 6), scale=(3, 2.2, 3))


def blocks(s, city, plan, rng):
    b = s.obj("Blocks", city)
    number = 0
    for (cx, cz), use in sorted(plan.blocks.items(), key=lambda kv: (kv[0][1], kv[0][0])):
        number += 1
        blk = s.obj(f"Block{number}", b)
        if use != "yard":
            block_base(s, blk, cx, cz)
        if use == "buildings":
            buildings_block(s, blk, rng, cx, cz, number)
        elif use == "park":
            park_block(s, blk, rng, cx, cz, number)
        else:
            container_yard(s, blk, rng, cx, cz)


# --- the tunnel ------------------------------------------------------------------------------

def tunnel(s, city, rng):
    """The street at TUNNEL_X runs through a raised park between TUNNEL_Z[0] and TUNNEL_Z[1]:
    two masses either side and a roof between them that you can drive against, strip lights
    inside, a portal at each end and trees on the lawn on top."""
    t = s.obj("Tunnel", city)
    z0, z1 = TUNNEL_Z
    zc, length = (z0 + z1) / 2, z1 - z0
    height, top, mass = 6.0, 7.0, 26.0
    for side in (-1, 1):
        x = TUNNEL_X + side * (ROAD / 2 + 1 + mass / 2)
        solid(s, "Mass", t, "box", "city_tunnel", (x, top / 2, zc), (mass, top, length))
        mesh(s, "StripLight", t, "box", "city_tunnel_light",
             (TUNNEL_X + side * (ROAD / 2 + 0.95), height - 0.6, zc),
             scale=(0.1, 0.25, length - 4), shadows=False)
    solid(s, "Roof", t, "box", "city_tunnel", (TUNNEL_X, (height + top) / 2, zc),
          (ROAD + 2.0, top - height, length))
    width = ROAD + 2 + 2 * mass
    mesh(s, "Lawn", t, "box", "city_hill", (TUNNEL_X, top + 0.05, zc),
         scale=(width, 0.1, length), shadows=False)
    for z in (z0, z1):
        mesh(s, "Portal", t, "box", "city_concrete", (TUNNEL_X, height + 0.5, z),
             scale=(ROAD + 3.0, 1.4, 1.0))
        for side in (-1, 1):
            solid(s, "PortalSide", t, "box", "city_concrete",
                  (TUNNEL_X + side * (ROAD / 2 + 1.0), height / 2, z), (1.2, height, 1.0))
    for k in range(16):
        x = TUNNEL_X + rng.uniform(-width / 2 + 3, width / 2 - 3)
        z = zc + rng.uniform(-length / 2 + 4, length / 2 - 4)
        tree(s, t, (x, top + 0.1, z), yaw=rng.uniform(0, 360))


# --- the whole city --------------------------------------------------------------------------

def build_city(s, seed=SEED):
    """Adds the "City" root with everything in it to scene `s`; returns the street plan."""
    rng = random.Random(seed)
    s.materials.update(materials())
    plan = street_plan()
    city = s.obj("City")
    ground(s, city)
    bridges(s, city)
    streets(s, city, plan)
    blocks(s, city, plan, rng)
    tunnel(s, city, rng)
    riverside(s, city, rng)
    street_furniture(s, city, plan, rng)
    return plan
