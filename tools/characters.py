"""The game's people as skinned models with their clips, for tools/gen_models.py: the standing
passenger and the bystanders (clips "Idle" and "Walk"), the passenger riding pillion and the
riders (clip "Seated"). Each body part rides one joint; the game's Animator chooses the clip.

The walk keeps its feet on the ground: while a foot is down it stays where it touched while the
body moves forward at the clip's ground speed, and the hips ride as high as that straight leg
holds them. The game plays the walk by the distance walked over this ground speed, so at any
walking speed the feet do not slide.
"""

import math

from gltf_kit import Clip, SkinnedModel, quat_x, quat_y, rotate_x

SKIN = (0.92, 0.74, 0.6, 1)
DARK = (0.16, 0.16, 0.18, 1)
WHITE = (1, 1, 1, 1)

# The standing body (metres, origin on the ground between the feet, facing +z).
HIP_Y = 0.84     # hip joints
KNEE_Y = 0.44
ANKLE_Y = 0.08   # the sole is this far below the ankle
THIGH = HIP_Y - KNEE_Y
SHIN = KNEE_Y - ANKLE_Y
LEG = HIP_Y - ANKLE_Y
SHOULDER_Y = 1.4
LEG_X = 0.1
ARM_X = 0.28

# The walk: the passenger's walking speed (the pickup walk's 0.4 m/s) and the cycle of two
# steps. A slow walk: 0.3 m steps, 80 steps a minute.
WALK_SPEED = 0.4
WALK_CYCLE = 1.5   # seconds for two steps at WALK_SPEED
WALK_KEYS = 40     # keys a cycle; linear between them
FOOT_LIFT = 0.06   # how high a swinging foot's sole clears the ground

PASSENGER_LOOK = {"shirt": (0.85, 0.45, 0.2, 1), "trousers": (0.22, 0.26, 0.4, 1),
                  "hair": (0.22, 0.14, 0.08, 1), "bag": (0.3, 0.45, 0.25, 1)}
BYSTANDER_LOOKS = [
    {"shirt": (0.2, 0.5, 0.75, 1), "trousers": (0.15, 0.15, 0.18, 1),
     "hair": (0.1, 0.08, 0.06, 1), "bag": None},
    {"shirt": (0.75, 0.2, 0.35, 1), "trousers": (0.45, 0.4, 0.32, 1),
     "hair": (0.55, 0.4, 0.2, 1), "bag": None},
    {"shirt": (0.92, 0.88, 0.78, 1), "trousers": (0.3, 0.22, 0.16, 1),
     "hair": (0.05, 0.05, 0.05, 1), "bag": (0.55, 0.3, 0.15, 1)},
    {"shirt": (0.3, 0.55, 0.3, 1), "trousers": (0.2, 0.24, 0.45, 1),
     "hair": (0.75, 0.6, 0.35, 1), "bag": None},
    {"shirt": (0.95, 0.7, 0.15, 1), "trousers": (0.12, 0.12, 0.12, 1),
     "hair": (0.35, 0.2, 0.1, 1), "bag": (0.2, 0.2, 0.25, 1)},
    {"shirt": (0.45, 0.3, 0.6, 1), "trousers": (0.5, 0.5, 0.52, 1),
     "hair": (0.6, 0.6, 0.6, 1), "bag": None},
]
# The people of the pavements walk at a town pace (the level's walkers go 0.9-1 m/s) with
# longer, quicker steps than the passenger's: 0.55 m steps, about 110 a minute.
BYSTANDER_WALK_SPEED = 1.0
BYSTANDER_WALK_CYCLE = 1.1


def _degrees_of(ty, tz):
    """The rotate_x angle that turns a limb hanging straight down to point along (ty, tz)."""
    return math.degrees(math.atan2(-tz, -ty))


def leg_angles(ankle_y, ankle_z):
    """Hip and knee angles (rotate_x degrees, the knee's relative to the thigh) that put the
    ankle at (ankle_y, ankle_z) from the hip joint, the knee bending backward."""
    d = min(math.hypot(ankle_y, ankle_z), LEG - 1e-6)
    towards = _degrees_of(ankle_y, ankle_z)
    cos_hip = (THIGH * THIGH + d * d - SHIN * SHIN) / (2 * THIGH * d)
    bend = math.degrees(math.acos(max(-1.0, min(1.0, cos_hip))))
    hip = towards - bend  # the thigh points further forward than the ankle
    knee_at = rotate_x((0, -THIGH, 0), hip)
    shin = _degrees_of(ankle_y - knee_at[1], ankle_z - knee_at[2])
    return hip, shin - hip


