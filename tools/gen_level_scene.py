#!/usr/bin/env python3
"""Writes the level scene (build index 1) to assets/scenes/level.json, and the three rider
textures it shares with the menu to assets/textures/riders/ (its sounds are the game's shared
ones). The building blocks are in tools/scene_kit.py.

Run from anywhere after a build: python3 tools/gen_level_scene.py [--assets DIR] [--pillion
PROGRAM] (enum names are checked against `pillion types`). The output is deterministic, so a
re-run only changes what this script changes.

The scene: the level controller G_manager (with Gm, the drop-off step) and its HUD, the pause,
failure, completion and rate panels with buttons bound to its handlers by name; the four player
vehicles (inactive, tagged "Player"; start-up activates the saved one) with the car kit's
controller, the bike kit's bike and an on-screen control set each, drawn with the models of
tools/vehicle_looks.py; the follow camera and the car kit's camera; the rider material with
three rider textures; music and click sources; the city under "City" (tools/city.py) with
barriers along its edges; and under LevelManager the ten level layouts (tools/level_layouts.py,
placed along the routes of tools/level_routes.py), one per level, all inactive until
LevelManager shows the one "LevelLoad" names.

Hand edits: anything under a root object named "Hand" in the existing level.json (made in
`pillion editor`) is carried into the new file (tools/hand_edits.py); every other object is
the generator's and is rewritten. Run tools/gen_models.py first when the models change, and
tools/bake-navmeshes.sh after.
"""

import os

import city
import guide_hud
import hand_edits
import level_layouts
import level_people
import vehicle_looks
import level_traffic
from scene_kit import (BUTTON_DARK, RADIAL_FILL, RIDER_TEXTURES, SPOT, Scene, Ui, assets_dir,
                       canvas, comp, cref, image, level_time_limits, mesh, promo_titles, rect,
                       ref, source, stretch, text, write_png, write_rider_textures, write_scene)

SPAWN = (0.0, 0.55, 0.0)  # where the player's vehicle starts, facing +z

# The ground of the city: its centre (x, z) and half its side, in metres. The world's edge
# barriers stand along it.
GROUND_CENTRE = ((city.BOUNDS[0] + city.BOUNDS[1]) / 2, (city.BOUNDS[2] + city.BOUNDS[3]) / 2)
GROUND_HALF = (city.BOUNDS[1] - city.BOUNDS[0]) / 2

# The game's shared sounds (tools/make_sounds.py).
MUSIC = "sounds/music_level.ogg"
CLICK = "sounds/click.wav"
FINISH = "sounds/level_complete.wav"
FAIL = "sounds/level_failed.wav"
SPLASH = "sounds/splash.wav"
ENGINE = "sounds/engine_loop.wav"
CRASH = "sounds/crash.wav"

# --- colours (r, g, b, a) ---
HUD_BACK = [0.05, 0.06, 0.1, 0.7]
CONTROL = [1, 1, 1, 0.9]
DASH_BACK = [0.06, 0.07, 0.11, 1]  # opaque: the bike's tyre sits just behind it
DIAL = [0.16, 0.18, 0.24, 1]
NEEDLE = [0.95, 0.25, 0.15, 1]
MARK = [0.85, 0.85, 0.9, 1]
BAR_BACK_DARK = [0.2, 0.2, 0.25, 1]
GAUGE = [0.3, 0.85, 0.45, 1]
BAR_FILL = [0.95, 0.8, 0.15, 1]
REASON = [1.0, 0.78, 0.35, 1]


# --- the edge of the world --------------------------------------------------------------------

def solid_box(scene, name, parent, material, position, size):
    """A box you can drive against: drawn and with a collider of the same size."""
    o = mesh(scene, name, parent, "box", material, position, scale=size)
    comp(o, "BoxCollider", is_trigger=False, center=[0, 0, 0], size=[1, 1, 1])
    return o


