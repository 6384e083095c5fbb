#!/usr/bin/env python3
"""Writes the menu scene (build index 0, the scene the app opens with) to
assets/scenes/menu.json, and the rider textures it shares with the level to
assets/textures/riders/. Its sounds are the game's shared ones (tools/make_sounds.py). The
building blocks are in tools/scene_kit.py.

Run from anywhere after a build: python3 tools/gen_menu_scene.py [--assets DIR] [--pillion
PROGRAM] (enum names are checked against `pillion types`). The output is deterministic, so a
re-run only changes what this script changes.

The scene: a camera over the showroom stage with the four vehicle models (each with its rider
model), one screen canvas with the panels (main menu, gift, settings, quit dialog, vehicle
panel, character panel, level selection, loading), the menu's audio sources, the
Menumanager/PlaySound object and the ad object. Every button calls a Menumanager handler by
name. At load the main menu and the gift panel are shown and every other panel is hidden.
"""

import json
import os

import vehicle_looks
from scene_kit import (BAR_BACK, BUTTON_DARK, HORIZONTAL_FILL, POINT, RIDER_TEXTURES, Scene, Ui,
                       assets_dir, canvas, comp, cref, directional_light, filled_slider, image,
                       menu_links, mesh, promo_titles, rect, ref, source, stretch, text,
                       write_rider_textures, write_scene)

# Prices in cash; a completed level pays 200. The first vehicle is owned from the start, so
# its price is only shown, never paid.
VEHICLE_PRICES = ["0", "600", "1400", "2600"]
# Character 0 is free ("0": buy button, no lock); the others take a few levels each.
CHARACTER_PRICES = ["0", "400", "800"]

VEHICLE_MESSAGE = "This vehicle is locked. Earn cash in the levels to buy it!"
CHARACTER_MESSAGE = "Not enough cash for this rider yet!"

CLICK = "sounds/click.wav"
GIFT = "sounds/gift.wav"
MUSIC = "sounds/music_menu.ogg"

# --- colours (r, g, b, a) ---
LOCK = [0.05, 0.05, 0.07, 0.85]
LEVEL_LOCK = [0.16, 0.17, 0.21, 1]  # opaque: the locked level's own number is drawn on it
LOCKED_NUMBER = [0.5, 0.52, 0.58, 1]
BAR_FILL = [0.3, 0.85, 0.45, 1]
OWNED_COLOUR = [0.45, 0.95, 0.55, 1]
DONE_COLOUR = [0.2, 0.62, 0.3, 1]
ON_COLOUR = [0.3, 0.85, 0.45, 1]
OFF_COLOUR = [0.85, 0.3, 0.3, 1]


def locked_picture(s, name, parent, x, y, size, raycast):
    """The dark "LOCKED" square laid over something not yet bought or reached."""
    lock = s.obj(name, parent)
    rect(lock, x, y, size, size)
    image(lock, LOCK, raycast=raycast)
    caption = s.obj("Text", lock)
    stretch(caption)
    text(caption, "LOCKED", 24)
    return lock


def locked_level(s, name, parent, x, y, size, number):
    """A locked level's button cover: the level's number greyed out and "LOCKED" under it,
    each in its own place, on an opaque square that takes the touch."""
    lock = s.obj(name, parent)
    rect(lock, x, y, size, size)
    image(lock, LEVEL_LOCK, raycast=True)
    digits = s.obj("Number", lock)
    rect(digits, 0, 18, size, size * 0.55)
    text(digits, str(number), 50, LOCKED_NUMBER)
    caption = s.obj("Text", lock)
    rect(caption, 0, -size * 0.32, size, 30)
    text(caption, "LOCKED", 20)
    return lock


def message_box(s, parent, value):
    """A garage panel's red message, hidden until a purchase is refused; wide enough for the
    message on one line, in the place of the lock picture (hidden while it shows), clear of the
    ratings and the arrows."""
    box = s.obj("Message", parent, active=False)
    rect(box, 0, -110, 1000, 80)
    image(box, [0.6, 0.1, 0.1, 0.9], raycast=False)
    caption = s.obj("Text", box)
    stretch(caption)
    text(caption, value, 26)
    return box


