"""City traffic for the level scene (used by gen_level_scene.py): the traffic car templates, a
road of checkpoints with a Car_Instantiate spawner in every level layout, path-following buses
(CarPath over NodeScript nodes), rail movers (Move_Path and Move), a sweeper that keeps to the
pavement (NavigationScript_1), and the sensor boxes on the player's vehicles that the traffic
cars' rays look for.

The avenue runs along z at x = 0 (12 m wide, tools/city.py) from the south edge over the
river; every level's route meets it or runs along it. The traffic keeps to the right-hand kerb
at x = 5, out of the way of a vehicle riding in the lane at x = 3 or cutting a corner.
"""

import city

import math

from scene_kit import comp, cref, mesh, ref

LANE_X = 5.0
ROAD_START_Z = -24.0
# 2 m between checkpoints: the spawner's first eight candidates (checkpoints 12, 16, ... 40)
# then lie from 2 m behind the start to 54 m ahead of it, all within the 60 m at which cars go
# again. (Wider apart, the cars would be placed beyond it and removed again at once; closer,
# they would crawl, as an agent slows down for a destination this near.)
CHECKPOINT_SPACING = 2.0
ROAD_END_Z = 305.0  # on the bridge over the river
# A checkpoint tagged "Charye" ends the routes before it: every 100 m ahead of the start, half
# way between the cross streets (tools/city.py), so a car whose route ends waits at the kerb
# mid-block and never in a junction.
STRETCH_ENDS_Z = tuple(z + city.SPACING / 2 for z in city.STREETS_Z
                       if 0 < z + city.SPACING / 2 < ROAD_END_Z)

MATERIALS = {
    "traffic_red": {"color": [0.75, 0.12, 0.1, 1]},
    "traffic_blue": {"color": [0.15, 0.3, 0.7, 1]},
    "traffic_white": {"color": [0.9, 0.9, 0.88, 1]},
    "school_bus": {"color": [0.98, 0.75, 0.05, 1]},
    "city_bus": {"color": [0.1, 0.55, 0.35, 1]},
    "glass": {"color": [0.2, 0.25, 0.3, 1]},
    "drone": {"color": [0.2, 0.2, 0.22, 1], "emission": [0.1, 0.1, 0.1, 1]},
    "sweeper": {"color": [0.95, 0.45, 0.1, 1]},
}

# Height of the traffic's obstacle rays over the drivers' origins. A navigation agent stands
# 0.2 m above the road (its mesh's surface), so the rays pass 0.6 m above the road, the middle
# of what every vehicle the player drives stands in there: its body and sensor boxes reach
# from 0.15 to 1.05 m above the road at rest (player_sensors), and 0.15 m more on a pavement.
# Higher, a stopped bike slipped under a car's ray and was shoved along.
RAY_HEIGHT = 0.4

# (name, length, width, height, model (tools/gen_models.py), agent radius)
TEMPLATES = [
    ("Sedan", 4.2, 1.8, 1.4, "car_sedan", 0.8),
    ("Van", 5.0, 2.0, 2.2, "car_van", 0.9),
    ("Hatchback", 3.8, 1.7, 1.5, "car_hatch", 0.8),
    ("SchoolBus", 9.0, 2.5, 3.0, "school_bus", 1.2),
]


def vehicle_body(s, o, length, width, height, material):
    """Body, windows and wheels of a road vehicle whose origin is on the ground."""
    mesh(s, "Body", o, "box", material, (0, height * 0.45, 0),
         scale=(width, height * 0.7, length))
    mesh(s, "Windows", o, "box", "glass", (0, height * 0.85, length * 0.05),
         scale=(width * 0.9, height * 0.25, length * 0.6), shadows=False)
    for i, (x, z) in enumerate(((-1, 1), (1, 1), (-1, -1), (1, -1))):
        mesh(s, f"Wheel{i + 1}", o, "cylinder", "tyre",
             (x * width * 0.45, 0.35, z * length * 0.32), rotation=(0, 0, 90),
             scale=(0.7, 0.15, 0.7), shadows=False)