def zone(scene, name, parent, position, size):
    """A trigger box of the given world size."""
    o = scene.obj(name, parent, position=position)
    comp(o, "BoxCollider", is_trigger=True, center=[0, 0, 0], size=list(size))
    return o


def world_edges(s, centre, half):
    """Barriers along the four edges of the ground, so no vehicle can leave the playable area,
    and under the whole world a zone that fails the level for anything that falls anyway."""
    edges = s.obj("WorldEdges")
    cx, cz = centre
    height, thick = 4.0, 2.0
    for name, x, z, sx, sz in (("North", cx, cz + half + thick / 2, 2 * half + 2 * thick, thick),
                               ("South", cx, cz - half - thick / 2, 2 * half + 2 * thick, thick),
                               ("East", cx + half + thick / 2, cz, thick, 2 * half),
                               ("West", cx - half - thick / 2, cz, thick, 2 * half)):
        solid_box(s, f"Barrier{name}", edges, "barrier", (x, height / 2, z), (sx, height, sz))
    # Far wider than the ground, and deep, so a body falling fast from anywhere is caught.
    fall = zone(s, "FallOut", edges, (cx, -40.0, cz), (8 * half, 40.0, 8 * half))
    comp(fall, "OutOfWorld")
    return edges


# --- the player's vehicles, cameras and controls --------------------------------------------

WALK_TURN_RATE = 45.0  # degrees per second on the spot at full steering

VEHICLES = [  # (length, top speed km/h): the dearer, the faster
    (2.0, 90.0),
    (2.1, 105.0),
    (2.2, 120.0),
    (2.3, 135.0),
]


CAR = 3  # the fourth vehicle is a car on four wheels
CAR_LENGTH = 3.3  # as drawn, bumper to bumper (tools/gen_models.py, compact_car)


def body_width(index):
    """The fourth vehicle is the car: its body is as wide as it is drawn, so it meets walls and
    traffic where the player sees it meet them."""
    return 1.6 if index == CAR else 0.8


def body_length(index, length):
    return CAR_LENGTH if index == CAR else length


def vehicle(s, parent, index, length, top_speed):
    """One player vehicle: a two-wheeled bike driven by the car kit's controller, with the bike
    kit's bike on the same object for the gearbox, the balance and the engine sound; the fourth
    is the car (car_vehicle)."""
    if index == CAR:
        return car_vehicle(s, parent, index, top_speed)
    v = s.obj(f"Bike{index + 1}", parent, active=False, tag="Player", position=SPAWN)
    comp(v, "Rigidbody", mass=220.0, drag=0.05, angular_drag=0.5, use_gravity=True,
         is_kinematic=False, constraints=0, center_of_mass=[0, -0.3, 0])
    comp(v, "BoxCollider", is_trigger=False, center=[0, 0.25, 0],
         size=[body_width(index), 0.9, length])
    source(v, ENGINE, loop=True, play_on_awake=True, volume=0.5, spatial=1.0)
    comp(v, "CrashSound", clip=CRASH)
    wheels = {}
    for wname, z in (("FrontWheel", 0.42), ("RearWheel", -0.42)):
        w = s.obj(wname, v, position=(0, 0.0, z * length))
        # Spring and damper suit 110 kg a wheel at the 0.02 s physics step (a stiffer damper
        # overshoots within one step and shakes the body).
        comp(w, "WheelCollider", center=[0, 0, 0], radius=0.33, suspension_distance=0.2,
             suspension_spring=13000.0, suspension_damper=1650.0, target_position=0.5,
             friction=1.6, roll_influence=0.05)
        wheels[wname] = w
    model, _ = vehicle_looks.vehicle_look(s, v, index)
    pillion_passenger(s, v, model, index)
    # A rider nosed into a wall walks the vehicle round on the spot (walk_turn_rate).
    comp(v, "CarController", front_wheels=[cref(wheels["FrontWheel"], "WheelCollider")],
         rear_wheels=[cref(wheels["RearWheel"], "WheelCollider")], top_speed=top_speed,
         walk_turn_rate=WALK_TURN_RATE)
    comp(v, "BikeControl", front_wheel=cref(wheels["FrontWheel"], "WheelCollider"),
         rear_wheel=cref(wheels["RearWheel"], "WheelCollider"), lean_model=ref(model),
         engine_sound=cref(v, "AudioSource"), top_speed=top_speed)
    return v


