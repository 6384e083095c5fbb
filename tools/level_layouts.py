"""The ten level layouts of the level scene, one per level, under LevelManager and all inactive
until LevelManager shows the one "LevelLoad" names. Each is placed in the city along the route
tools/level_routes.py gives it:

- levels 1, 3, 6, 8 and 10 end at a finish zone ("Finish" with LevelFinish, or "FinishPoint"
  with Finishpoint, which any body completes) under a gate across the lane;
- levels 2, 4, 5, 7 and 9 are passenger rides: park in the pickup zone at the kerb, the
  passenger walks over from the pavement and boards, then park in the drop zone;
- level 6 ends inside a container in the harbour's container yard, whose doors open as the
  player drives up; level 8 runs through the tunnel (its two portals change the camera view)
  against an energy bar that lasts as long as its clock;
- every layout has the river and harbour water, a roadworks game-over zone in a street off its
  route (at its first turn that has one),
  its start point, spinning coins and bobbing turn arrows along its route and a traffic road
  (add_route).
"""

import math

import city
from level_routes import LANE, ROUTES, add_route, objective_pose
from scene_kit import comp, cref, filled_slider, mesh, ref, source, stretch, text
from vehicle_looks import passenger_look

FINISH = "sounds/level_complete.wav"
BAR_FILL = [0.95, 0.8, 0.15, 1]
# How high a parked vehicle's origin rests above the road: the passenger walks toward it, so
# the passenger's object stands at this height and its model that much lower.
VEHICLE_REST_HEIGHT = 0.35


def materials():
    return {
        "park_area": {"color": [1, 1, 1, 1], "transparent": False},
        "park_outline": {"color": [1.0, 0.82, 0.1, 1], "emission": [0.6, 0.45, 0.05, 1]},
        "marker_pick": {"color": [0.2, 0.6, 1.0, 1], "emission": [0.1, 0.3, 0.5, 1]},
        "marker_drop": {"color": [1.0, 0.8, 0.2, 1], "emission": [0.5, 0.4, 0.1, 1]},
        "finish": {"color": [0.2, 0.9, 0.3, 0.45], "transparent": True},
        "finish_gate": {"color": [0.2, 0.85, 0.3, 1], "emission": [0.08, 0.35, 0.1, 1]},
        "finish_banner": {"color": [1, 1, 1, 1], "emission": [0.35, 0.35, 0.35, 1]},
        "container": {"color": [0.78, 0.32, 0.12, 1]},
        "container_door": {"color": [0.66, 0.26, 0.1, 1]},
    }


def rotate_y(v, degrees):
    a = math.radians(degrees)
    return (v[0] * math.cos(a) + v[2] * math.sin(a), v[1], -v[0] * math.sin(a) + v[2] * math.cos(a))


def look_rotation(frm, to):
    """Euler degrees (pitch down positive, yaw) of a camera at `frm` looking at `to`."""
    dx, dy, dz = to[0] - frm[0], to[1] - frm[1], to[2] - frm[2]
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = -math.degrees(math.atan2(dy, math.hypot(dx, dz)))
    return (pitch, yaw, 0.0)


def zone(s, name, parent, position, size, material=None, yaw=0.0):
    """A trigger box of the given size; drawn as a translucent slab when a material is given."""
    o = s.obj(name, parent, position=position, rotation=(0, yaw, 0))
    comp(o, "BoxCollider", is_trigger=True, center=[0, 0, 0], size=list(size))
    if material:
        mesh(s, "Marker", o, "box", material, (0, 0.03 - position[1], 0),
             scale=(size[0], 0.06, size[2]), shadows=False)
    return o


# --- objectives ------------------------------------------------------------------------------

def finish_level(s, layout, n, finishpoint=False):
    pose = objective_pose(ROUTES[n]["route"])
    heading = pose[1]
    # Across the whole road: a rider in the wrong lane still finishes.
    cx, cz = kerb_side(pose, -LANE)
    f = zone(s, "FinishPoint" if finishpoint else "Finish", layout, (cx, 1.5, cz),
             (city.ROAD, 3, 4), "finish", yaw=heading)
    comp(f, "Finishpoint" if finishpoint else "LevelFinish")
    source(f, FINISH)
    gate = s.obj("FinishGate", layout, position=(cx, 0, cz), rotation=(0, heading, 0))
    for side in (-1, 1):
        post = mesh(s, "Post", gate, "box", "finish_gate", (side * (city.ROAD / 2 + 0.4), 2.6, 0),
                    scale=(0.4, 5.2, 0.4))
        comp(post, "BoxCollider", is_trigger=False, center=[0, 0, 0], size=[1, 1, 1])
        fixture(post)
    mesh(s, "Banner", gate, "box", "finish_banner", (0, 5.0, 0), scale=(city.ROAD + 1.2, 0.9, 0.2))
    return f