def solid_to_the_player(o, length, width, height):
    """A kinematic body carried by whatever moves the object: the player's vehicle is stopped
    by it and the traffic's rays see it."""
    comp(o, "Rigidbody", mass=1500.0, drag=0.0, angular_drag=0.05, use_gravity=False,
         is_kinematic=True, constraints=0, center_of_mass=[0, 0, 0])
    comp(o, "BoxCollider", is_trigger=False, center=[0, height / 2, 0],
         size=[width, height, length])


def car_templates(s):
    """The traffic car templates, kept under one inactive holder (the copies are placed as
    scene roots and so are active)."""
    holder = s.obj("TrafficTemplates", active=False)
    templates = []
    for name, length, width, height, model, radius in TEMPLATES:
        t = s.obj(name, holder, tag="Traffic_Car")
        solid_to_the_player(t, length, width, height)
        comp(t, "NavMeshAgent", speed=3.0, angular_speed=120.0, acceleration=6.0, radius=radius,
             height=height, base_offset=0.0, update_rotation=True)
        # No NavigationScript: the spawner gives each copy its driver, so only the cars on the
        # road are drivers (a template that carried one would count as a car that never drives).
        # The ray looks ahead from just in front of the bumper.
        s.obj("RayCast_Point", t, position=(0, RAY_HEIGHT, length / 2 + 0.3))
        mesh(s, "Body", t, f"models/{model}.gltf", "city_plain", (0, 0, 0))
        templates.append(t)
    return templates


def traffic_road(s, layout, templates, total_cars=8):
    """The right-hand lane of the avenue as a road of checkpoints, and its spawner."""
    road = s.obj("TrafficRoad", layout, position=(LANE_X, 0, ROAD_START_Z))
    count = int((ROAD_END_Z - ROAD_START_Z) / CHECKPOINT_SPACING) + 1
    junction_index = {}
    for z in STRETCH_ENDS_Z:
        i = int(round((z - ROAD_START_Z) / CHECKPOINT_SPACING)) + 1
        # Never on a candidate (a multiple of 4): an untaken "Charye" candidate would end the
        # spawner's search, and no car would appear beyond it.
        if i % 4 == 0:
            i += 1
        junction_index[i] = True
    for i in range(1, count + 1):
        z = ROAD_START_Z + (i - 1) * CHECKPOINT_SPACING
        s.obj(f"CheckPoint{i}", road, tag="Charye" if i in junction_index else None,
              position=(0, 0, z - ROAD_START_Z))
    spawner = s.obj("Traffic", layout)
    comp(spawner, "Car_Instantiate", PathParent=ref(road), Car=[ref(t) for t in templates],
         totalCars=total_cars)
    return spawner


def move_towards(p, q, d):
    dx, dy, dz = q[0] - p[0], q[1] - p[1], q[2] - p[2]
    length = math.sqrt(dx * dx + dy * dy + dz * dz)
    if length <= d or length == 0:
        return list(q)
    return [p[0] + dx / length * d, p[1] + dy / length * d, p[2] + dz / length * d]


def city_bus(s, layout, name, corners, speed=8.0):
    """A bus that loops round a block on a node path: curve nodes at the corners, a stop point
    half way along the far side. corners: (x, z, kind) with kind "plain", "curve" or "stop".
    The links, curve handles and speed records are stored as the editor would store them."""
    length, width, height = 8.0, 2.4, 3.0
    x0, z0, _ = corners[0]
    bus = s.obj(name, layout, position=(x0, 0, z0))
    solid_to_the_player(bus, length, width, height)
    vehicle_body(s, bus, length, width, height, "city_bus")
    parent = s.obj(name + "Route", layout)
    nodes = [s.obj(f"Node{i + 1}", parent, position=(x, 0, z)) for i, (x, z, _) in
             enumerate(corners)]
    n = len(nodes)
    for i, (node, (x, z, kind)) in enumerate(zip(nodes, corners)):
        bef, aft = nodes[(i - 1) % n], nodes[(i + 1) % n]
        here = [x, 0.0, z]
        fields = dict(CurvePoint=kind == "curve", StopPoint=kind == "stop", StopTime=3.0,
                      Speed=speed, BefNode=ref(bef), AftNode=ref(aft), Car=ref(bus),
                      ThisNodeClass={"Node": ref(node), "Speed": speed})
        if kind == "curve":
            fields["CurveStartPoint"] = move_towards(here, bef["position"], 2.0)
            fields["CurveEndPoint"] = move_towards(here, aft["position"], 2.0)
        comp(node, "NodeScript", **fields)
    comp(bus, "CarPath", Nodes=[ref(o) for o in nodes],
         NodesProperties=[{"Node": ref(o), "Speed": speed} for o in nodes], Repeat=True,
         NodeParent=ref(parent))
    return bus


