"""The small level scene the level controller's tests load (tests/game/level/data/
level_rig.json): what the controller works on and nothing else. Under one root "Level": the
controller with its music and click sources, four inactive vehicles tagged "Player" (a body
without gravity, a 0.8 x 1 x 2.2 m box, an engine source, both kits' controllers) 10 m apart,
the follow camera (its BikeCamera off), the HUD canvas with the clock, the four control sets
and the pause, failure, completion, rating and loading panels, and ten empty, inactive layouts
under a LevelManager. The controller's set_time (the editor's limit) is 45 s; a test may give
another before loading.

Run it after changing what the rig holds: python3 tools/gen_level_rig.py (the generator tests
check that the file in the tree is what this writes).
"""

import json
import os

from scene_kit import Scene, check_enum_names, comp, cref, ref, registered_types

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "game", "level",
                   "data", "level_rig.json")
RIDER_DEFAULT = "textures/level/rider_default.png"
RIDER_TEXTURES = [f"textures/level/rider_{i}.png" for i in range(3)]


def build():
    s = Scene("level_rig")
    root = s.obj("Level")
    manager = s.obj("G_manager", root)
    music = s.obj("GameMusic", manager)
    comp(music, "AudioSource")
    click = s.obj("ButtonClick", manager)
    comp(click, "AudioSource")

    bikes = []
    for i in range(4):
        bike = s.obj(f"Bike{i + 1}", root, active=False, tag="Player",
                     position=(i * 10.0, 0.5, -50.0))
        comp(bike, "Rigidbody", use_gravity=False)
        comp(bike, "BoxCollider", size=[0.8, 1.0, 2.2])
        comp(bike, "AudioSource")
        comp(bike, "CarController")
        comp(bike, "BikeControl")
        bikes.append(bike)
    vkit_cam = s.obj("Vkit_Camera", root)
    comp(vkit_cam, "BikeCamera", enabled=False)

    canvas = s.obj("Canvas", root)
    comp(canvas, "Canvas")
    timebar = s.obj("TimeBar", canvas)
    timer = s.obj("Timer", timebar)
    comp(timer, "Text")
    gameplay = s.obj("GamePlay", canvas)
    controls = [s.obj(f"Controls{i + 1}", gameplay, active=False) for i in range(4)]
    pause = s.obj("PausePanel", canvas, active=False)
    failed = s.obj("FailedPanel", canvas, active=False)
    complete = s.obj("CompletePanel", canvas, active=False)
    score = s.obj("Score", complete)
    comp(score, "Text")
    best = s.obj("BestTime", complete)
    comp(best, "Text")
    next_button = s.obj("Next", complete)
    rate = s.obj("RateUsPanel", canvas, active=False)
    loading = s.obj("LoadingBar", canvas, active=False)

    s.materials["rider"] = {"texture": RIDER_DEFAULT}
    levels_parent = s.obj("LevelManager", root)
    layouts = [s.obj(f"Level{i + 1}", levels_parent, active=False) for i in range(10)]
    comp(levels_parent, "LevelManager", Levels=[ref(o) for o in layouts],
         nextLevelButton=ref(next_button))

    # The controller last among the components it names, as a scene load sets every field
    # before any awake runs either way.
    comp(manager, "G_manager",
         bike1=ref(bikes[0]), bike2=ref(bikes[1]), bike3=ref(bikes[2]), bike4=ref(bikes[3]),
         control1=ref(controls[0]), control2=ref(controls[1]), control3=ref(controls[2]),
         control4=ref(controls[3]), set_time=45.0,
         timer=cref(timer, "Text"), besttime=cref(best, "Text"), levelscore=cref(score, "Text"),
         levelfailed_panel=ref(failed), levelpause_panel=ref(pause),
         levelcomplete_panel=ref(complete), gamePlay=ref(gameplay), rateuspanel=ref(rate),
         timebar=ref(timebar), levels=[ref(o) for o in layouts], vkit_cam=ref(vkit_cam),
         loading_bar=ref(loading), gameMusic=cref(music, "AudioSource"),
         buttonClick=cref(click, "AudioSource"), ChangeMaterialTexture="rider",
         TexToChange=RIDER_TEXTURES)
    return s.doc()


def text_of(doc):
    return json.dumps(doc, indent=1) + "\n"


def main():
    doc = build()
    check_enum_names(doc, registered_types())
    with open(OUT, "w") as f:
        f.write(text_of(doc))
    print(OUT)


if __name__ == "__main__":
    main()
