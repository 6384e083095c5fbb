"""People on the pavements downtown, round the two junctions of the avenue either side of
city.DOWNTOWN (z = 150, JUNCTION, and z = 50), in every level (the root object "People",
outside the layouts):

- at the north and south zebra crossings of the one and the east and west ones of the other
  two walkers on a route set here
  (NavigationScript_1 on a navigation agent), one each way: along the pavement to the corner,
  over the crossing, on along the next block's pavement, and back, waiting a moment at each
  kerb. Each looks to its left
  from a point a few steps ahead of it ("RayCast_Point") for the player's "PlayerBody" and
  waits while the player is there, so it stops short of the lane the player comes along
  rather than in it;
- on the pavement of each block side that faces JUNCTION two straight-ahead walkers
  (Pedestrian_movement), one each way, turned back at both ends of their stretch by a
  TurnBack zone.

Every walker is one of the bystanders of tools/characters.py (their looks taken in turn), a
kinematic body that the player's vehicle is stopped by, with an Animator that walks it while
it moves (the bystanders' walk, played by the distance walked) and stands it while it waits.
The lines they walk keep clear of the lamp posts (1 m from the kerb), the tree trunks (2.5 m)
and the buildings' fronts (5 m). Two walkers that meet head on each keep to a line of their
own, so they pass without stopping: the two routed walkers of a crossing 3.6 and
2.9 m from the kerb (and 0.7 m apart on the zebra, the inner one nearer the junction's middle;
a line further out sent a walker's path round into the road at a corner), the two straight-ahead
ones of a stretch 3.0 and 4.7 m, clear of the trunks and the fronts by 5 cm and either side of
the line 4 m out that the route guide's way takes along the inner pavement of a turn (a
vehicle following it passes between them; two lines 0.7 m apart across it held one up for
45 s). The straight-ahead stretches begin where the routed walkers turn back (about 20 m from
the junction's centre), so the two kinds never share a stretch of pavement. On lines
of their own the routed walkers need no obstacle avoidance from the crowd (its dearest work);
the crowd still keeps them apart, and the traffic's cars still steer round them.
"""

import math

import city
import level_traffic
from scene_kit import comp, mesh, ref

ROUTED_LINE = city.ROAD / 2 + 3.6  # from the street's centre line
LANE = 0.7  # the second routed walker of a crossing keeps this far inside the first's line
# One for each way, either side of the line 4 m from the kerb that the route guide's way hugs
# on the inner pavement of a turn (a vehicle there passes between them).
STRAIGHT_LINES = (city.ROAD / 2 + 3.0, city.ROAD / 2 + 4.7)
CROSSING = city.ROAD / 2 - 1.2  # the zebra's line inside the junction (tools/gen_models.py)
WALK_SPEED = 1  # m/s (NavigationScript_1's speed is a whole number)
STRETCH = (22.0, 46.0)  # the straight-ahead walkers' stretch, metres from the junction's centre
JUNCTION = (0.0, 150.0)
LOOK_AHEAD = 3.5  # m ahead of a routed walker its look to the left starts
HOLD = 7  # route entries a turning point takes (seconds of a walker's 1 s route steps)
LOOKS = 6  # bystander models (tools/characters.py BYSTANDER_LOOKS)


def rotate(p, quarter):
    """(x, z) turned by `quarter` quarter turns clockwise seen from above (+z to +x)."""
    x, z = p
    for _ in range(quarter % 4):
        x, z = z, -x
    return x, z


def person(s, name, parent, at, yaw, look):
    """A walker's object: bystander model `look`, a kinematic body of its size, and the
    Animator that walks it (told by PavementWalker that it is on its feet)."""
    o = s.obj(name, parent, position=(at[0], city.KERB, at[1]), rotation=(0, yaw, 0))
    comp(o, "Rigidbody", mass=70.0, drag=0.0, angular_drag=0.05, use_gravity=False,
         is_kinematic=True, constraints=0, center_of_mass=[0, 0, 0])
    comp(o, "BoxCollider", is_trigger=False, center=[0, 0.85, 0], size=[0.5, 1.7, 0.4])
    comp(o, "Animator", speed=1.0)
    comp(o, "PavementWalker")
    mesh(s, "Body", o, f"models/bystander_{look % LOOKS}.gltf", "passenger_model", (0, 0, 0))
    return o


def heading(a, b):
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1])) % 360


