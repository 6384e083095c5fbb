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
import level_routes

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
        # No obstacle avoidance or separation: a car keeps to the straight way between its
        # checkpoints, in its lane, and gives way itself (game/traffic/right_of_way.h) instead
        # of swerving round what is ahead, or away from the cars beside it, into the other lane.
        # It turns as fast as its way does (a body that lagged behind its heading swung its
        # ends across the lane into the car behind).
        comp(t, "NavMeshAgent", speed=3.0, angular_speed=360.0, acceleration=6.0, radius=radius,
             height=height, base_offset=0.0, update_rotation=True, obstacle_avoidance=False,
             separation=False)
        # No NavigationScript: the spawner gives each copy its driver, so only the cars on the
        # road are drivers (a template that carried one would count as a car that never drives).
        # The ray looks ahead from just in front of the bumper.
        s.obj("RayCast_Point", t, position=(0, RAY_HEIGHT, length / 2 + 0.3))
        mesh(s, "Body", t, f"models/{model}.gltf", "city_plain", (0, 0, 0))
        templates.append(t)
    return templates


def avenue_back(s, roads):
    """The avenue's way back, on its other side: the point beside each checkpoint of the
    avenue's road (shared by every layout's road)."""
    back = s.obj("AvenueBack", roads, position=(-LANE_X, 0, ROAD_START_Z))
    count = int((ROAD_END_Z - ROAD_START_Z) / CHECKPOINT_SPACING) + 1
    for i in range(1, count + 1):
        s.obj(f"Point{i}", back, position=(0, 0, (i - 1) * CHECKPOINT_SPACING))
    return back


def traffic_road(s, layout, templates, back, total_cars=8):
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
    comp(road, "TwoWayRoad", Opposite=ref(back))
    spawner = s.obj("Traffic", layout)
    comp(spawner, "Car_Instantiate", PathParent=ref(road), Car=[ref(t) for t in templates],
         totalCars=total_cars)
    return spawner


# --- the cross streets' traffic: a road through each junction along a level's route ---------

# The lanes of the other streets, right of the centre line: clear of a vehicle riding in the
# lane at 3 m, and of the posts at the kerb's edge (the avenue's road keeps its 5 m).
STREET_LANE = 4.5
# A junction road runs from this far before the junction's middle to this far after it, so
# its first candidate (checkpoint 12, 22 m along) waits 26 m short of the junction and its
# route of 31 checkpoints (60 m) turns in it and goes on into the next street, with room
# beyond for the turn to the other side (the spawner's kTurnAhead).
APPROACH = 48.0
EXIT = 56.0
# The corners of the lanes' turns: a quadratic curve from this far before the lanes' corner to
# this far after it (a right turn keeps clear of the kerb's corner, a left one sweeps round
# the middle of the junction).
RIGHT_TURN_REACH = 3.0
LEFT_TURN_REACH = 9.0
JUNCTIONS_PER_LEVEL = 4
# With the avenue's 8, 24 cars in the city at once.
ROADS_PER_LEVEL = 8
JUNCTION_CARS = 2

# Which way a car coming into a junction along each arm turns (so cars turn both ways in
# every junction), and what it does where that street is missing.
ARMS = {  # arm it comes from -> heading into the junction
    "S": (0, 1), "N": (0, -1), "W": (1, 0), "E": (-1, 0),
}
TURNS = {"S": "right", "N": "left", "W": "left", "E": "right"}


def right_of_heading(h):
    return (h[1], -h[0])


def turned(h, turn):
    if turn == "right":
        return right_of_heading(h)
    if turn == "left":
        return (-h[1], h[0])
    return h


def has_street(plan, junction, heading):
    """Whether the street leaves the junction that way."""
    return plan.has_segment(junction[0] + heading[0] * city.SPACING / 2,
                            junction[1] + heading[1] * city.SPACING / 2)