def car_vehicle(s, parent, index, top_speed):
    """The car: a 900 kg body on four wheels where the model draws them, driven by the car
    kit's controller alone (no bike: it neither leans nor balances) and followed by the car
    kit's camera (the follow camera's CarCamera, see cameras()). Its headlamps answer Q
    (car_light_control)."""
    v = s.obj(f"Bike{index + 1}", parent, active=False, tag="Player", position=SPAWN)
    comp(v, "Rigidbody", mass=900.0, drag=0.05, angular_drag=0.5, use_gravity=True,
         is_kinematic=False, constraints=0, center_of_mass=[0, -0.25, 0])
    comp(v, "BoxCollider", is_trigger=False, center=[0, 0.3, 0.05],
         size=[body_width(index), 0.9, CAR_LENGTH])
    source(v, ENGINE, loop=True, play_on_awake=True, volume=0.5, spatial=1.0)
    comp(v, "CrashSound", clip=CRASH)
    wheels = {}
    for wname, x, z in (("FrontLeftWheel", -0.74, 1.05), ("FrontRightWheel", 0.74, 1.05),
                        ("RearLeftWheel", -0.74, -1.05), ("RearRightWheel", 0.74, -1.05)):
        w = s.obj(wname, v, position=(x, 0.0, z))
        # 225 kg a wheel: the bikes' spring and damper for 110 kg, doubled.
        comp(w, "WheelCollider", center=[0, 0, 0], radius=0.33, suspension_distance=0.2,
             suspension_spring=26000.0, suspension_damper=3300.0, target_position=0.5,
             friction=1.6, roll_influence=0.1)
        wheels[wname] = w
    model, _ = vehicle_looks.vehicle_look(s, v, index)
    pillion_passenger(s, v, model, index)
    comp(v, "CarController",
         front_wheels=[cref(wheels["FrontLeftWheel"], "WheelCollider"),
                       cref(wheels["FrontRightWheel"], "WheelCollider")],
         rear_wheels=[cref(wheels["RearLeftWheel"], "WheelCollider"),
                      cref(wheels["RearRightWheel"], "WheelCollider")],
         top_speed=top_speed, walk_turn_rate=WALK_TURN_RATE)
    for side in (-1, 1):
        lamp = s.obj("Headlamp", v, position=(side * 0.55, 0.45, 1.72))
        comp(lamp, "Light", type=SPOT, color=[1.0, 0.95, 0.85, 1], intensity=2.0, range=30.0,
             spot_angle=50.0, shadows=False)
        comp(lamp, "car_light_control", interior_light_bool=False)
    return v


def pillion_passenger(s, vehicle_obj, model, index):
    """The passenger seated behind the rider, shown only while the passenger rides."""
    seated = vehicle_looks.pillion_look(s, model, index)
    comp(vehicle_obj, "PillionPassenger", seated=ref(seated))


# The on-screen controls' pictures: a round translucent pad with a white arrow.
CONTROL_SPRITES = {name: f"textures/controls/{name}.png" for name in
                   ("arrow_left", "arrow_right", "arrow_up", "arrow_down")}