def kerb_side(pose, across):
    """A point `across` metres right of a lane position."""
    (x, z), heading = pose
    r = rotate_y((1, 0, 0), heading)
    return (x + r[0] * across, z + r[2] * across)


def passenger_level(s, layout, n, gauge, fade, cams):
    """A passenger ride: the parking area (with its two halves) at the kerb of the pickup, the
    passenger on the pavement beside it, the drop area where the parking area goes after the
    pickup, the passenger's walk target there, and the two fixed viewpoints."""
    plan = ROUTES[n]
    pickup_pose = objective_pose(plan["route"], plan["pickup"])
    drop_pose = objective_pose(plan["route"])
    pickup_heading, drop_heading = pickup_pose[1], drop_pose[1]
    pickup = kerb_side(pickup_pose, 0.5)
    drop = kerb_side(drop_pose, 0.5)

    area_scale = (4.0, 0.05, 6.0)
    area = s.obj("ParkArea", layout, position=(pickup[0], 0.02, pickup[1]),
                 rotation=(0, pickup_heading, 0), scale=area_scale)
    comp(area, "MeshRenderer", mesh="box", cast_shadows=False, material="park_area")
    outline(s, area, area_scale)
    # Each half is 3.6 x 2 x 3.85 m, one from each end of the 6 m area; they overlap by 1.8 m
    # in the middle, so a vehicle parked at the middle, or at the middle of either half, is
    # inside both, and one parked at an end is inside one only. Sizes and offsets are divided
    # by the area's scale.
    half_size = [3.6 / area_scale[0], 2.0 / area_scale[1], 3.85 / area_scale[2]]
    halves = []
    for i, (tag, dz) in enumerate((("pick", 1.025), ("drop", -1.025))):
        h = s.obj(f"Pick_Drop_{i + 1}", area, tag=tag,
                  position=(0, 1.0 / area_scale[1], dz / area_scale[2]))
        comp(h, "BoxCollider", is_trigger=True, center=[0, 0, 0], size=half_size)
        halves.append(h)

    pickup_point = mesh(s, "PickupPoint", layout, "cylinder", "marker_pick",
                        (pickup[0], 3.0, pickup[1]), scale=(0.8, 0.1, 0.8), shadows=False)
    drop_point = mesh(s, "DropPoint", layout, "cylinder", "marker_drop",
                      (drop[0], 3.0, drop[1]), scale=(0.8, 0.1, 0.8), shadows=False)
    drop_point["active"] = False
    drop_area = s.obj("DropArea", layout, position=(drop[0], 0.02, drop[1]),
                      rotation=(0, drop_heading, 0))
    # The guide arrow points down at the pickup from above; after the pickup it takes the pose
    # of ArrowToDrop, over the drop-off.
    arrow = mesh(s, "Arrow", layout, "models/route_arrow.gltf", "city_plain",
                 (pickup[0], 5.0, pickup[1]), rotation=(90, pickup_heading, 0), shadows=False)
    arrow_to_drop = s.obj("ArrowToDrop", layout, position=(drop[0], 5.0, drop[1]),
                          rotation=(90, drop_heading, 0))
    for h in halves:
        comp(h, "CarParking", park_image=cref(gauge, "Image"), pickup_point=ref(pickup_point),
             droping_point=ref(drop_point), istrue=True, parkArea=ref(area),
             dropArea=ref(drop_area), pointingarrow1=ref(arrow),
             pointingarrow2=ref(arrow_to_drop))

    # The passenger waits on the pavement at the pickup's kerb, facing the road, and walks to
    # the vehicle; the walk ends 0.5 m from the vehicle's origin, so the model stands back from
    # its object to stop beside the vehicle rather than in it.
    stand = kerb_side(pickup_pose, 0.5 + 2.9)
    passenger = s.obj("Passenger", layout, position=(stand[0], VEHICLE_REST_HEIGHT, stand[1]),
                      rotation=(0, pickup_heading - 90, 0))
    comp(passenger, "Animator", speed=1.0, faces_motion=True)
    passenger_look(s, passenger, lift=city.KERB - VEHICLE_REST_HEIGHT, back=0.7)
    # At the drop-off the passenger appears beside the vehicle facing the pavement and walks
    # onto it.
    appear = kerb_side(drop_pose, 0.5 + 1.9)
    away = kerb_side(drop_pose, 0.5 + 6.0)
    walk_to = s.obj("PassengerWalkTo", layout, position=(away[0], VEHICLE_REST_HEIGHT, away[1]))
    drop_pos = s.obj("PassengerDropPos", layout,
                     position=(appear[0], VEHICLE_REST_HEIGHT, appear[1]),
                     rotation=(0, drop_heading + 90, 0))
    pos1_marker = s.obj("CameraStart", layout)
    comp(passenger, "Character_Animation", point=ref(walk_to), drop_pos=ref(drop_pos),
         vkit_cam=ref(cams["follow"]), pos1=ref(pos1_marker), car_cam_pos=ref(cams["car"]),
         m_animator=cref(passenger, "Animator"), speed=1.0, fadingImage=cref(fade, "Image"))

    # Fixed viewpoints of the two walks, found by name while this layout is the active one:
    # ahead of the zone and out in the road, looking back at the vehicle and the pavement.
    for name, pose in (("Pos1", pickup_pose), ("Pos2", drop_pose)):
        heading = pose[1]
        fwd = rotate_y((0, 0, 1), heading)
        eye_xz = kerb_side(pose, -2.5)
        eye = (eye_xz[0] + fwd[0] * 7.0, 2.4, eye_xz[1] + fwd[2] * 7.0)
        target_xz = kerb_side(pose, 2.0)
        target = (target_xz[0], 0.9, target_xz[1])
        s.obj(name, layout, position=eye, rotation=look_rotation(eye, target))
    return area


