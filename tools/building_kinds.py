"""The city's building kinds, shared by the model writer (tools/gen_models.py, one model a
kind) and the city generator (tools/city.py, which places them): footprint width (x) and depth
(z) in metres, and storeys."""

BUILDINGS = {
    "A": (14.0, 14.0, 3),
    "B": (18.0, 16.0, 5),
    "C": (16.0, 16.0, 8),
    "D": (18.0, 18.0, 13),
    "E": (22.0, 14.0, 4),
    "F": (20.0, 20.0, 20),
}
FLOOR = 3.2  # storey height, m
