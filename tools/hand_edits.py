"""Hand edits that survive a re-run of a scene generator.

A generator owns every object it writes and rewrites them all on each run; edits made to them
in `pillion editor` are lost. What a designer adds by hand goes under a root object named
"Hand" (make it in the editor, put anything under it, save). On the next run the generator
calls carry_hand_edits(), which takes the "Hand" tree of the scene file already on disk and
appends it to the new document:

- objects under "Hand" get fresh ids after the generated ones, and references between them are
  renumbered to match;
- a reference from "Hand" to a generated object is kept by the target's object path (the name
  path from the root, as in "/City/Streets/Roads/Road3"), so it survives renumbering; one whose
  path no longer exists is dropped, and the run says which;
- materials that the old file defines and the new one does not (a material made in the
  editor) are kept.
"""

import json
import os


def _walk(objects, prefix=""):
    for o in objects:
        path = prefix + "/" + o["name"]
        yield path, o
        yield from _walk(o.get("children", []), path)


def _refs(value):
    """Every {"ref": id} dictionary inside a field value."""
    if isinstance(value, dict):
        if "ref" in value and isinstance(value["ref"], int):
            yield value
        for v in value.values():
            yield from _refs(v)
    elif isinstance(value, list):
        for v in value:
            yield from _refs(v)


def carry_hand_edits(old_file, doc, root_name="Hand"):
    """Appends the "Hand" root of the scene file `old_file` (if the file and the root exist)
    to the scene document `doc`; returns the lines worth telling the user."""
    notes = []
    if not os.path.exists(old_file):
        return notes
    try:
        with open(old_file) as f:
            old = json.load(f)
    except (OSError, ValueError) as e:
        raise SystemExit(f"{old_file}: cannot read the scene to keep its hand edits: {e}")
    hand = [o for o in old.get("objects", []) if o.get("name") == root_name]
    if not hand:
        return notes
    if len(hand) > 1:
        notes.append(f"{old_file}: {len(hand)} roots named '{root_name}'; all are kept")

    old_paths = {o["id"]: path for path, o in _walk(old["objects"]) if "id" in o}
    new_ids = {path: o["id"] for path, o in _walk(doc["objects"])}
    next_id = max([o["id"] for _, o in _walk(doc["objects"])] + [0]) + 1
    renumbered = {}
    for _, o in _walk(hand):
        if "id" in o:
            renumbered[o["id"]] = next_id
        o["id"] = next_id
        next_id += 1
    for path, o in _walk(hand):
        for c in o.get("components", []):
            for field, value in c.get("fields", {}).items():
                for r in list(_refs(value)):
                    if r["ref"] in renumbered:
                        r["ref"] = renumbered[r["ref"]]
                        continue
                    target = old_paths.get(r["ref"])
                    if target in new_ids:
                        r["ref"] = new_ids[target]
                    else:
                        notes.append(f"{path}: {c.get('type')}.{field}: the object it refers to"
                                     f" ({target or 'id %d' % r['ref']}) is gone; reference"
                                     f" dropped")
                        r.clear()
                c["fields"][field] = _drop_empty_refs(value)
    doc["objects"].extend(hand)
    for name, m in old.get("materials", {}).items():
        doc["materials"].setdefault(name, m)
    notes.append(f"kept {sum(1 for _ in _walk(hand))} hand-made objects under '{root_name}'")
    return notes


def _drop_empty_refs(value):
    if isinstance(value, dict):
        if value == {}:
            return None
        return {k: _drop_empty_refs(v) for k, v in value.items()}
    if isinstance(value, list):
        return [v for v in (_drop_empty_refs(x) for x in value) if v is not None]
    return value