def outline(s, area, area_scale, line=0.18):
    """A bright line round the parking area's edge, just over its top, so the zone reads as a
    marked bay. Children of the area (which the passenger ride moves), so sizes are divided by
    its scale."""
    sx, sy, sz = area_scale
    lift = 0.5 + 0.006 / sy  # a few millimetres over the top face
    for name, pos, scale in (
            ("EdgeLeft", (-0.5 + line / 2 / sx, lift, 0), (line / sx, 0.01 / sy, 1)),
            ("EdgeRight", (0.5 - line / 2 / sx, lift, 0), (line / sx, 0.01 / sy, 1)),
            ("EdgeFront", (0, lift, 0.5 - line / 2 / sz), (1, 0.01 / sy, line / sz)),
            ("EdgeBack", (0, lift, -0.5 + line / 2 / sz), (1, 0.01 / sy, line / sz))):
        mesh(s, name, area, "box", "park_outline", pos, scale=scale, shadows=False)


CONTAINER_LEVEL = 6


def container_pose(n):
    """Where level n's container stands (the end of the yard's lane) and which way the lane
    runs toward it."""
    (x, z), heading = objective_pose(ROUTES[n]["route"])
    fwd = rotate_y((0, 0, 1), heading)
    return (x + fwd[0] * 6.0, z + fwd[2] * 6.0), heading, fwd


def fixture(o):
    """Makes a layout's solid object a kinematic body: vehicles meet it, and the navigation
    mesh leaves it out, so the one mesh baked for the city serves every layout."""
    comp(o, "Rigidbody", mass=1.0, drag=0.0, angular_drag=0.0, use_gravity=False,
         is_kinematic=True, constraints=0, center_of_mass=[0, 0, 0])
    return o


def container_shell(s):
    """The walls, roof and back of level 6's container, which stand in the yard in every
    level: solid, and part of the city's navigation mesh, which is carved round them (a
    container that came and went with its layout would need a mesh of its own)."""
    (cx, cz), heading, _ = container_pose(CONTAINER_LEVEL)
    # Its own +z points back at the rider, so its open end faces the lane.
    c = s.obj("HarbourContainer", position=(cx, 0.0, cz), rotation=(0, heading + 180, 0))
    city.solid(s, "Roof", c, "box", "container", (0, 2.85, 0), (3.0, 0.1, 12.0))
    for side in (-1, 1):
        city.solid(s, "Wall", c, "box", "container", (side * 1.45, 1.4, 0), (0.1, 2.8, 12.0))
    city.solid(s, "Back", c, "box", "container", (0, 1.4, -5.95), (3.0, 2.8, 0.1))
    return c


def container(s, layout, n):
    """Level 6's doors, lift and trigger at the open end of the container (container_shell):
    the doors and the lift open (their animators are switched on) as the player drives up,
    and the finish waits inside. The door panels are solid (fixture); the trigger stands far
    enough out that a rider at city speed finds them open."""
    (cx, cz), heading, fwd = container_pose(n)
    c = s.obj("Container", layout, position=(cx, 0.0, cz), rotation=(0, heading + 180, 0))
    animators = container_doors(s, c)
    trigger = zone(s, "ContainerTrigger", c, (0, 1, 20.0), (6.0, 2, 2))
    comp(trigger, "OpenContainer", leftDoor=cref(animators[0], "Animator"),
         rightDoor=cref(animators[1], "Animator"), upLift=cref(animators[2], "Animator"))
    return (cx + fwd[0] * 1.0, cz + fwd[2] * 1.0), heading


