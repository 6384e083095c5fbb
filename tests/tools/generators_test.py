"""The level generator: the same seed builds the same city, hand edits under "Hand" survive a
re-run, every level's route can be ridden in its time, the level tests' small rig is current,
and the models load as glTF files the game can read."""

import copy
import json
import os
import tempfile
import unittest

import city
import gen_level_rig
import gen_level_scene
import gltf_kit
import hand_edits
import level_routes
from scene_kit import Scene

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")


def level_doc():
    return gen_level_scene.build(ASSETS)


def walk(objects, prefix=""):
    for o in objects:
        path = prefix + "/" + o["name"]
        yield path, o
        yield from walk(o["children"], path)


def by_path(doc):
    return dict(walk(doc["objects"]))


def city_doc(seed):
    s = Scene("test")
    city.build_city(s, seed)
    return s.doc()


class CityPlan(unittest.TestCase):
    def test_same_seed_same_city_other_seed_other_buildings(self):
        a, b, c = city_doc(7), city_doc(7), city_doc(8)
        self.assertEqual(json.dumps(a), json.dumps(b))
        self.assertNotEqual(json.dumps(a), json.dumps(c))
        # The streets do not depend on the seed: layouts are placed on them.
        roads = lambda d: [o["position"] for p, o in walk(d["objects"]) if "/Roads/" in p]
        self.assertEqual(roads(a), roads(c))

    def test_no_two_buildings_of_a_block_overlap(self):
        doc = city_doc(city.SEED)
        for path, block in walk(doc["objects"]):
            if not path.startswith("/City/Blocks/Block") or path.count("/") != 3:
                continue
            boxes = []
            for child in block["children"]:
                if not child["name"].startswith("Building"):
                    continue
                kind = child["components"][0]["fields"]["mesh"].split("_")[-1][0]
                w, d, _ = city.BUILDINGS[kind]
                if child["rotation"][1] % 180:
                    w, d = d, w
                x, z = child["position"][0], child["position"][2]
                boxes.append((x - w / 2, x + w / 2, z - d / 2, z + d / 2, child["name"]))
            for i, a in enumerate(boxes):
                for b in boxes[i + 1:]:
                    overlap = min(a[1], b[1]) - max(a[0], b[0]), min(a[3], b[3]) - max(a[2], b[2])
                    self.assertFalse(overlap[0] > 0.01 and overlap[1] > 0.01,
                                     f"{path}: {a[4]} overlaps {b[4]}")


