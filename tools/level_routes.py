"""The ten level layouts as places in the city (tools/city.py): where each level starts, the
streets its route takes, and where its objective waits. tools/gen_level_scene.py builds each
layout's objective from ROUTES and calls add_route() for what every layout has along its route.

A route is a list of street-centre points: the start, then every junction where it turns, then
the objective (ride levels: the pickup comes in the list, marked by PICKUP_AT). The player
drives on the right, so everything a route places sits LANE metres right of the centre line.

What add_route() puts under a layout:
- "PlayerStart": the start pose, carrying the vehicles and their cameras there;
- "Route/Point_k": plain points along the driving lane every POINT_STEP metres, facing the way
  the route goes, and "Route/ApproachPickup", "ApproachDrop" or "ApproachFinish" a short run-up
  before each stop (scenarios and tests put the vehicle on the route with them);
- "RouteCoins/Coin_k": coins spinning (Rotate_coin) over the lane every COIN_STEP metres;
  "RouteArrows/Arrow_k": an arrow bobbing (Arrow_Updown) on the pavement at the corner of
  every turn, pointing the new way;
- "Hazards": the river and harbour water triggers, and a roadworks game-over zone in a street
  that leads away from the goal at the route's first turn that has one, never in the street the
  route itself takes (wrong_way).

check_times() prints, for every level, the route length and the time a fair rider needs at
30 and 40 km/h (plus the passenger ride's fixed waits), against the level's time limit in the
game's time table (`pillion types`: G_manager.time_limits), and fails when a level could not
be finished at 30 km/h with a fifth of its time to spare.
"""

import math

import city
from scene_kit import comp, level_time_limits, mesh, source

LANE = 3.0
POINT_STEP = 10.0
COIN_STEP = 16.0
APPROACH_PARK = 8.0  # metres before a parking zone's middle
APPROACH_FINISH = 30.0
COIN_HEIGHT = 1.0
COIN_SIZE = 0.7
ARROW_HEIGHT = 2.2  # the arrow component bobs it between here and 1.2 m
ARROW_SETBACK = 2.0  # from the kerb, onto the pavement
COIN_SIDE = 1.2  # right of the lane's middle, so the rider never hides the next coin

# The fixed waits of a passenger ride (s): the gauge at each zone (~1 s each), the passenger's
# walk of about 2.4 m at 0.4 m/s, the fade and its 2 s, the drop-off's 2 s of black and 3 s
# of walking away.
RIDE_WAITS = 1.0 + 6.0 + 2.3 + 1.0 + 2.0 + 3.0
SPARE = 0.2

# Each level: kind, the route (street-centre points), for rides the index of the pickup in the
# route, and for finish levels what ends them.
ROUTES = {
    # The avenue's traffic keeps to its right-hand kerb from 24 m behind level 1's start, and a
    # sweeper works the pavement beside it (tools/level_traffic.py): level 1 turns left, away
    # from them, level 2 comes from the west, and no ride parks on that kerb (a car leaving a
    # parking zone empties its gauge). Both start facing north, as the traffic's scenarios
    # expect the vehicle to stand.
    1: {"kind": "finish", "route": [(0, 0), (0, 150), (-80, 150)]},
    2: {"kind": "ride", "route": [(-100, 20), (-100, 50), (-40, 50), (0, 50), (0, 150),
                                   (-60, 150)], "pickup": 2},
    3: {"kind": "finish", "route": [(-50, -50), (0, -50), (0, 50), (100, 50), (100, 100)]},
    4: {"kind": "ride", "route": [(100, -20), (100, 100), (100, 150), (200, 150), (200, 250),
                                   (100, 250), (100, 330)], "pickup": 1},
    5: {"kind": "ride", "route": [(-150, -50), (-200, -50), (-200, 190), (-200, 250),
                                   (-100, 250), (-100, 350), (-40, 350)], "pickup": 2},
    6: {"kind": "finish", "finishpoint": True, "container": True,
        "route": [(-200, -20), (-200, -50), (0, -50), (0, 150), (200, 150), (200, 200),
                  (268, 200)]},
    7: {"kind": "ride", "route": [(150, 350), (100, 350), (100, 250), (0, 250), (0, 220),
                                   (0, 150), (-100, 150), (-100, 50), (-166, 50)], "pickup": 4},
    8: {"kind": "finish", "tunnel": True, "energy_bar": True,
        "route": [(-200, -20), (-200, 250), (-100, 250), (-100, 350), (-60, 350)]},
    9: {"kind": "ride", "route": [(200, 100), (200, 150), (100, 150), (100, 190), (100, 250),
                                   (100, 350), (34, 350)], "pickup": 3},
    10: {"kind": "finish", "finishpoint": True,
         "route": [(200, 0), (200, 50), (0, 50), (0, 350), (-40, 350)]},
}