def walk_pose(phase, speed=WALK_SPEED, cycle=WALK_CYCLE):
    """The walk at `phase` (0...1 of a cycle) at `speed` (m/s) with two steps in `cycle`
    seconds: the hips' height and each leg's hip, knee and ankle angles (rotate_x degrees). The
    left foot is down for the first half of the cycle, the right for the second."""
    step = speed * cycle / 2  # metres the body moves while one foot is down

    def stance_ankle_z(u):  # u: 0...1 through the time the foot is down
        return step / 2 - step * u

    def hips_height(ankle_z):
        return ANKLE_Y + math.sqrt(LEG * LEG - ankle_z * ankle_z)

    legs = {}
    down = "left" if phase < 0.5 else "right"
    u_down = (phase % 0.5) / 0.5
    hip_y = hips_height(stance_ankle_z(u_down))
    for side, offset in (("left", 0.0), ("right", 0.5)):
        p = (phase - offset) % 1.0
        if p < 0.5:
            z = stance_ankle_z(p / 0.5)
            y = ANKLE_Y - hip_y
        else:
            # The foot swings forward, clear of the ground, from behind to ahead of the hip. It
            # leaves and meets the ground at rest (moving back against the body at the walking
            # speed, as when it was down): a cubic with those slopes at both ends.
            u = (p - 0.5) / 0.5
            slope = -step  # the stance's dz/du
            z = ((2 * u ** 3 - 3 * u ** 2 + 1) * (-step / 2) + (u ** 3 - 2 * u ** 2 + u) * slope
                 + (-2 * u ** 3 + 3 * u ** 2) * (step / 2) + (u ** 3 - u ** 2) * slope)
            y = ANKLE_Y + FOOT_LIFT * math.sin(math.pi * u) - hip_y
        hip, knee = leg_angles(y, z)
        # The foot stays level: the ankle turns back what the hip and knee turned.
        legs[side] = (hip, knee, -(hip + knee))
    return hip_y, legs, down


def _person_skeleton(m, seated=False):
    """The joints of a person; a seated person's legs ride the hips."""
    hip_y = 0.0 if seated else HIP_Y
    m.joint("Hips", (0, hip_y, 0))
    m.joint("Spine", (0, hip_y + 0.06, 0), "Hips")
    neck_y = hip_y + (0.64 if seated else SHOULDER_Y - HIP_Y + 0.08)
    m.joint("Head", (0, neck_y, 0), "Spine")
    shoulder_y = hip_y + (0.56 if seated else SHOULDER_Y - HIP_Y)
    for side, x in (("Left", -ARM_X), ("Right", ARM_X)):
        m.joint(f"{side}Arm", (x, shoulder_y, 0), "Spine")
        if not seated:
            m.joint(f"{side}Thigh", (x * LEG_X / ARM_X, HIP_Y, 0), "Hips")
            m.joint(f"{side}Shin", (x * LEG_X / ARM_X, KNEE_Y, 0), f"{side}Thigh")
            m.joint(f"{side}Foot", (x * LEG_X / ARM_X, ANKLE_Y, 0), f"{side}Shin")


def standing_person(look, walk_speed=WALK_SPEED, walk_cycle=WALK_CYCLE):
    """A standing person facing +z, origin between the feet, with "Idle" and "Walk" (at
    walk_speed, two steps in walk_cycle seconds)."""
    m = SkinnedModel()
    _person_skeleton(m)
    for side, x in (("Left", -LEG_X), ("Right", LEG_X)):
        m.bind(f"{side}Thigh").box((x, (HIP_Y + KNEE_Y) / 2 + 0.01, 0),
                                   (0.15, THIGH + 0.02, 0.18), look["trousers"])
        m.bind(f"{side}Shin").box((x, (KNEE_Y + ANKLE_Y) / 2, 0), (0.14, SHIN, 0.16),
                                  look["trousers"])
        m.bind(f"{side}Foot").box((x, ANKLE_Y / 2, 0.04), (0.15, ANKLE_Y, 0.26), DARK)  # shoes
    m.bind("Spine").box((0, 1.13, 0), (0.42, 0.6, 0.24), look["shirt"], taper=(1.08, 1.0))
    if look.get("bag"):
        m.box((0, 1.1, -0.2), (0.3, 0.38, 0.14), look["bag"])  # somewhere to go
    for side, x in (("Left", -ARM_X), ("Right", ARM_X)):
        m.bind(f"{side}Arm").box((x, 1.12, 0), (0.11, 0.58, 0.12), look["shirt"])
        m.box((x, 0.78, 0), (0.09, 0.1, 0.1), SKIN)  # hands
    m.bind("Head").cylinder((0, 1.48, 0), 0.06, 0.1, SKIN, axis="y", segments=6)
    m.ball((0, 1.64, 0.01), 0.13, SKIN, rings=5, segments=8, scale=(0.95, 1.1, 1))
    m.ball((0, 1.7, -0.02), 0.14, look["hair"], rings=3, segments=8, scale=(1.0, 0.8, 1.05))
    m.add_clip(idle_clip())
    m.add_clip(walk_clip(walk_speed, walk_cycle))
    return m