def container_doors(s, container_obj):
    """The container's two doors, shut across its open end, and its lift (the floor plate).
    Each door hangs on a hinge just inside a wall; the hinge's Animator, once enabled, swings
    the door inward in 1 s until it lies along its wall, so an opening door never sweeps the
    lane the rider comes in by. Returns the hinges and the lift, whose animators OpenContainer
    enables."""
    hinge_x, width = 1.36, 1.36  # the walls' inner faces are 1.4 from the middle
    doors = []
    for name, side in (("LeftDoor", -1), ("RightDoor", 1)):
        hinge = s.obj(name, container_obj, position=(side * hinge_x, 1.4, 6.0))
        comp(hinge, "Animator", enabled=False, speed=1.0, controller="Clip", state="Open",
             moves_object=True, to_position=[side * hinge_x, 1.4, 6.0],
             to_rotation=[0.0, -side * 90.0, 0.0], move_seconds=1.0)
        panel = mesh(s, "Panel", hinge, "box", "container_door", (-side * width / 2, 0, 0),
                     scale=(width, 2.7, 0.08))
        comp(panel, "BoxCollider", is_trigger=False, center=[0, 0, 0], size=[1, 1, 1])
        fixture(panel)
        doors.append(hinge)
    lift = mesh(s, "UpLift", container_obj, "box", "container_door", (0, 0.05, 0),
                scale=(2.8, 0.1, 11.8))
    comp(lift, "Animator", enabled=False, speed=1.0)
    return doors + [lift]


def container_finish(s, layout, n):
    (x, z), heading = container(s, layout, n)
    f = zone(s, "FinishPoint", layout, (x, 1.5, z), (2.6, 3, 3), "finish", yaw=heading)
    comp(f, "Finishpoint")
    source(f, FINISH)


def tunnel_triggers(s, layout):
    """The camera changes its view at each portal of the city's tunnel."""
    t = s.obj("Tunnel", layout)
    for name, z in (("Entry", city.TUNNEL_Z[0] - 1), ("Exit", city.TUNNEL_Z[1] + 1)):
        trig = zone(s, f"Tunnel{name}", t, (city.TUNNEL_X, 1.5, z), (city.ROAD, 3, 1))
        comp(trig, "Tunnel_camera")


def energy_bar(s, layout, panels, seconds):
    """A bar in the top-left corner that drains in `seconds` and fails the level when empty.
    The bar itself is in the HUD's in-play part ("GamePlay"), so it goes with the rest of the
    HUD under the pause and result panels; the layout's "EnergyCanvas" carries its Energy_Bar
    and shows the bar while the layout is active (ShownWithLayout)."""
    holder = s.obj("EnergyCanvas", layout)
    bar = filled_slider(s, "EnergyBar", panels["gameplay"], 190, -40, 300, 28, BAR_FILL, 1.0,
                        anchor=(0, 1))
    bar["active"] = False
    label = s.obj("Label", bar)
    stretch(label)
    text(label, "ENERGY", 20)
    comp(holder, "Energy_Bar", energybar=cref(bar, "Slider"),
         levelfailed=ref(panels["failed"]), gameplay=ref(panels["gameplay"]),
         vkit_canvas=ref(panels["vkit_canvas"]), full_bar_seconds=float(seconds))
    comp(holder, "ShownWithLayout", shown=[ref(bar)])


def layouts(s, parent, gauge, fade, cams, panels, carried, level_time):
    """The ten layouts under `parent`; `carried` are the objects each layout's start moves
    (the vehicles and their cameras); `level_time` the time limits, level 1 first (an energy
    bar lasts as long as its level's clock)."""
    s.materials.update(materials())
    container_shell(s)
    levels = []
    for n in range(1, 11):
        layout = s.obj(f"Level{n}", parent, active=False)
        levels.append(layout)
        plan = ROUTES[n]
        if plan["kind"] == "ride":
            passenger_level(s, layout, n, gauge, fade, cams)
        elif plan.get("container"):
            container_finish(s, layout, n)
        else:
            finish_level(s, layout, n, finishpoint=plan.get("finishpoint", False))
        if plan.get("tunnel"):
            tunnel_triggers(s, layout)
        if plan.get("energy_bar"):
            energy_bar(s, layout, panels, level_time[n - 1])
        add_route(s, layout, n, [ref(o) for o in carried], s.materials)
    return levels