# --- geometry of a route ---------------------------------------------------------------------

def heading_of(a, b):
    """Degrees of yaw from a to b (0 = +z, 90 = +x)."""
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1])) % 360


def unit(a, b):
    dx, dz = b[0] - a[0], b[1] - a[1]
    n = math.hypot(dx, dz)
    return (dx / n, dz / n)


def right_of(a, b):
    dx, dz = b[0] - a[0], b[1] - a[1]
    n = math.hypot(dx, dz)
    return (dz / n, -dx / n)


def lane_polyline(route, side=LANE):
    """The route's centre points moved `side` metres to the right; corners where the offset
    lines meet."""
    pts = []
    for i, p in enumerate(route):
        offsets = []
        if i > 0:
            offsets.append(right_of(route[i - 1], p))
        if i < len(route) - 1:
            offsets.append(right_of(p, route[i + 1]))
        if len(offsets) == 2 and abs(offsets[0][0] * offsets[1][0] +
                                     offsets[0][1] * offsets[1][1]) < 0.5:
            ox, oz = offsets[0][0] + offsets[1][0], offsets[0][1] + offsets[1][1]
        else:
            ox, oz = offsets[0]
        pts.append((p[0] + ox * side, p[1] + oz * side))
    return pts


def length(points):
    return sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(points, points[1:]))


def samples(points, step, start=0.0, stop_short=0.0):
    """(position, heading) every `step` metres along a polyline, from `start` to `stop_short`
    before its end."""
    out = []
    total = length(points)
    d = start
    while d <= total - stop_short + 1e-6:
        out.append(point_at(points, d))
        d += step
    return out


def point_at(points, d):
    for a, b in zip(points, points[1:]):
        seg = math.hypot(b[0] - a[0], b[1] - a[1])
        if d <= seg or b == points[-1]:
            t = min(d / seg, 1.0) if seg else 0.0
            return ((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t), heading_of(a, b))
        d -= seg
    return (points[-1], heading_of(points[-2], points[-1]))


def objective_pose(route, index=-1):
    """The lane position of route point `index` and the heading the route arrives with."""
    lane = lane_polyline(route)
    i = index % len(route)
    return lane[i], heading_of(route[i - 1], route[i])


def route_length(n):
    return length(lane_polyline(ROUTES[n]["route"]))


# --- what every layout gets along its route --------------------------------------------------