def idle_clip():
    """Standing: a slow breath that lifts the chest and settles the arms."""
    clip = Clip("Idle")
    for k in range(5):
        t = k * 0.75
        s = math.sin(2 * math.pi * k / 4)
        clip.rotate("Spine", t, quat_x(-1.2 * s))
        clip.rotate("Head", t, quat_x(1.0 * s))
        clip.rotate("LeftArm", t, quat_x(1.5 * s))
        clip.rotate("RightArm", t, quat_x(1.5 * s))
    return clip


def walk_clip(speed=WALK_SPEED, cycle=WALK_CYCLE):
    clip = Clip("Walk", ground_speed=speed)
    for k in range(WALK_KEYS + 1):
        phase = k / WALK_KEYS
        t = phase * cycle
        hip_y, legs, _ = walk_pose(phase % 1.0, speed, cycle)
        clip.move("Hips", t, (0.0, hip_y, 0.0))
        for side, name in (("left", "Left"), ("right", "Right")):
            hip, knee, ankle = legs[side]
            clip.rotate(f"{name}Thigh", t, quat_x(hip))
            clip.rotate(f"{name}Shin", t, quat_x(knee))
            clip.rotate(f"{name}Foot", t, quat_x(ankle))
        # The arms swing against the legs, the shoulders turn a little with them.
        swing = legs["left"][0]
        clip.rotate("LeftArm", t, quat_x(-0.8 * swing))
        clip.rotate("RightArm", t, quat_x(0.8 * swing))
        clip.rotate("Spine", t, quat_y(0.25 * swing))
    return clip


def seated_clip(sway=1.0, look_round=6.0):
    """Seated: the body sways a little with the ride and the head looks round."""
    clip = Clip("Seated")
    for k in range(9):
        t = k * 0.5
        s = math.sin(2 * math.pi * k / 8)
        clip.rotate("Spine", t, quat_x(sway * s))
        clip.rotate("Head", t, quat_y(look_round * s))
    return clip


def seated_passenger(look=PASSENGER_LOOK):
    """The passenger riding pillion, origin on the seat, facing +z: hands on the rider's waist,
    feet on the pegs. Clip "Seated"."""
    m = SkinnedModel()
    _person_skeleton(m, seated=True)
    m.bind("Hips")
    for x in (-0.11, 0.11):
        m.box((x, 0.04, 0.2), (0.15, 0.15, 0.42), look["trousers"])  # thighs
        m.box((x, -0.2, 0.38), (0.13, 0.42, 0.14), look["trousers"])  # shins
        m.box((x, -0.42, 0.43), (0.14, 0.08, 0.24), DARK)  # shoes
    m.bind("Spine").box((0, 0.36, -0.02), (0.4, 0.56, 0.22), look["shirt"], taper=(1.08, 1.0))
    m.box((0, 0.34, -0.2), (0.3, 0.36, 0.14), look["bag"])
    for side, x in (("Left", -0.24), ("Right", 0.24)):
        m.bind(f"{side}Arm").box((x, 0.36, 0.14), (0.1, 0.1, 0.36), look["shirt"])  # forward
        m.box((x, 0.36, 0.34), (0.09, 0.09, 0.09), SKIN)
    m.bind("Head").cylinder((0, 0.69, -0.02), 0.06, 0.1, SKIN, axis="y", segments=6)
    m.ball((0, 0.85, -0.01), 0.13, SKIN, rings=5, segments=8, scale=(0.95, 1.1, 1))
    m.ball((0, 0.91, -0.04), 0.14, look["hair"], rings=3, segments=8, scale=(1.0, 0.8, 1.05))
    m.add_clip(seated_clip())
    return m


def rider_skeleton(m, lean):
    """The seated rider's joints (origin on the seat): the torso leans `lean` degrees."""
    m.joint("Hips", (0, 0, 0))
    m.joint("Spine", (0, 0.02, 0), "Hips")
    shoulder = rotate_x((0, 0.62, 0), lean)
    m.joint("Head", (0, shoulder[1] + 0.04, shoulder[2]), "Spine")


def rider_clip():
    # The hands hold the bars, so the body hardly moves; the head looks along the road.
    return seated_clip(sway=0.4, look_round=5.0)