def write_control_sprites(assets, size=96, samples=3):
    """Draws the four arrow pads (supersampled for smooth edges)."""
    # The arrow pointing up, as a triangle head on a shaft, in -1...1 with y up.
    def in_arrow(x, y):
        head = y >= 0.0 and y <= 0.62 and abs(x) <= (0.62 - y) * 1.05
        shaft = -0.55 <= y < 0.02 and abs(x) <= 0.2
        return head or shaft

    turn = {"arrow_up": lambda x, y: (x, y), "arrow_down": lambda x, y: (x, -y),
            "arrow_left": lambda x, y: (y, -x), "arrow_right": lambda x, y: (-y, x)}
    for name, path in CONTROL_SPRITES.items():
        def pixel(px, py, to_up=turn[name]):
            arrow = disc = ring = 0
            for i in range(samples):
                for j in range(samples):
                    x = (px + (i + 0.5) / samples) / size * 2 - 1
                    y = 1 - (py + (j + 0.5) / samples) / size * 2
                    r = (x * x + y * y) ** 0.5
                    if r > 0.98:
                        continue
                    if in_arrow(*to_up(x, y)):
                        arrow += 1
                    elif r > 0.88:
                        ring += 1
                    else:
                        disc += 1
            n = samples * samples
            a = (arrow * 255 + ring * 200 + disc * 90) / n
            if a == 0:
                return (0, 0, 0, 0)
            # Colour weighted by each part's opacity: white arrow and ring, dark disc.
            c = (arrow * 255 * 255 + ring * 200 * 235 + disc * 90 * 30) / (a * n)
            return (int(c), int(c), int(c), int(a))
        write_png(os.path.join(assets, path), size, size, pixel, alpha=True)


def controls(s, ui, parent, index):
    """The on-screen control set of one vehicle: steering arrows at the bottom left, throttle
    and brake at the bottom right, where thumbs rest on a phone held in landscape. Each is held
    by a finger or the mouse and drives the same input axes as the keys. Each pair keeps within
    280 reference pixels of its side, so even a 4:3 window leaves the dashboard between them."""
    c = s.obj(f"Controls{index + 1}", parent, active=False)
    stretch(c)
    for name, x, y, anchor, sprite, axis, value in (
            ("Left", 82, 90, (0, 0), "arrow_left", "Horizontal", -1.0),
            ("Right", 218, 90, (0, 0), "arrow_right", "Horizontal", 1.0),
            ("Accelerate", -82, 130, (1, 0), "arrow_up", "Vertical", 1.0),
            ("Brake", -218, 90, (1, 0), "arrow_down", "Vertical", -1.0)):
        o = s.obj(name, c)
        rect(o, x, y, 124, 124, anchor)
        image(o, CONTROL, raycast=True, sprite=CONTROL_SPRITES[sprite])
        comp(o, "InputButton", axis=axis, axis_value=value, button="")
    return c