def add_route(s, layout, n, carried, materials):
    plan = ROUTES[n]
    route = plan["route"]
    lane = lane_polyline(route)
    start, heading = lane[0], heading_of(route[0], route[1])
    st = s.obj("PlayerStart", layout, position=(start[0], 0.0, start[1]),
               rotation=(0, heading, 0))
    comp(st, "PlayerStart", carried=carried)

    points = s.obj("Route", layout)
    for k, (p, h) in enumerate(samples(lane, POINT_STEP)):
        s.obj(f"Point_{k + 1}", points, position=(p[0], 0.6, p[1]), rotation=(0, h, 0))
    # A little before each stop of the route, in the lane: a run-up to drive in from.
    stops = [("ApproachPickup", plan["pickup"], APPROACH_PARK)] if "pickup" in plan else []
    stops.append(("ApproachDrop" if plan["kind"] == "ride" else "ApproachFinish",
                  len(route) - 1, APPROACH_PARK if plan["kind"] == "ride" else APPROACH_FINISH))
    for name, index, before in stops:
        p, h = point_at(lane, length(lane[:index + 1]) - before)
        s.obj(name, points, position=(p[0], 0.6, p[1]), rotation=(0, h, 0))

    coins = s.obj("RouteCoins", layout)
    for k, (p, h) in enumerate(samples(lane, COIN_STEP, start=20.0, stop_short=14.0)):
        r = math.radians(h)
        at = (p[0] + math.cos(r) * COIN_SIDE, p[1] - math.sin(r) * COIN_SIDE)
        coin = mesh(s, f"Coin_{k + 1}", coins, "models/route_coin.gltf", "city_plain",
                    (at[0], COIN_HEIGHT, at[1]), rotation=(0, h, 0), scale=(COIN_SIZE,) * 3,
                    shadows=False)
        comp(coin, "Rotate_coin")
    arrows = s.obj("RouteArrows", layout)
    for k in range(1, len(route) - 1):
        if plan.get("pickup") == k:
            continue
        before, corner, after = route[k - 1], route[k], route[k + 1]
        if abs(heading_of(before, corner) - heading_of(corner, after)) < 1:
            continue
        # On the pavement at the junction's corner on the side of the turn, where the rider
        # coming up sees it and the camera behind the rider never passes through it.
        d_in, d_out = unit(before, corner), unit(corner, after)
        off = city.ROAD / 2 + ARROW_SETBACK
        p = (corner[0] - d_in[0] * off + d_out[0] * off, corner[1] - d_in[1] * off + d_out[1] * off)
        arrow = mesh(s, f"Arrow_{len(arrows['children']) + 1}", arrows,
                     "models/route_arrow.gltf", "city_plain", (p[0], ARROW_HEIGHT, p[1]),
                     rotation=(-25, heading_of(corner, after), 0), shadows=False)
        comp(arrow, "Arrow_Updown")

    hazards(s, layout, route)
    materials.update({
        "roadworks": {"color": [0.9, 0.15, 0.1, 0.45], "transparent": True},
        # Bright enough to read at dusk too.
        "barrier_red": {"color": [0.9, 0.1, 0.08, 1], "emission": [0.35, 0.03, 0.02, 1]},
        "barrier_white": {"color": [1, 1, 1, 1], "emission": [0.35, 0.35, 0.35, 1]},
        "barrier_leg": {"color": [0.15, 0.15, 0.17, 1]},
        "barrier_lamp": {"color": [1.0, 0.6, 0.1, 1], "emission": [1.0, 0.55, 0.1, 1]},
        "sign_red": {"color": [0.85, 0.08, 0.06, 1], "emission": [0.3, 0.02, 0.02, 1]},
    })


def first_turn(route):
    for k in range(1, len(route) - 1):
        if abs(heading_of(route[k - 1], route[k]) - heading_of(route[k], route[k + 1])) > 1:
            return k
    return None


def wrong_way(route):
    """Where a level's roadworks go: just into a street that leads away from the goal at the
    route's first turn that has one (the opposite turn, or straight on when that leads away),
    never the street the route goes on with (nor one back toward the start, where a way as
    short as the route's may come up), so a rider who takes the wrong way there meets them, and
    no shortest way to the goal runs through them. Returns the zone's centre and its heading
    (along that street), or None when no turn of the route has another street."""
    plan = city.street_plan()
    goal = route[-1]
    k = first_turn(route)
    while k is not None and k < len(route) - 1:
        corner = route[k]
        came = (route[k - 1][0] - corner[0], route[k - 1][1] - corner[1])
        goes = (route[k + 1][0] - corner[0], route[k + 1][1] - corner[1])
        start = (route[0][0] - corner[0], route[0][1] - corner[1])
        best = None
        for d in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            if d[0] * came[0] + d[1] * came[1] > 0:
                continue  # back the way the route came
            if d[0] * goes[0] + d[1] * goes[1] > 0:
                continue  # the way the route goes on
            if d[0] * start[0] + d[1] * start[1] > 0:
                continue  # back toward the start: a shortest way may come up that street
            mid = (corner[0] + d[0] * city.SPACING / 2, corner[1] + d[1] * city.SPACING / 2)
            if not plan.has_segment(*mid):
                continue
            away = d[0] * (goal[0] - corner[0]) + d[1] * (goal[1] - corner[1])
            if best is None or away < best[0]:
                best = (away, d)
        if best is not None:
            d = best[1]
            ahead = city.ROAD / 2 + 7.0
            at = (corner[0] + d[0] * ahead, corner[1] + d[1] * ahead)
            return at, heading_of(corner, at)
        k = next_turn(route, k)
    return None


def next_turn(route, k):
    for j in range(k + 1, len(route) - 1):
        if abs(heading_of(route[j - 1], route[j]) - heading_of(route[j], route[j + 1])) > 1:
            return j
    return None