class HandEdits(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.file = os.path.join(self.dir.name, "level.json")

    def tearDown(self):
        self.dir.cleanup()

    def saved_with_hand(self, hand_fields):
        """A generated scene as the editor would save it, with a "Hand" root added, its ids
        renumbered the way a save may (so only paths tie references to their targets)."""
        doc = level_doc()
        paths = by_path(doc)
        hand = {"id": 900001, "name": "Hand", "active": True, "components": [], "children": [
            {"id": 900002, "name": "Ramp", "active": True, "position": [1.0, 0.0, 2.0],
             "components": [{"type": "MeshRenderer", "fields": {"mesh": "box",
                                                                "material": "hand_orange"}}],
             "children": []},
            {"id": 900003, "name": "Sign", "active": True, "components": [
                {"type": "Probe", "fields": hand_fields(paths)}], "children": []}]}
        saved = copy.deepcopy(doc)
        for _, o in walk(saved["objects"]):
            o["id"] += 50000
        for _, o in walk(saved["objects"]):
            for c in o["components"]:
                c["fields"] = json.loads(json.dumps(c["fields"]).replace(
                    '"ref": ', '"ref": 5').replace('"ref": 5null', '"ref": null'))
        saved["objects"].append(hand)
        saved["materials"]["hand_orange"] = {"color": [1, 0.5, 0, 1]}
        with open(self.file, "w") as f:
            json.dump(saved, f)
        return doc

    def test_hand_objects_come_back_with_their_references(self):
        fields = lambda p: {"ramp": {"ref": 900002},
                            "road": {"ref": p["/City/Streets/Roads/Road3"]["id"] + 50000},
                            "gone": {"ref": 12345678},
                            "list": [{"ref": 900002}, {"ref": 12345678}]}
        self.saved_with_hand(fields)
        fresh = level_doc()
        notes = hand_edits.carry_hand_edits(self.file, fresh)
        paths = by_path(fresh)
        self.assertIn("/Hand/Ramp", paths)
        self.assertEqual(paths["/Hand/Ramp"]["position"], [1.0, 0.0, 2.0])
        got = paths["/Hand/Sign"]["components"][0]["fields"]
        self.assertEqual(got["ramp"], {"ref": paths["/Hand/Ramp"]["id"]})
        self.assertEqual(got["road"], {"ref": paths["/City/Streets/Roads/Road3"]["id"]})
        self.assertIsNone(got["gone"])
        self.assertEqual(got["list"], [{"ref": paths["/Hand/Ramp"]["id"]}])
        self.assertTrue(any("dropped" in n and "/Hand/Sign" in n for n in notes), notes)
        self.assertIn("hand_orange", fresh["materials"])
        ids = [o["id"] for _, o in walk(fresh["objects"])]
        self.assertEqual(len(ids), len(set(ids)))

    def test_without_a_hand_root_nothing_is_added(self):
        doc = level_doc()
        with open(self.file, "w") as f:
            json.dump(doc, f)
        fresh = level_doc()
        self.assertEqual(hand_edits.carry_hand_edits(self.file, fresh), [])
        self.assertEqual(json.dumps(fresh), json.dumps(doc))

    def test_a_broken_scene_file_is_named(self):
        with open(self.file, "w") as f:
            f.write("{ not json")
        with self.assertRaises(SystemExit) as e:
            hand_edits.carry_hand_edits(self.file, level_doc())
        self.assertIn(self.file, str(e.exception))


class Routes(unittest.TestCase):
    def test_every_level_can_be_ridden_in_its_time(self):
        self.assertTrue(level_routes.check_times())

    def test_routes_grow_from_the_first_level_to_the_last(self):
        lengths = [level_routes.route_length(n) for n in range(1, 11)]
        self.assertLess(lengths[0], min(lengths[1:]))
        self.assertLess(sum(lengths[:3]), sum(lengths[-3:]))

    def test_roadworks_stand_in_a_street_off_the_route(self):
        # A rider keeping to the road along the route never meets them: the zone's centre is
        # more than half a road from every leg of the route.
        for n, plan in level_routes.ROUTES.items():
            route = plan["route"]
            found = level_routes.wrong_way(route)
            self.assertIsNotNone(found, f"level {n}")
            (x, z), _ = found
            for (ax, az), (bx, bz) in zip(route, route[1:]):
                lo_x, hi_x = sorted((ax, bx))
                lo_z, hi_z = sorted((az, bz))
                dx = max(lo_x - x, 0, x - hi_x)
                dz = max(lo_z - z, 0, z - hi_z)
                self.assertGreater((dx * dx + dz * dz) ** 0.5, city.ROAD / 2,
                                   f"level {n}: roadworks at {(x, z)} on the leg {(ax, az)}-{(bx, bz)}")


class LevelRig(unittest.TestCase):
    def test_the_rig_in_the_tree_is_what_the_generator_writes(self):
        with open(gen_level_rig.OUT) as f:
            self.assertEqual(f.read(), gen_level_rig.text_of(gen_level_rig.build()),
                             "run python3 tools/gen_level_rig.py")

    def test_the_controller_names_every_panel_and_layout(self):
        rig = by_path(gen_level_rig.build())
        manager = next(c for c in rig["/Level/G_manager"]["components"]
                       if c["type"] == "G_manager")["fields"]
        ids = {o["id"]: path for path, o in rig.items()}
        self.assertEqual([ids[r["ref"]] for r in manager["levels"]],
                         [f"/Level/LevelManager/Level{n}" for n in range(1, 11)])
        self.assertEqual(ids[manager["timer"]["ref"]], "/Level/Canvas/TimeBar/Timer")


class Models(unittest.TestCase):
    def test_a_model_round_trips_with_its_colours(self):
        m = gltf_kit.Model()
        m.box((0, 0.5, 0), (1, 1, 1), (1, 0, 0, 1))
        m.cylinder((0, 2, 0), 0.5, 1, (0, 0, 1, 1), axis="y", segments=6)
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "m.gltf")
            m.write(path, "m")
            with open(path) as f:
                doc = json.load(f)
        prims = doc["meshes"][0]["primitives"]
        self.assertEqual(len(prims), 2)  # one part per colour
        colours = [doc["materials"][p["material"]]["pbrMetallicRoughness"]["baseColorFactor"]
                   for p in prims]
        self.assertEqual(colours, [[1, 0, 0, 1], [0, 0, 1, 1]])
        self.assertEqual(doc["accessors"][prims[0]["attributes"]["POSITION"]]["count"], 36)
        # x is mirrored into glTF's right-handed axes; the box spans -0.5...0.5 either way.
        acc = doc["accessors"][prims[1]["attributes"]["POSITION"]]
        self.assertAlmostEqual(acc["min"][1], 1.5)
        self.assertAlmostEqual(acc["max"][1], 2.5)

    def test_faces_point_outward(self):
        m = gltf_kit.Model()
        m.box((0, 0, 0), (2, 2, 2), (1, 1, 1, 1))
        for a, b, c, n, *_ in m.groups[((1, 1, 1, 1), (0, 0, 0))]:
            centre = [(a[i] + b[i] + c[i]) / 3 for i in range(3)]
            self.assertGreater(sum(centre[i] * n[i] for i in range(3)), 0)


if __name__ == "__main__":
    unittest.main()