def dashboard(s, parent):
    """The bike's dashboard at the bottom of the screen: the rev counter with its needle, the
    speed and gear readouts and the shift-power bar. Every bike's BikeGUI draws into it (only
    the active bike runs)."""
    dash = s.obj("Dashboard", parent)
    rect(dash, 0, 100, 340, 170, anchor=(0.5, 0))
    image(dash, DASH_BACK, raycast=False)
    dial = s.obj("Tachometer", dash)
    rect(dial, -85, 5, 150, 150)
    image(dial, DIAL, raycast=False, fill_method=RADIAL_FILL, fill_amount=1.0)
    # Marks every 1000 rpm and a red one where the needle stops (5300 rpm), at the needle's
    # angle for that rpm (rpm / 20 - 175, turned the other way). Each mark turns about the
    # dial's centre: its pivot lies 54 px below it.
    for rpm in (0, 1000, 2000, 3000, 4000, 5000, 5300):
        mark = s.obj(f"Mark{rpm}", dial, rotation=(0, 0, -min(rpm / 20 - 175, 90)))
        comp(mark, "RectTransform", anchor_min=[0.5, 0.5], anchor_max=[0.5, 0.5],
             pivot=[0.5, -5.4], anchored_position=[0, 0], size_delta=[3, 10])
        image(mark, NEEDLE if rpm == 5300 else MARK, raycast=False)
    # The needle turns about its foot at the dial's centre.
    needle = s.obj("Needle", dial)
    comp(needle, "RectTransform", anchor_min=[0.5, 0.5], anchor_max=[0.5, 0.5],
         pivot=[0.5, 0.0], anchored_position=[0, 0], size_delta=[6, 66])
    image(needle, NEEDLE, raycast=False)
    hub = s.obj("Hub", dial)
    rect(hub, 0, 0, 14, 14)
    image(hub, [0.1, 0.1, 0.1, 1], raycast=False)
    speed = s.obj("Speed", dash)
    rect(speed, 80, 35, 150, 70)
    text(speed, "0", 52)
    unit = s.obj("Unit", dash)
    rect(unit, 80, -5, 150, 26)
    text(unit, "km/h", 20)
    # The gear sits in the dial's corner the needle never sweeps (below, to the right).
    gear = s.obj("Gear", dial)
    rect(gear, 40, -45, 50, 40)
    text(gear, "N", 30)
    bar_back = s.obj("ShiftBarBack", dash)
    rect(bar_back, 80, -50, 150, 16)
    image(bar_back, BAR_BACK_DARK, raycast=False)
    # The bar grows from its left edge.
    bar = s.obj("ShiftBar", bar_back)
    comp(bar, "RectTransform", anchor_min=[0, 0], anchor_max=[1, 1], pivot=[0.0, 0.5],
         anchored_position=[0, 0], size_delta=[0, 0])
    image(bar, BAR_FILL, raycast=False)
    bar["scale"] = [0.0, 1.0, 1.0]
    return {"needle": needle, "bar": bar, "speed": speed, "gear": gear}


# --- the parking gauge ----------------------------------------------------------------------

GAUGE_SPRITES = {"ring": "textures/hud/gauge_ring.png", "frame": "textures/hud/gauge_frame.png"}
# Radii of the ring's band, as parts of the sprite's half width.
RING_OUTER, RING_INNER = 0.9, 0.64


def write_gauge_sprites(assets, size=128, samples=3):
    """The gauge's ring (white, tinted by the Image) and its frame: a dark disc with a dark
    track under the ring and light rims at both of its edges (supersampled for smooth edges)."""
    def draw(path, shade):
        def pixel(px, py):
            c = a = 0.0
            for i in range(samples):
                for j in range(samples):
                    x = (px + (i + 0.5) / samples) / size * 2 - 1
                    y = (py + (j + 0.5) / samples) / size * 2 - 1
                    grey, alpha = shade((x * x + y * y) ** 0.5)
                    c += grey * alpha
                    a += alpha
            n = samples * samples
            return (int(c / a * 255) if a else 0,) * 3 + (int(a / n * 255),)
        write_png(os.path.join(assets, path), size, size, pixel, alpha=True)

    def ring(r):
        return (1.0, 1.0) if RING_INNER <= r <= RING_OUTER else (0.0, 0.0)

    def frame(r):
        if r > 1.0:
            return (0.0, 0.0)
        if r > RING_OUTER + 0.02 or RING_INNER - 0.06 <= r < RING_INNER - 0.02:
            return (0.92, 1.0)  # the rims
        if RING_INNER - 0.02 <= r <= RING_OUTER + 0.02:
            return (0.08, 0.75)  # the track the fill runs along
        return (0.06, 0.85)  # the middle
    draw(GAUGE_SPRITES["ring"], ring)
    draw(GAUGE_SPRITES["frame"], frame)