def vehicle_model(scene, parent, index):
    """Vehicle `index` on the stage, its wheels on the platform and its front turned toward
    the camera, with its rider (shown while
    the character panel is open) drawn with the garage's rider material."""
    v = scene.obj(f"Vehicle{index}", parent, active=index == 0, position=(0, 0.43, 0),
                  rotation=(0, 145, 0))
    _, rider = vehicle_looks.vehicle_look(scene, v, index, rider_material="rider_body",
                                          rider_active=False, torso="Body")
    return v, rider


def price_backdrop(s, panel):
    """A dark strip under the price, which sits over the light turntable and would be white on
    white without it."""
    back = s.obj("PriceBack", panel)
    rect(back, -5, -220, 330, 50)
    image(back, [0.08, 0.09, 0.13, 0.75], raycast=False)


def ownership_badges(s, ui, panel, manager, characters):
    """"OWNED" (or "FREE") in the place of the price while the item on show is owned (or free and
    not yet taken); GarageOwnership reads the saved keys and hides the price row meanwhile."""
    owned = ui.label("Owned", panel, "OWNED", -5, -220, w=320, size=30, colour=OWNED_COLOUR)
    owned["active"] = False
    free = ui.label("Free", panel, "FREE", -5, -220, w=320, size=30, colour=OWNED_COLOUR)
    free["active"] = False
    row = [o for o in panel["children"] if o["name"] in ("PriceLabel", "Price")]
    comp(panel, "GarageOwnership", garage=cref(manager, "Menumanager"), characters=characters,
         price_row=[ref(o) for o in row], owned_badge=ref(owned), free_badge=ref(free))


def done_mark(s, button, size):
    """A green "DONE" strip across the foot of a completed level's button (LevelDoneMarks)."""
    mark = s.obj("Done", button, active=False)
    rect(mark, 0, -size / 2 + 16, size - 8, 28)
    image(mark, DONE_COLOUR, raycast=False)
    caption = s.obj("Text", mark)
    stretch(caption)
    text(caption, "DONE", 18)
    return mark


def showroom_lights(s, stage):
    """The light show: a glowing halo on the floor round the turntable (centred on its axis, so
    its turning does not show) and two lamps over the stage, all drifting to a new colour every
    3 s. The halo lies low so that it never covers the garage's title."""
    show = s.obj("LightShow", stage)
    mesh(s, "LightRing", show, "cylinder", "showroom_lights", (0, -0.06, 0),
         scale=(5.0, 0.02, 5.0), shadows=False)
    # 2.4 m over the stage, 1 m either side of the axis.
    for name, x in (("LampLeft", -1.0), ("LampRight", 1.0)):
        lamp = s.obj(name, show, position=(x, 2.4, 0))
        comp(lamp, "Light", type=POINT, color=[1, 1, 1, 1], intensity=1.5, range=6.0,
             spot_angle=30.0, shadows=False)
    comp(stage, "TCS_LightsShowroom", illuminMaterial="showroom_lights", lightsMain=ref(show))