def drone_rail(s, layout, points, speed=4.0):
    """A camera drone gliding back and forth over the avenue on a smoothed rail."""
    rail = s.obj("DroneRail", layout, position=points[0])
    for i, p in enumerate(points[1:]):
        s.obj(f"RailNode{i + 1}", rail, position=[p[k] - points[0][k] for k in range(3)])
    comp(rail, "Move_Path")
    drone = s.obj("Drone", layout, position=points[0])
    mesh(s, "Frame", drone, "box", "drone", (0, 0, 0), scale=(1.2, 0.2, 1.2))
    for i, (x, z) in enumerate(((-1, 1), (1, 1), (-1, -1), (1, -1))):
        mesh(s, f"Rotor{i + 1}", drone, "cylinder", "drone", (x * 0.6, 0.15, z * 0.6),
             scale=(0.5, 0.02, 0.5), shadows=False)
    comp(drone, "Move", rail=cref(rail, "Move_Path"), speed=speed, islooping=True,
         pingpong=True)
    return drone


def pavement_sweeper(s, layout, x, zs):
    """A small sweeper driving the pavement up and down; it waits while the player's vehicle is
    beside it on its left (the avenue's side on its way up the right-hand pavement)."""
    length, width, height = 2.4, 1.2, 1.6
    sweeper = s.obj("Sweeper", layout, position=(x, 0, zs[0]))
    solid_to_the_player(sweeper, length, width, height)
    comp(sweeper, "NavMeshAgent", speed=4.0, angular_speed=120.0, acceleration=6.0, radius=0.6,
         height=height, base_offset=0.0, update_rotation=True)
    ray = s.obj("RayCast_Point", sweeper, position=(-width / 2 - 0.2, RAY_HEIGHT, 0))
    vehicle_body(s, sweeper, length, width, height, "sweeper")
    route = s.obj("SweeperRoute", layout)
    points = [s.obj(f"Point{i + 1}", route, position=(x, 0, z)) for i, z in enumerate(zs)]
    comp(sweeper, "NavigationScript_1", checkPoints=[ref(p) for p in points],
         raycastPoint=ref(ray), speed=4)
    return sweeper


def player_sensors(s, vehicle, length, width=0.8):
    """What the traffic's rays see of a player's vehicle: a box tagged "2ndCollider" (traffic
    cars stop for it) that reaches 2 cm beyond the body at the front and back, and a box tagged
    "PlayerBody" (the sweeper waits for it) 1 cm beyond it at the sides. Both belong to the
    vehicle's body; the vehicle keeps its own tag "Player"."""
    ahead = s.obj("TrafficSensor", vehicle, tag="2ndCollider")
    comp(ahead, "BoxCollider", is_trigger=False, center=[0, 0.25, 0],
         size=[width, 0.9, length + 0.04])
    side = s.obj("PlayerBody", vehicle, tag="PlayerBody")
    comp(side, "BoxCollider", is_trigger=False, center=[0, 0.25, 0],
         size=[width + 0.02, 0.9, length])


def level_traffic(s, levels, templates):
    """Traffic in every layout, and the path and rail vehicles where the city has them."""
    for n, layout in enumerate(levels, start=1):
        traffic_road(s, layout, templates)
        if n % 3 == 1:
            # Round the block between the streets x = -200 and -100, z = 150 and 250, in the
            # right-hand lanes, where none of these levels' routes runs.
            city_bus(s, layout, "CityBus", [(-196, 160, "plain"), (-196, 246, "curve"),
                                            (-104, 246, "curve"), (-104, 200, "stop"),
                                            (-104, 154, "curve"), (-196, 154, "curve")])
        elif n % 3 == 2:
            pavement_sweeper(s, layout, 8.5, (10, 30, 50, 70))
        else:
            drone_rail(s, layout, [(0, 10, 20), (6, 12, 60), (0, 14, 100), (-6, 12, 140)])