def park_gauge(s, hud):
    """The parking gauge: a ring that fills (the parking zones' park_image, shown while they
    fill it) over a framed track, with its label on a plate below, standing on the screen
    above the parking area (ParkGaugeFrame). The frame comes first so the ring is drawn over
    it."""
    frame = s.obj("ParkGaugeFrame", hud)
    rect(frame, 0, 60, 156, 156)
    image(frame, [1, 1, 1, 1], raycast=False, sprite=GAUGE_SPRITES["frame"], enabled=False)
    gauge = s.obj("ParkGauge", hud, active=False)
    rect(gauge, 0, 60, 156, 156)
    image(gauge, GAUGE, raycast=False, fill_method=RADIAL_FILL, fill_amount=0.0,
          sprite=GAUGE_SPRITES["ring"])
    plate = s.obj("Label", gauge)
    rect(plate, 0, -102, 170, 38)
    image(plate, HUD_BACK, raycast=False)
    label = s.obj("Text", plate)
    stretch(label)
    text(label, "PARKING", 24)
    comp(frame, "ParkGaugeFrame", gauge=ref(gauge), fallback=[0, 60])
    return gauge


# --- the scene --------------------------------------------------------------------------------

def build(assets):
    s = Scene("level")
    s.materials = {
        # The rider's jacket: start-up puts the saved rider's texture on it.
        "rider": {"color": [1, 1, 1, 1], "texture": RIDER_TEXTURES[0]},
        "barrier": {"color": [0.85, 0.45, 0.1, 1]},
        "tyre": {"color": [0.05, 0.05, 0.05, 1]},
    }
    s.materials.update(vehicle_looks.materials())

    manager = s.obj("G_manager")
    audio = s.obj("Audio", manager)
    music = s.obj("GameMusic", audio)
    source(music, MUSIC, loop=True, play_on_awake=True, volume=0.5)
    click = s.obj("ButtonClick", audio)
    source(click, CLICK)

    sun = city.sun(s)
    city.build_city(s)
    world_edges(s, GROUND_CENTRE, GROUND_HALF)

    vehicles_root = s.obj("Vehicles")
    bikes = [vehicle(s, vehicles_root, i, *VEHICLES[i]) for i in range(4)]
    cams = cameras(s)

    # --- HUD and panels ---
    hud = canvas(s, "Canvas")
    ui = Ui(s, manager, "G_manager", button_w=260, button_h=76, button_size=30)

    timebar = s.obj("TimeBar", hud)
    rect(timebar, 0, -45, 220, 70, anchor=(0.5, 1))
    image(timebar, HUD_BACK, raycast=False)
    timer = s.obj("Timer", timebar)
    stretch(timer)
    text(timer, "00:00", 44)

    gameplay = s.obj("GamePlay", hud)
    stretch(gameplay)
    control_sets = [controls(s, ui, gameplay, i) for i in range(4)]
    dash = dashboard(s, gameplay)
    for bike in bikes:
        comp(bike, "BikeGUI", tachometerNeedle=cref(dash["needle"], "Image"),
             barShiftGUI=cref(dash["bar"], "Image"), speedText=cref(dash["speed"], "Text"),
             GearText=cref(dash["gear"], "Text"))
    ui.button("PauseButton", gameplay, "II", -65, -65, "Pause", w=90, h=90, colour=BUTTON_DARK,
              anchor=(1, 1), size=40)
    # The route guide: pointer, distance and objective at the top, the corner map at the right.
    guide_hud.build(s, manager, gameplay)

    gauge = park_gauge(s, hud)

    # The full-screen fade of the passenger ride: drawn only while its Image is enabled, and
    # never takes a touch.
    fade = s.obj("FadeImage", hud)
    stretch(fade)
    image(fade, [1, 1, 1, 0], raycast=False, enabled=False)

    pause = ui.panel("PausePanel", hud, False)
    ui.label("Title", pause, "PAUSED", 0, 230, w=600, size=56)
    ui.button("Resume", pause, "RESUME", 0, 100, "Resume")
    ui.button("Restart", pause, "RESTART", 0, 0, "Restart")
    ui.button("MainMenu", pause, "MAIN MENU", 0, -100, "Mainmenu")
    titles = promo_titles(assets)
    for i in range(5):
        ui.button(f"PromoTitle{i + 1}", pause, titles[i], -420 + i * 210, -260,
                  f"OpenPromoTitle{i + 1}", w=190, h=70, colour=BUTTON_DARK, size=19)

    failed = ui.panel("FailedPanel", hud, False)
    ui.label("Title", failed, "LEVEL FAILED", 0, 200, w=700, size=60)
    # Why: FailureReason fills the line when the panel shows.
    reason = ui.label("Reason", failed, "", 0, 135, w=900, size=34, colour=REASON)
    comp(reason, "FailureReason")
    ui.button("Retry", failed, "RETRY", 0, 40, "GamePlay_Restart")
    ui.button("MainMenu", failed, "MAIN MENU", 0, -60, "Mainmenu")

    complete = ui.panel("CompletePanel", hud, False)
    ui.label("Title", complete, "LEVEL COMPLETE", 0, 250, w=700, size=60)
    ui.label("ScoreLabel", complete, "REWARD", -120, 150, w=240, size=30)
    score = ui.label("Score", complete, "0", 120, 150, w=240, size=40)
    ui.label("TimeLabel", complete, "TIME", -120, 90, w=240, size=30)
    best = ui.label("BestTime", complete, "00:00", 120, 90, w=240, size=40)
    next_button = ui.button("Next", complete, "NEXT", 0, -20, "Nextclick")
    ui.button("Replay", complete, "REPLAY", -300, -130, "Restart", w=240)
    ui.button("MainMenu", complete, "MAIN MENU", 300, -130, "Mainmenu", w=240)
    ui.button("MoreGames", complete, "MORE GAMES", 0, -260, "Link1", w=240, h=60,
              colour=BUTTON_DARK, size=24)

    rate = ui.panel("RateUsPanel", hud, False)
    ui.label("Title", rate, "ENJOYING THE RIDE?", 0, 150, w=800, size=52)
    ui.label("Info", rate, "Rate us in the store!", 0, 80, w=700, size=30)
    ui.button("RateUs", rate, "RATE US", -160, -60, "RateUs")
    ui.button("NotNow", rate, "NOT NOW", 160, -60, "Notnow", colour=BUTTON_DARK)

    loading = ui.panel("LoadingBar", hud, False, colour=[0.03, 0.04, 0.07, 1])
    ui.label("Text", loading, "LOADING...", 0, 0, w=600, size=48)

    # The car kit's own HUD canvas (hidden with the in-play HUD when the energy bar empties).
    vkit_canvas = canvas(s, "VkitCanvas")

    panels = {"failed": failed, "gameplay": gameplay, "vkit_canvas": vkit_canvas}

    level_manager = s.obj("LevelManager")
    # A level's energy bar lasts as long as its clock (the game's time table), so the bar never
    # ends a level before the clock could.
    levels = level_layouts.layouts(s, level_manager, gauge, fade, cams, panels,
                                   bikes + [cams["follow"], cams["car"]], level_time_limits())
    add_traffic(s, levels, bikes)
    level_people.downtown_people(s)
    add_daylight(s, levels, sun)
    comp(level_manager, "LevelManager", Levels=[ref(o) for o in levels],
         nextLevelButton=ref(next_button))

    comp(manager, "G_manager",
         bike1=ref(bikes[0]), bike2=ref(bikes[1]), bike3=ref(bikes[2]), bike4=ref(bikes[3]),
         control1=ref(control_sets[0]), control2=ref(control_sets[1]),
         control3=ref(control_sets[2]), control4=ref(control_sets[3]),
         # Used only when no layout is active (the scene opened without a level chosen).
         set_time=120.0,
         timer=cref(timer, "Text"), besttime=cref(best, "Text"), levelscore=cref(score, "Text"),
         levelfailed_panel=ref(failed), levelpause_panel=ref(pause),
         levelcomplete_panel=ref(complete), gamePlay=ref(gameplay), rateuspanel=ref(rate),
         timebar=ref(timebar), levels=[ref(o) for o in levels], vkit_cam=ref(cams["follow"]),
         loading_bar=ref(loading), gameMusic=cref(music, "AudioSource"),
         buttonClick=cref(click, "AudioSource"), ChangeMaterialTexture="rider",
         TexToChange=RIDER_TEXTURES)
    comp(manager, "Gm")
    comp(manager, "LevelInput")
    return s.doc()