def hazards(s, layout, route):
    h = s.obj("Hazards", layout)
    x0, x1, _, _ = city.BOUNDS
    hx0, hx1, hz0, hz1 = city.HARBOUR
    for name, centre, size in (
            ("Water", ((x0 + hx0) / 2, city.WATER_LEVEL - 0.5, sum(city.RIVER) / 2),
             (hx0 - x0, 2.0, city.RIVER[1] - city.RIVER[0])),
            ("HarbourWater", ((hx0 + hx1) / 2, city.WATER_LEVEL - 0.5, (hz0 + hz1) / 2),
             (hx1 - hx0, 2.0, hz1 - hz0))):
        w = s.obj(name, h, position=centre)
        comp(w, "BoxCollider", is_trigger=True, center=[0, 0, 0], size=list(size))
        comp(w, "Water_collision")
        source(w, "sounds/splash.wav")
    roadworks = wrong_way(route)
    if roadworks is None:
        return
    at, yaw = roadworks
    over = s.obj("GameOverZone", h, position=(at[0], 0.5, at[1]), rotation=(0, yaw, 0))
    comp(over, "BoxCollider", is_trigger=True, center=[0, 0, 0], size=[city.ROAD - 1, 2.0, 6.0])
    comp(over, "GameOver")
    source(over, "sounds/level_failed.wav")
    mesh(s, "Marker", over, "box", "roadworks", (0, -0.47, 0), scale=(city.ROAD - 1, 0.04, 6.0),
         shadows=False)
    roadworks_barriers(s, over, city.ROAD - 1, 6.0)


def roadworks_barriers(s, zone, width, depth):
    """What closes the street where the roadworks are: a red and white striped barrier across
    each end of the zone and a no-entry sign facing the rider who comes up to it, all inside
    the zone (drawn only, no colliders: riding into them is touching the zone). The zone's
    origin is 0.5 m above the road."""
    y0 = -0.5
    for end, z in (("Near", -depth / 2 + 0.3), ("Far", depth / 2 - 0.3)):
        b = s.obj(f"Barrier{end}", zone, position=(0, y0, z))
        stripes = int(width)
        for i in range(stripes):
            x = -width / 2 + (i + 0.5) * width / stripes
            colour = "barrier_red" if i % 2 == 0 else "barrier_white"
            mesh(s, f"Stripe{i + 1}", b, "box", colour, (x, 1.0, 0),
                 scale=(width / stripes, 0.32, 0.08))
        for side in (-1, 1):
            mesh(s, "Leg", b, "box", "barrier_leg", (side * (width / 2 - 0.4), 0.55, 0),
                 scale=(0.1, 1.1, 0.5))
            mesh(s, "Lamp", b, "box", "barrier_lamp", (side * (width / 2 - 0.4), 1.25, 0),
                 scale=(0.18, 0.18, 0.18), shadows=False)
    sign = s.obj("NoEntrySign", zone, position=(0, y0, -depth / 2 + 0.1))
    mesh(s, "Post", sign, "box", "barrier_leg", (0, 1.1, 0.05), scale=(0.1, 2.2, 0.1))
    mesh(s, "Disc", sign, "cylinder", "sign_red", (0, 2.0, 0), rotation=(90, 0, 0),
         scale=(1.0, 0.04, 1.0))
    mesh(s, "Bar", sign, "box", "barrier_white", (0, 2.0, -0.06), scale=(0.62, 0.16, 0.02),
         shadows=False)


# --- the time check --------------------------------------------------------------------------

def check_times():
    """Every level against its limit in the game's time table (read from the built game)."""
    limits = level_time_limits()
    print("level  kind    route m  limit s  at 30 km/h  at 40 km/h  spare at 30")
    ok = True
    for n, plan in ROUTES.items():
        metres = route_length(n)
        waits = RIDE_WAITS if plan["kind"] == "ride" else 0.0
        limit = limits[n - 1]
        t30 = metres / (30 / 3.6) + waits
        t40 = metres / (40 / 3.6) + waits
        spare = 1 - t30 / limit
        print(f"{n:5}  {plan['kind']:6}  {metres:7.0f}  {limit:7.0f}  {t30:10.0f}  {t40:10.0f}"
              f"  {spare:10.0%}")
        if spare < SPARE:
            ok = False
            print(f"  level {n} leaves less than {SPARE:.0%} of its time at 30 km/h")
    return ok


if __name__ == "__main__":
    raise SystemExit(0 if check_times() else 1)