def lane_path(junction, h_in, h_out, side):
    """The lane's polyline through the junction: in along h_in, out along h_out, `side`
    metres right of the centre lines, the corner rounded by a quadratic curve."""
    jx, jz = junction
    r_in, r_out = right_of_heading(h_in), right_of_heading(h_out)
    start = (jx - h_in[0] * APPROACH + r_in[0] * side, jz - h_in[1] * APPROACH + r_in[1] * side)
    end = (jx + h_out[0] * EXIT + r_out[0] * side, jz + h_out[1] * EXIT + r_out[1] * side)
    if h_in == h_out:
        return [start, end]
    # The lanes' corner: where the lane in meets the lane out.
    corner = (jx + (r_in[0] + r_out[0]) * side, jz + (r_in[1] + r_out[1]) * side)
    cross = h_in[0] * h_out[1] - h_in[1] * h_out[0]
    reach = RIGHT_TURN_REACH if cross < 0 else LEFT_TURN_REACH
    a = (corner[0] - h_in[0] * reach, corner[1] - h_in[1] * reach)
    b = (corner[0] + h_out[0] * reach, corner[1] + h_out[1] * reach)
    curve = []
    for k in range(17):
        t = k / 16
        u = 1 - t
        curve.append((a[0] * u * u + corner[0] * 2 * t * u + b[0] * t * t,
                      a[1] * u * u + corner[1] * 2 * t * u + b[1] * t * t))
    return [start] + curve + [end]


def resample(points, count):
    """`count` points evenly spaced along a polyline, both ends included."""
    total = level_routes.length(points)
    out = []
    for k in range(count):
        d = total * k / (count - 1)
        for a, b in zip(points, points[1:]):
            seg = math.hypot(b[0] - a[0], b[1] - a[1])
            if d <= seg + 1e-9 or b == points[-1]:
                f = 0 if seg == 0 else min(d / seg, 1.0)
                out.append((a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f))
                break
            d -= seg
    return out


def route_junctions(route, plan):
    """The junctions a route passes or turns at, in the order it meets them, each with the
    headings the route comes into it and leaves it by (None at the route's ends)."""
    def heading(a, b):
        n = math.hypot(b[0] - a[0], b[1] - a[1])
        return (round((b[0] - a[0]) / n), round((b[1] - a[1]) / n))
    legs = [heading(a, b) for a, b in zip(route, route[1:])]
    seen = []
    for k, (a, b) in enumerate(zip(route, route[1:])):
        on = []
        for j in plan.junctions:
            ab = (b[0] - a[0], b[1] - a[1])
            aj = (j[0] - a[0], j[1] - a[1])
            if abs(ab[0] * aj[1] - ab[1] * aj[0]) > 1e-6:
                continue
            t = (ab[0] * aj[0] + ab[1] * aj[1]) / (ab[0] ** 2 + ab[1] ** 2)
            if -1e-9 <= t <= 1 + 1e-9:
                on.append((t, j))
        for t, j in sorted(on):
            if any(j == seen_j for seen_j, _, _ in seen):
                continue
            came = legs[k] if t > 1e-9 else (legs[k - 1] if k > 0 else None)
            leaves = legs[k] if t < 1 - 1e-9 else (legs[k + 1] if k + 1 < len(legs) else None)
            seen.append((j, came, leaves))
    return seen


def junction_turn(junction, arm, plan):
    """The headings in and out of a junction road from that arm, turning the way TURNS gives
    (straight on, or the other way, where that street is missing); None where no street
    leaves the junction from that arm."""
    h_in = ARMS[arm]
    if not has_street(plan, junction, (-h_in[0], -h_in[1])):
        return None
    first = TURNS[arm]
    for turn in (first, "straight", "left" if first == "right" else "right"):
        h_out = turned(h_in, turn)
        if has_street(plan, junction, h_out):
            return h_in, h_out
    return None