# --- the hour of each level ----------------------------------------------------------------

# The day wears on as the levels get harder: afternoon for the first five, a low golden sun for
# the next two, dusk with the street lamps lit for the last three. (sun colour, sun strength,
# sky colour, lamps lit)
HOURS = {
    "afternoon": (city.SUN_COLOUR, 1.15, city.SKY, False),
    "evening": ([1.0, 0.72, 0.45, 1], 1.0, [0.86, 0.7, 0.58, 1], True),
    "dusk": ([0.85, 0.5, 0.38, 1], 0.55, [0.36, 0.34, 0.5, 1], True),
}
LEVEL_HOURS = ["afternoon"] * 5 + ["evening"] * 2 + ["dusk"] * 3


def add_daylight(s, levels, sun):
    """Each layout sets its hour when it is shown (Daylight): the sun, the sky and fog, and the
    street lamps under "City"."""
    city_root = next(o for o in s.roots if o["name"] == "City")
    for layout, hour in zip(levels, LEVEL_HOURS):
        sun_colour, strength, sky, lamps = HOURS[hour]
        comp(layout, "Daylight", sun=cref(sun, "Light"), sun_color=sun_colour,
             sun_intensity=strength, sky=sky, street_lights=ref(city_root), lamps_on=lamps)


# --- traffic -----------------------------------------------------------------------------------

