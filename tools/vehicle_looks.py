"""How the four player vehicles, their riders and the passenger look, for both scene generators
(the level's vehicles and the menu's showroom). The models are written by tools/gen_models.py.

A vehicle's look is a "Model" object (the bike kit leans it into turns) holding:
- "Body": the paint model, drawn with the vehicle's colour material;
- "Parts": tyres, seat, chrome and lamps, drawn with the plain white "vehicle_parts" material;
- "Rider": the seated rider (its Animator plays the models' clip "Seated"), whose "Torso" ("Body" in the garage) is drawn with the rider material (the chosen rider's
  jacket texture) and whose "Gear" (helmet, legs, gloves) keeps its own colours. The car has
  its driver in the same place, seen through the windows.
"""

from scene_kit import comp, mesh

# Colour of each vehicle's paint. The fourth is a dark graphite rather than black, so it still
# reads on the showroom's platform and on the asphalt; its yellow roof lamp marks it out too.
PAINT = [
    [0.86, 0.87, 0.9, 1],
    [0.12, 0.42, 0.9, 1],
    [0.9, 0.18, 0.12, 1],
    [0.27, 0.29, 0.35, 1],
]

# Where the rider sits on each vehicle (the seat, in the vehicle's own axes), the pose of the
# rider model, and its size.
RIDERS = [
    ((0.0, 0.62, -0.32), "upright", 1.0),
    ((0.0, 0.7, -0.25), "upright", 1.0),
    ((0.0, 0.83, -0.33), "sport", 1.0),
    ((-0.36, 0.42, -0.15), "upright", 0.8),
]


def materials():
    m = {f"vehicle_{i}": {"color": c} for i, c in enumerate(PAINT)}
    m["vehicle_parts"] = {"color": [1, 1, 1, 1]}
    m["rider_gear"] = {"color": [1, 1, 1, 1]}
    m["passenger_model"] = {"color": [1, 1, 1, 1]}
    return m


def seated_animator(person):
    """The Animator that poses a seated person's skinned models (the clip "Seated")."""
    comp(person, "Animator", speed=1.0, seated=True)


def vehicle_look(s, parent, index, rider_material="rider", rider_active=True, position=None,
                 torso="Torso"):
    """The "Model" of vehicle `index` under `parent`; returns (model, rider). `torso` names the
    rider's jacketed part (the garage looks for "Body")."""
    model = s.obj("Model", parent, position=position)
    mesh(s, "Body", model, f"models/bike_{index}_paint.gltf", f"vehicle_{index}")
    mesh(s, "Parts", model, f"models/bike_{index}_parts.gltf", "vehicle_parts")
    seat, pose, size = RIDERS[index]
    rider = s.obj("Rider", model, active=rider_active, position=seat, scale=(size, size, size))
    seated_animator(rider)
    mesh(s, torso, rider, f"models/rider_torso_{pose}.gltf", rider_material)
    mesh(s, "Gear", rider, f"models/rider_gear_{pose}.gltf", "rider_gear")
    return model, rider


# Where the passenger sits while riding, behind the rider (the car's beside its driver), and
# the model's size.
PILLIONS = [
    ((0.0, 0.62, -0.72), 0.95),
    ((0.0, 0.72, -0.68), 0.95),
    ((0.0, 0.92, -0.7), 0.95),
    ((0.36, 0.42, -0.15), 0.8),
]


def pillion_look(s, model, index):
    """The seated passenger on vehicle `index`'s model: an inactive "PillionPassenger" object
    (the level shows it while the passenger rides) with its person model."""
    seat, size = PILLIONS[index]
    seated = s.obj("PillionPassenger", model, active=False, position=seat,
                   scale=(size, size, size))
    seated_animator(seated)
    mesh(s, "Body", seated, "models/passenger_seated.gltf", "passenger_model")
    return seated


def passenger_look(s, parent, lift=0.0, back=0.0):
    """The passenger's person model: one renderer (the passenger ride hides and shows the first
    renderer under the passenger), `lift` above and `back` behind its object."""
    return mesh(s, "Body", parent, "models/passenger.gltf", "passenger_model", (0.0, lift, -back))