def junction_road(s, roads, name, junction, h_in, h_out):
    """A road of one lane through a junction, in along h_in and out along h_out, and its
    other lane back, under `roads`."""
    there = lane_path(junction, h_in, h_out, STREET_LANE)
    # The same street the other way: in along -h_out, out along -h_in.
    back_path = lane_path(junction, (-h_out[0], -h_out[1]), (-h_in[0], -h_in[1]), STREET_LANE)
    count = int(level_routes.length(there) / CHECKPOINT_SPACING) + 1
    points = resample(there, count)
    beside = list(reversed(resample(back_path, count)))
    x0, z0 = points[0]
    road = s.obj(f"{name}", roads, position=(x0, 0, z0))
    back = s.obj(f"{name}Back", roads, position=(x0, 0, z0))
    for i, ((x, z), (bx, bz)) in enumerate(zip(points, beside), start=1):
        # Facing along the lane, so a car placed on it faces the way it drives.
        ahead = points[min(i, len(points) - 1)] if i < len(points) else points[-1]
        behind = points[i - 2] if i == len(points) else (x, z)
        yaw = level_routes.heading_of(behind, ahead)
        s.obj(f"CheckPoint{i}", road, position=(round(x - x0, 3), 0, round(z - z0, 3)),
              rotation=(0, round(yaw, 3), 0))
        s.obj(f"Point{i}", back, position=(round(bx - x0, 3), 0, round(bz - z0, 3)))
    comp(road, "TwoWayRoad", Opposite=ref(back))
    return road


def traffic_junctions(s, roads, plan):
    """Every junction of the grid, held by one traffic car's path at a time."""
    holder = s.obj("Junctions", roads)
    for x, z in plan.junctions:
        j = s.obj(f"Junction_{int(x)}_{int(z)}", holder, position=(x, 0, z))
        comp(j, "TrafficJunction", size=[city.ROAD, 4.0, city.ROAD])
    return holder


def on_route(route, a, b):
    """Whether the street stretch from a to b runs along a stretch of the route (the same
    street, overlapping)."""
    for p, q in zip(route, route[1:]):
        if p[0] == q[0] == a[0] == b[0]:
            lo, hi = sorted((p[1], q[1]))
            if min(a[1], b[1]) < hi and max(a[1], b[1]) > lo:
                return True
        if p[1] == q[1] == a[1] == b[1]:
            lo, hi = sorted((p[0], q[0]))
            if min(a[0], b[0]) < hi and max(a[0], b[0]) > lo:
                return True
    return False


def cross_traffic(s, layout, templates, route, plan, roads, made):
    """Spawners on the roads through the junctions nearest the level's start that its route
    does not take, from each arm, on streets the route does not ride along (a car turning
    across the rider's way in a junction, or placed ahead of the rider in the rider's lane,
    held levels up: its ray keeps it waiting while it meets anything). The roads are made
    once under `roads` (`made`: by name) and shared by the layouts that drive them."""
    taken = [j for j, _, _ in route_junctions(route, plan)]
    start = route[0]
    off_route = sorted((j for j in plan.junctions if j not in taken),
                       key=lambda j: (math.hypot(j[0] - start[0], j[1] - start[1]), j))
    placed = 0
    for junction in off_route[:JUNCTIONS_PER_LEVEL]:
        for arm in ("S", "N", "W", "E"):
            if placed == ROADS_PER_LEVEL or (arm == "S" and junction[0] == 0):
                continue
            turn = junction_turn(junction, arm, plan)
            if turn is None:
                continue
            h_in, h_out = turn
            jx, jz = junction
            came_from = (jx - h_in[0] * APPROACH, jz - h_in[1] * APPROACH)
            goes_to = (jx + h_out[0] * EXIT, jz + h_out[1] * EXIT)
            if on_route(route, came_from, junction) or on_route(route, junction, goes_to):
                continue
            name = f"Road_{int(junction[0])}_{int(junction[1])}_{arm}"
            if name not in made:
                made[name] = junction_road(s, roads, name, junction, h_in, h_out)
            spawner = s.obj(f"Traffic_{int(junction[0])}_{int(junction[1])}_{arm}", layout)
            comp(spawner, "Car_Instantiate", PathParent=ref(made[name]),
                 Car=[ref(t) for t in templates], totalCars=JUNCTION_CARS)
            placed += 1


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
    plan = city.street_plan()
    roads = s.obj("TrafficRoads")
    back = avenue_back(s, roads)
    traffic_junctions(s, roads, plan)
    made = {}
    for n, layout in enumerate(levels, start=1):
        traffic_road(s, layout, templates, back)
        cross_traffic(s, layout, templates, level_routes.ROUTES[n]["route"], plan, roads, made)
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