def routed_walkers(s, people, junctions):
    """Two walkers (one each way) on each crossing of `junctions`: (x, z, quarters), the
    crossings given as quarter turns from the north one. No two crossings of one junction
    that share a corner are walked, so no two routes meet at a kerb (their walkers would
    jostle each other off it)."""
    routes = s.obj("CrossingRoutes", people)
    n = 0

    def north_route(d):
        """The north crossing's route, d metres outward (away from the junction's middle) of
        the walking line: west pavement, over the zebra, east pavement."""
        # On the block's pavement by its tip at the crossing; the walkers of the crossing round
        # the corner turn a metre away, so the two routes never meet there.
        tip = (city.ROAD / 2 + 1.5 + d, city.ROAD / 2 + 0.8 + d)
        line = ROUTED_LINE + d
        ends = [(-line, 25.0), (line, 25.0)]
        # Along the pavement's walking line to beside the corner (past the lamp posts and
        # trunks that stand nearer the kerb), to the corner, over the crossing and back out.
        kerb = city.ROAD / 2 + 2.5
        turns = [(-line, kerb), (-tip[0], tip[1]), (-5.0, CROSSING + d), (5.0, CROSSING + d),
                 tip, (line, kerb)]
        # A walker is sent its next point once within 5 m of the one it walks to, so it would
        # cut each corner by 5 m, out into the road. Each turning point is given HOLD times: the
        # walker is sent it again every second until it stands there, then goes on.
        return [ends[0]] + [p for p in turns for _ in range(HOLD)] + [ends[1]]

    for jx, jz, quarter in [(x, z, q) for x, z, quarters in junctions for q in quarters]:
        ways = []
        for d, backward in ((0.0, False), (-LANE, True)):  # one walker each way, a lane each
            points = [rotate(p, quarter) for p in north_route(d)]
            points = [(jx + x, jz + z) for x, z in points]
            ways.append(points[::-1] if backward else points)
        for way in ways:
            n += 1
            route = s.obj(f"Route{n}", routes)
            marks, made = [], {}
            for x, z in way:  # one object for each place, named once
                if (x, z) not in made:
                    made[(x, z)] = s.obj(f"Point{len(made) + 1}", route,
                                         position=(x, city.KERB, z))
                marks.append(made[(x, z)])
            w = person(s, f"Walker{n}", people, way[0], heading(way[0], way[1]), n)
            comp(w, "NavMeshAgent", speed=float(WALK_SPEED), angular_speed=240.0,
                 acceleration=3.0, radius=0.25, height=1.7, base_offset=0.0,
                 update_rotation=True, obstacle_avoidance=False)
            # At the traffic's ray height, the middle of what a vehicle on the road fills.
            ray = s.obj("RayCast_Point", w, position=(-0.3, level_traffic.RAY_HEIGHT, LOOK_AHEAD))
            comp(w, "NavigationScript_1", checkPoints=[ref(m) for m in marks],
                 raycastPoint=ref(ray), speed=WALK_SPEED)
    return n


def straight_walkers(s, people, jx, jz, first):
    n = first
    zones = s.obj("TurnBackZones", people)
    def placed(p):
        return jx + p[0], jz + p[1]

    middle = sum(STRAIGHT_LINES) / 2
    for quarter in range(4):
        for side in (-1, 1):
            # Along +z from the junction, on the pavement side*line off the centre; one zone at
            # each end across both walkers' lines.
            a = placed(rotate((side * middle, STRETCH[0]), quarter))
            b = placed(rotate((side * middle, STRETCH[1]), quarter))
            for end in (a, b):
                z = s.obj("TurnBack", zones, position=(end[0], city.KERB + 1.0, end[1]),
                          rotation=(0, heading(a, b), 0))
                comp(z, "BoxCollider", is_trigger=True, center=[0, 0, 0], size=[2.4, 2.0, 1.0])
                comp(z, "TurnBack")
            for line, share, backward in ((STRAIGHT_LINES[0], 0.3, False),
                                          (STRAIGHT_LINES[1], 0.4, True)):
                frm = placed(rotate((side * line, STRETCH[0]), quarter))
                to = placed(rotate((side * line, STRETCH[1]), quarter))
                if backward:
                    frm, to = to, frm
                n += 1
                at = (frm[0] + (to[0] - frm[0]) * share, frm[1] + (to[1] - frm[1]) * share)
                w = person(s, f"Walker{n}", people, at, heading(frm, to), n)
                comp(w, "Pedestrian_movement")
    return n


def downtown_people(s):
    """The "People" root with every walker, its routes and its zones."""
    people = s.obj("People")
    jx, jz = JUNCTION
    n = routed_walkers(s, people, [(jx, jz, (0, 2)), (jx, jz - city.SPACING, (1, 3))])
    straight_walkers(s, people, jx, jz, n)
    return people