def build(assets):
    s = Scene("menu", float_vectors=False)
    titles = promo_titles(assets)
    links_to = menu_links(assets)
    s.materials = {
        # Light enough that the darkest vehicle stands out against it.
        "stage": {"color": [0.6, 0.62, 0.66, 1]},
        "stage_ring": {"color": [0.96, 0.62, 0.10, 1], "emission": [0.4, 0.25, 0.04, 1]},
        "rider_skin": {"color": [0.93, 0.76, 0.62, 1]},
        "rider_body": {"color": [1, 1, 1, 1], "texture": RIDER_TEXTURES[0]},
        # The light show's glowing bar: its colour drifts (TCS_LightsShowroom).
        "showroom_lights": {"color": [1, 1, 1, 1]},
    }
    s.materials.update(vehicle_looks.materials())

    manager = s.obj("Menumanager")

    camera = s.obj("Main Camera", tag="MainCamera", position=(0, 2.2, -5.5),
                   rotation=(15, 0, 0))
    comp(camera, "Camera", field_of_view=50.0, near_clip=0.3, far_clip=200.0, depth=0,
         background=[0.12, 0.14, 0.2, 1])
    comp(camera, "AudioListener")
    # Space or K (or a button) saves a 4K picture of the showroom.
    comp(camera, "TakeSnapshot", resWidth=3840, resHeight=2160, space_captures=True)
    directional_light(s, (0, 10, 0))

    # Showroom stage: hidden until the vehicle panel opens.
    stage = s.obj("Showroom", active=False, position=(0, 0, 0))
    mesh(s, "Platform", stage, "cylinder", "stage", (0, 0, 0), scale=(4, 0.1, 4))
    mesh(s, "Ring", stage, "cylinder", "stage_ring", (0, -0.02, 0), scale=(4.3, 0.08, 4.3))
    planes, riders = [], []
    for i in range(4):
        v, r = vehicle_model(s, stage, i)
        planes.append(v)
        riders.append(r)
    # The stage is the turntable: it spins slowly and follows a finger's drag.
    comp(stage, "ObjectRotate", speed=20.0)
    showroom_lights(s, stage)

    # Audio: the menu music, the click and the gift sound.
    audio = s.obj("Audio")
    music = s.obj("MenuMusic", audio)
    source(music, MUSIC, loop=True, play_on_awake=True, volume=0.6)
    click = s.obj("ClickSound", audio)
    source(click, CLICK)
    # Shown when the gift is granted; it plays as it appears. Outside the gift panel so the
    # panel closing does not cut it short.
    gift_sound = s.obj("GiftSound", audio, active=False)
    source(gift_sound, GIFT, play_on_awake=True)

    ad_object(s)

    screen = canvas(s, "Canvas")
    ui = Ui(s, manager, "Menumanager", button_w=240, button_h=70, button_size=28)

    # --- main menu ---
    main = ui.panel("MainMenu", screen, True, colour=None)
    ui.label("Title", main, "PILLION", 0, 220, w=800, h=120, size=84)
    ui.label("Subtitle", main, "Bike Taxi", 0, 150, w=600, h=50, size=34)
    ui.button("Play", main, "PLAY", 0, 40, "Play", w=320, h=90, size=40)
    ui.button("Settings", main, "SETTINGS", 0, -60, "Setting")
    ui.button("Exit", main, "EXIT", 0, -150, "Exit")
    ui.button("Rate", main, "RATE US", -520, -300, "Rateus", w=200, h=60, colour=BUTTON_DARK,
              size=24)
    ui.button("Share", main, "SHARE", -300, -300, "Share", w=200, h=60, colour=BUTTON_DARK,
              size=24)
    ui.button("Privacy", main, "PRIVACY", 300, -300, "privicy", w=200, h=60,
              colour=BUTTON_DARK, size=24)
    ui.button("MoreApps", main, "MORE GAMES", 520, -300, "MoreApps", w=200, h=60,
              colour=BUTTON_DARK, size=24)
    links = s.obj("Links", main)
    rect(links, -520, 0, 200, 300)
    for i in range(3):
        ui.button(f"Link{i + 1}", links, titles[links_to[f"Link{i + 1}"] - 1], 0, 90 - i * 90,
                  f"Link{i + 1}", w=190, h=70, colour=BUTTON_DARK, size=19)
    promos = s.obj("PromoTitles", main)
    rect(promos, 520, 0, 200, 480)
    for i in range(5):
        ui.button(f"PromoTitle{i + 1}", promos, titles[i], 0, 180 - i * 90,
                  f"OpenPromoTitle{i + 1}", w=190, h=70, colour=BUTTON_DARK, size=19)

    # --- one-time gift, over the main menu until claimed ---
    gift = ui.panel("GiftPanel", screen, True)
    box = s.obj("Box", gift)
    rect(box, 0, 0, 640, 360)
    image(box, [0.15, 0.18, 0.26, 1])
    ui.label("Title", box, "WELCOME GIFT", 0, 110, w=560, size=44)
    ui.label("Info", box, "Take 100 cash to start your garage!", 0, 30, w=600, size=28)
    ui.button("Claim", box, "CLAIM", 0, -100, "claim_car", w=260, h=80, size=34)

    # --- settings: music and sound switches with on/off indicators ---
    settings = ui.panel("Settings", screen, False)
    ui.label("Title", settings, "SETTINGS", 0, 240, w=600, size=52)
    switches = {}
    for row, (name, method, caption) in enumerate(
            (("Music", "switchMusicStatus", "MUSIC"), ("Sound", "switchSoundStatus", "SOUND"))):
        y = 90 - row * 120
        ui.label(f"{name}Label", settings, caption, -160, y, w=240, size=34)
        sw = ui.button(f"{name}Switch", settings, None, 120, y, method, w=200, h=80,
                       colour=BUTTON_DARK)
        on = s.obj(f"{name}On", sw)
        stretch(on)
        text(on, "ON", 32, ON_COLOUR)
        off = s.obj(f"{name}Off", sw, active=False)
        stretch(off)
        text(off, "OFF", 32, OFF_COLOUR)
        switches[name] = [on, off]
    ui.button("Back", settings, "BACK", 0, -240, "BackSettings")

    # --- quit dialog ---
    quit_dialog = ui.panel("QuitDialog", screen, False)
    ui.label("Question", quit_dialog, "Do you really want to quit?", 0, 80, w=800, size=40)
    ui.button("Yes", quit_dialog, "YES", -160, -60, "Yes")
    ui.button("No", quit_dialog, "NO", 160, -60, "No")

    # --- garage: vehicle panel (the showroom shows through its clear background) ---
    vehicles = ui.panel("VehiclePanel", screen, False, colour=None)
    ui.label("Title", vehicles, "CHOOSE YOUR RIDE", 0, 310, w=700, size=44)
    # A stripe under the title that changes colour every 3 s.
    stripe = s.obj("TitleStripe", vehicles)
    rect(stripe, 0, 280, 360, 6)
    image(stripe, [1, 1, 1, 1], raycast=False)
    comp(stripe, "ColorChange", timer=0.0)
    ui.button("Previous", vehicles, "<", -560, 0, "planeselection", 0, w=100, h=100, size=50)
    ui.button("Next", vehicles, ">", 560, 0, "planeselection", 1, w=100, h=100, size=50)
    ui.button("Select", vehicles, "SELECT", 440, -300, "planeselection", 2)
    ui.button("Back", vehicles, "BACK", -520, 310, "planeselection", 3, w=180, h=60,
              colour=BUTTON_DARK, size=26)
    buy_vehicle = ui.button("Buy", vehicles, "BUY", 0, -300, "buyVehicle", w=260, h=80,
                            size=34)
    ui.button("Rider", vehicles, "RIDER", -440, -300, "changeButton", colour=BUTTON_DARK)
    price_backdrop(s, vehicles)
    ui.label("PriceLabel", vehicles, "PRICE", -90, -220, w=160, size=26)
    vehicle_price = ui.label("Price", vehicles, VEHICLE_PRICES[0], 60, -220, w=200, size=30)
    ui.label("CashLabel", vehicles, "CASH", 450, 310, w=140, size=26)
    vehicle_cash = ui.label("Cash", vehicles, "0", 570, 310, w=160, size=30)
    bars = {}
    # The ratings sit above the "<" button, each label clear of its bar.
    for row, name in enumerate(("Speed", "Handling", "Acceleration")):
        y = 210 - row * 42
        ui.label(f"{name}Label", vehicles, name.upper(), -470, y, w=200, h=36, size=22)
        back = s.obj(f"{name}Back", vehicles)
        rect(back, -250, y, 200, 22)
        image(back, BAR_BACK, raycast=False)
        bar = s.obj(f"{name}Bar", back)
        stretch(bar)
        image(bar, BAR_FILL, raycast=False, fill_method=HORIZONTAL_FILL, fill_amount=0.5)
        bars[name] = bar
    ownership_badges(s, ui, vehicles, manager, characters=False)
    lock = locked_picture(s, "Lock", vehicles, 0, -110, 120, raycast=False)
    vehicle_message = message_box(s, vehicles, VEHICLE_MESSAGE)

    # --- garage: character panel ---
    characters = ui.panel("CharacterPanel", screen, False, colour=None)
    ui.label("Title", characters, "CHOOSE YOUR RIDER", 0, 310, w=700, size=44)
    ui.button("Next", characters, ">", 560, 0, "ChangeCharacter", 0, w=100, h=100, size=50)
    ui.button("Previous", characters, "<", -560, 0, "ChangeCharacter", 1, w=100, h=100,
              size=50)
    buy_character = ui.button("Buy", characters, "BUY", 0, -300, "BuyCharacter", w=260, h=80,
                              size=34)
    ui.button("Back", characters, "DONE", 440, -300, "BackToBikeSelection")
    price_backdrop(s, characters)
    ui.label("PriceLabel", characters, "PRICE", -90, -220, w=160, size=26)
    character_price = ui.label("Price", characters, CHARACTER_PRICES[0], 60, -220, w=200,
                               size=30)
    ui.label("CashLabel", characters, "CASH", 450, 310, w=140, size=26)
    character_cash = ui.label("Cash", characters, "0", 570, 310, w=160, size=30)
    ownership_badges(s, ui, characters, manager, characters=True)
    character_lock = locked_picture(s, "Lock", characters, 0, -110, 120, raycast=False)
    character_message = message_box(s, characters, CHARACTER_MESSAGE)

    # --- level selection: ten buttons; the lock pictures lie over levels 2 to 10 and take
    # their touches (siblings drawn after the buttons, not children, so a touch on a lock
    # presses nothing) ---
    levels = ui.panel("LevelSelection", screen, False)
    ui.label("Title", levels, "SELECT LEVEL", 0, 280, w=700, size=48)
    grid = s.obj("Levels", levels)
    rect(grid, 0, 10, 1000, 360)
    spots = [(-400 + (i % 5) * 200, 90 - (i // 5) * 180) for i in range(10)]
    marks = []
    for i, (x, y) in enumerate(spots):
        b = ui.button(f"Level{i + 1}", grid, str(i + 1), x, y, "levelselection", i, w=150,
                      h=150, size=54)
        marks.append(done_mark(s, b, 150))
    comp(grid, "LevelDoneMarks", marks=[ref(o) for o in marks])
    lock_pictures = []
    for i in range(1, 10):
        x, y = spots[i]
        lock_pictures.append(locked_level(s, f"Lock{i + 1}", grid, x, y, 150, i + 1))
    ui.button("Back", levels, "BACK", -520, 310, "BackLevel", w=180, h=60, colour=BUTTON_DARK,
              size=26)

    # --- loading: on top of everything while the level scene loads ---
    loading = ui.panel("Loading", screen, False, colour=[0.03, 0.04, 0.07, 1])
    ui.label("Text", loading, "LOADING...", 0, 60, w=600, size=48)
    bar_back = filled_slider(s, "ProgressBar", loading, 0, -40, 700, 30, BAR_FILL, 0.0)

    cross_promotion_panel(s, screen)

    # --- the controller ---
    comp(manager, "Menumanager",
         musicSource=cref(music, "AudioSource"),
         mainmenu=ref(main),
         planeSelection=ref(vehicles),
         planemodel=ref(stage),
         levelSelection=ref(levels),
         SettingsPanel=ref(settings),
         QuitOptions=ref(quit_dialog),
         Claim_panel=ref(gift),
         CharacterPanel=ref(characters),
         Loading=ref(loading),
         clickSource=cref(click, "AudioSource"),
         LockLevels=[ref(o) for o in lock_pictures],
         planes=[ref(o) for o in planes],
         soundOnOff=[ref(o) for o in switches["Sound"]],
         musicOnOff=[ref(o) for o in switches["Music"]],
         vehiclePrices=VEHICLE_PRICES,
         buyButton=ref(buy_vehicle),
         displayMessageText=ref(vehicle_message),
         lockImage=ref(lock),
         Handling=cref(bars["Handling"], "Image"),
         Speed=cref(bars["Speed"], "Image"),
         Acceleration=cref(bars["Acceleration"], "Image"),
         vehiclePricePlaceHolder=cref(vehicle_price, "Text"),
         cashPlaceHolder=cref(vehicle_cash, "Text"),
         claimsound=ref(gift_sound),
         bundleID="",
         skinMesh=["rider_skin", "rider_body"],
         bodyTexture=RIDER_TEXTURES,
         PlayerMesh=[ref(o) for o in riders],
         CharacterPrice=cref(character_price, "Text"),
         CashAvailable=cref(character_cash, "Text"),
         CharacterPrices=CHARACTER_PRICES,
         CharacterLockImage=ref(character_lock),
         BuyButton=ref(buy_character),
         MessageToDisplay=ref(character_message),
         loading_bar=cref(bar_back, "Slider"))
    comp(manager, "MyAudioSettings")
    comp(manager, "PlaySound", awakeAudioSources=[], PlaneAudioSources=[],
         buttonClickSound=CLICK)
    return s.doc()



# --- ads -----------------------------------------------------------------------------------

# The primary network's ad unit ids and the video network's game and placement ids of this
# game (the simulated networks accept any id that is not empty).
PRIMARY_UNIT_IDS = {
    "bannerId": "pillion-app-7788/banner-1101",
    "interstitialId": "pillion-app-7788/interstitial-1102",
    "rewardedId": "pillion-app-7788/rewarded-1103",
    "rewardedInterstitialId": "pillion-app-7788/rewarded-interstitial-1104",
    "appOpenId": "pillion-app-7788/app-open-1105",
}
VIDEO_GAME_ID = "5507788"


def ad_object(s):
    """The ad object: AdManager first (a later copy destroys its object before the controllers
    on it wake), then both network controllers, so all three survive scene loads together."""
    ads = s.obj("AdManager")
    comp(ads, "AdManager")
    comp(ads, "PrimaryAdsController", debug=True, test=False, useAppOpenAd=True,
         testDeviceId="5C1A3E0F9B2D4A6C8E0F1A2B3C4D5E6F", **PRIMARY_UNIT_IDS)
    comp(ads, "VidnetAds", debug=True, testMode=False, appId=VIDEO_GAME_ID,
         videoAdId="Interstitial_Android", rewardedVideoAdId="Rewarded_Android")
    return ads


def promoted_title_names(count):
    """The first `count` titles of the promoted-titles catalogue (assets/config/links.json)."""
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "assets", "config", "links.json")) as f:
        titles = json.load(f)["promo_titles"]
    return [t["name"] for t in titles[:count]]


def cross_promotion_panel(s, screen):
    """The cross-promotion panel (hidden; no menu button opens it): one entry shown at a time,
    "NEXT" draws another, each entry's button opens its title's store page."""
    panel = s.obj("CrossPromotion", screen, active=False)
    stretch(panel)
    image(panel, [0.05, 0.06, 0.1, 0.92])
    promo = Ui(s, panel, "LocalAdManager", button_w=260, button_h=70, button_size=28)
    entries = []
    for i, name in enumerate(promoted_title_names(5)):
        entry = s.obj(f"Entry{i + 1}", panel, active=(i == 0))
        rect(entry, 0, 40, 700, 360)
        image(entry, [0.15, 0.2, 0.32, 1], raycast=False)
        promo.label("Title", entry, name, 0, 90, w=640, h=70, size=44)
        promo.button("Get", entry, "GET IT", 0, -80, f"OpenPromoTitle{i + 1}")
        entries.append(entry)
    promo.button("Next", panel, "NEXT", 0, -250, "CloseAd", w=220, h=64)
    # The cancel button belongs to whatever shows the panel; it calls nothing here.
    cancel = s.obj("Cancel", panel)
    rect(cancel, -60, -60, 70, 70, (1, 1))
    image(cancel, BUTTON_DARK)
    comp(cancel, "Button", interactable=True, on_click=[])
    caption = s.obj("Text", cancel)
    stretch(caption)
    text(caption, "X", 28)
    comp(panel, "LocalAdManager", ads=[ref(e) for e in entries], adCounter=0,
         cancelBtn=ref(cancel))
    return panel


def main():
    assets = assets_dir(__doc__.split("\n")[0])
    scene_file = write_scene(assets, "menu.json", build(assets))
    for clip in (CLICK, GIFT, MUSIC):
        if not os.path.exists(os.path.join(assets, clip)):
            print(f"note: {clip} is missing; tools/make_sounds.py makes it")
    write_rider_textures(assets)
    print(f"wrote {scene_file}")


if __name__ == "__main__":
    main()
