"""The route guide on the level's HUD (tools/gen_level_scene.py calls build() with the in-play
HUD): the RouteGuide on the level controller's object, and under the HUD its GuideHud and
CornerMap with their widgets —

- at the top, under the clock: a pointer on a dark disc that turns toward where the route goes
  next, the distance to the objective beside it, and the objective in a line underneath;
- across the upper middle, for a few seconds when an objective begins: the objective in large
  words;
- in the top right corner, under the pause button: the corner map, turning with the vehicle.

write_sprites() draws the pointer, the vehicle's arrowhead and the objective's ring.
"""

import math
import os

from scene_kit import cref, comp, image, rect, ref, stretch, text, write_png

SPRITES = {name: f"textures/guide/{name}.png" for name in ("pointer", "vehicle", "objective")}

BACK = [0.05, 0.06, 0.1, 0.7]
BANNER_BACK = [0.05, 0.06, 0.1, 0.8]
MAP_FRAME = [0.04, 0.05, 0.08, 0.9]
MAP_NOTHING = [0.11, 0.12, 0.15, 1]  # the map picture's own colour where nothing is
WHITE = [1, 1, 1, 1]
GOLD = [1.0, 0.85, 0.25, 1]

MAP_SIZE = 228  # reference pixels, the frame 5 px wider all round
TEXT_LEFT = "MiddleLeft"


def build(s, manager, gameplay):
    """Adds the guide to the level controller's object `manager` and the HUD `gameplay`;
    returns the RouteGuide's component reference."""
    comp(manager, "RouteGuide", lookAhead=10.0, lookAheadSeconds=2.0, offRoute=6.0,
         replanInterval=0.25, cornerSwing=12.0, cornerRoom=8.0)
    guide_ref = cref(manager, "RouteGuide")

    guide = s.obj("Guide", gameplay)
    stretch(guide)
    readout = s.obj("Readout", guide)
    stretch(readout)
    panel = s.obj("Pointer", readout)
    rect(panel, 0, -130, 270, 84, anchor=(0.5, 1))
    image(panel, BACK, raycast=False)
    pointer = s.obj("Arrow", panel)
    rect(pointer, -88, 0, 76, 76)
    image(pointer, WHITE, raycast=False, sprite=SPRITES["pointer"])
    distance = s.obj("Distance", panel)
    rect(distance, 45, 0, 170, 60)
    text(distance, "0 m", 40)
    distance["components"][-1]["fields"]["alignment"] = TEXT_LEFT
    line = s.obj("ObjectiveLine", readout)
    rect(line, 0, -195, 560, 36, anchor=(0.5, 1))
    image(line, BACK, raycast=False)
    line_text = s.obj("Text", line)
    stretch(line_text)
    text(line_text, "", 24)

    banner = s.obj("ObjectiveBanner", guide, active=False)
    # Clear of the corner map in a 16:9 window; the longest objective fits at this size.
    rect(banner, 0, 60, 740, 80)
    image(banner, BANNER_BACK, raycast=False)
    banner_text = s.obj("Text", banner)
    stretch(banner_text)
    text(banner_text, "", 36, colour=GOLD)

    comp(guide, "GuideHud", guide=guide_ref, readout=ref(readout), pointer=ref(pointer),
         distanceText=cref(distance, "Text"), objectiveText=cref(line_text, "Text"),
         banner=ref(banner), bannerText=cref(banner_text, "Text"), bannerSeconds=4.0)

    corner_map(s, gameplay, guide_ref)
    return guide_ref


def corner_map(s, gameplay, guide_ref):
    frame = s.obj("CornerMap", gameplay)
    rect(frame, -20 - (MAP_SIZE + 10) / 2, -122 - (MAP_SIZE + 10) / 2, MAP_SIZE + 10,
         MAP_SIZE + 10, anchor=(1, 1))
    image(frame, MAP_FRAME, raycast=False)
    window = s.obj("Window", frame)
    rect(window, 0, 0, MAP_SIZE, MAP_SIZE)
    image(window, MAP_NOTHING, raycast=False)
    comp(window, "RectMask")
    streets = s.obj("Streets", window)
    rect(streets, 0, 0, MAP_SIZE, MAP_SIZE)
    image(streets, WHITE, raycast=False)
    route = s.obj("Route", window)
    stretch(route)
    objective = s.obj("Objective", window)
    rect(objective, 0, 0, 26, 26)
    image(objective, WHITE, raycast=False, sprite=SPRITES["objective"])
    vehicle = s.obj("Vehicle", window)
    rect(vehicle, 0, 0, 30, 30)
    image(vehicle, WHITE, raycast=False, sprite=SPRITES["vehicle"])
    comp(frame, "CornerMap", guide=guide_ref, window=cref(window, "RectTransform"),
         streets=cref(streets, "Image"), vehicleMarker=cref(vehicle, "RectTransform"),
         objectiveMarker=cref(objective, "RectTransform"), routeLine=ref(route),
         routeColor=[0.1, 0.55, 1.0, 1], routeWidth=6.0, metresAcross=180.0,
         vehicleHeight=0.38, metresPerPixel=1.0)
    return frame