def add_traffic(s, levels, bikes):
    """City traffic (tools/level_traffic.py): car templates, a road with its spawner in every
    layout, buses, drones and a sweeper; and what the traffic's rays see of the player."""
    s.materials.update(level_traffic.MATERIALS)
    templates = level_traffic.car_templates(s)
    level_traffic.level_traffic(s, levels, templates)
    for index, (bike, (length, _)) in enumerate(zip(bikes, VEHICLES)):
        level_traffic.player_sensors(s, bike, body_length(index, length), body_width(index))


# --- cameras ------------------------------------------------------------------------------

def cameras(s):
    """The rendered camera follows the bike (the bike kit's follow camera); the car kit's camera
    moves the "Vkit_MainCamera" rig behind the vehicle in its current view, the place the
    camera returns to after the pickup. The passenger walks take the rendered camera to their
    fixed viewpoints."""
    follow = s.obj("Vkit_Camera", tag="MainCamera", position=(0, 2.4, -4.5), rotation=(12, 0, 0))
    comp(follow, "Camera", field_of_view=60.0, near_clip=0.3, far_clip=600.0, depth=0,
         background=city.SKY)
    comp(follow, "AudioListener")
    comp(follow, "BikeCamera", distance=4.5, height=1.8, look_height=1.0, look_ahead=2.0,
         position_damping=5.0, rotation_damping=8.0)
    # K (or a button) saves a 4K picture; Space is the handbrake here, so it takes none.
    comp(follow, "TakeSnapshot", resWidth=3840, resHeight=2160, space_captures=False)
    # Behind the car, the car kit's own camera follows it (the game switches it on in place of
    # the bike's when the car is driven).
    comp(follow, "CarCamera", enabled=False, view=0)
    car = s.obj("Vkit_MainCamera", position=(0, 2.8, -6), rotation=(12, 0, 0))
    comp(car, "CarCamera", view=0)
    return {"follow": follow, "car": car}



def main():
    assets = assets_dir(__doc__.split("\n")[0])
    doc = build(assets)
    for note in hand_edits.carry_hand_edits(os.path.join(assets, "scenes", "level.json"), doc):
        print(note)
    write_scene(assets, "level.json", doc)
    write_rider_textures(assets)
    write_control_sprites(assets)
    write_gauge_sprites(assets)
    guide_hud.write_sprites(assets)


if __name__ == "__main__":
    main()