# --- sprites -----------------------------------------------------------------------------------

def _supersampled(size, samples, colour_of):
    """pixel(x, y) for write_png: colour_of(x, y) in -1...1 (y up) gives (r, g, b, a) floats
    or None; averaged over samples x samples points, colour weighted by opacity."""
    def pixel(px, py):
        r = g = b = a = 0.0
        for i in range(samples):
            for j in range(samples):
                x = (px + (i + 0.5) / samples) / size * 2 - 1
                y = 1 - (py + (j + 0.5) / samples) / size * 2
                c = colour_of(x, y)
                if c is None:
                    continue
                r += c[0] * c[3]
                g += c[1] * c[3]
                b += c[2] * c[3]
                a += c[3]
        n = samples * samples
        if a == 0:
            return (0, 0, 0, 0)
        return (int(255 * r / a), int(255 * g / a), int(255 * b / a), int(255 * a / n))
    return pixel


def _in_arrow(x, y, width=0.62, tip=0.82, neck=0.05, tail=-0.7, shaft=0.2):
    """A bold arrow pointing up: a triangular head on a shaft."""
    head = neck <= y <= tip and abs(x) <= (tip - y) / (tip - neck) * width
    body = tail <= y < neck + 0.01 and abs(x) <= shaft
    return head or body


def _grown(inside, by):
    """Whether a point lies within `by` of the shape (tested on a ring of eight points)."""
    def test(x, y):
        if inside(x, y):
            return True
        return any(inside(x + by * math.cos(k * math.pi / 4), y + by * math.sin(k * math.pi / 4))
                   for k in range(8))
    return test


def write_sprites(assets):
    dark = (0.06, 0.07, 0.1, 1.0)

    # The pointer: a gold arrow with a dark edge on a white-rimmed dark disc.
    arrow = lambda x, y: _in_arrow(x * 1.25, y * 1.25)
    arrow_edge = _grown(arrow, 0.06)

    def pointer(x, y):
        r = math.hypot(x, y)
        if arrow(x, y):
            return (1.0, 0.85, 0.25, 1.0)
        if arrow_edge(x, y):
            return dark
        if r <= 0.86:
            return (0.08, 0.09, 0.13, 0.85)
        if r <= 0.98:
            return (1.0, 1.0, 1.0, 0.95)
        return None

    # The vehicle on the map: a white arrowhead with a dark edge.
    def in_head(x, y):
        # A chevron: a triangle with a notch cut from its base.
        if not (-0.75 <= y <= 0.85):
            return False
        half = (0.85 - y) / 1.6 * 0.75 * 2 * 0.62
        notch = y < -0.2 and abs(x) < (-0.2 - y) * 0.9
        return abs(x) <= half and not notch
    head_edge = _grown(in_head, 0.12)

    def vehicle(x, y):
        if in_head(x, y):
            return (1.0, 1.0, 1.0, 1.0)
        if head_edge(x, y):
            return dark
        return None

    # The objective on the map: a gold disc with a dark rim and a white middle.
    def objective(x, y):
        r = math.hypot(x, y)
        if r <= 0.3:
            return (1.0, 1.0, 1.0, 1.0)
        if r <= 0.72:
            return (1.0, 0.82, 0.15, 1.0)
        if r <= 0.95:
            return dark
        return None

    for name, size, draw in (("pointer", 128, pointer), ("vehicle", 64, vehicle),
                             ("objective", 48, objective)):
        write_png(os.path.join(assets, SPRITES[name]), size, size, _supersampled(size, 3, draw),
                  alpha=True)
