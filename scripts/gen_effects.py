#!/usr/bin/env python3
"""Sets the look of the pooled effects (data/templates/Fx<Tag>.json) and of the stage hazards' marks
(MeteoTarget, Whirlwind): picture, size and colour of each effect sprite. Everything else in those
templates (behaviours, lifetimes, colliders) stays as it is.

Effects are translucent and sized to what they mark (a hit spark to the body it hits, a blast to its
hit area), so that in a crowded six-player fight most of the field and every character's bars stay
in sight. The pictures are soft-edged (scripts/gen_art.py): "smoke" and "cloud" fade out towards
their rim, "marker_ring" is a thin ring over a faint disc.

Run from the repository root: python3 scripts/gen_effects.py
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEMPLATES = os.path.join(ROOT, "data", "templates")

# template: {node path ("" the root): (sprite, [w, h], [r, g, b, a])}
LOOKS = {
    "FxAppearBox": {"": ("marker_ring", [1.4, 1.4], [1.0, 0.9, 0.55, 0.7])},
    "FxBomb": {"": ("bomb", [0.7, 0.7], [0.3, 0.3, 0.36, 1])},  # the thrown bomb itself: solid
    "FxBoxDamage": {"": ("spark", [0.8, 0.8], [0.85, 0.65, 0.4, 0.85])},
    "FxBoxDestroy": {"": ("smoke", [1.4, 1.4], [0.7, 0.5, 0.3, 0.6])},
    "FxEnemyHit": {"": ("spark", [0.9, 0.9], [1.0, 0.85, 0.3, 0.85])},
    "FxFog": {"": ("smoke", [5.0, 5.0], [0.62, 0.62, 0.68, 0.55])},  # a smoke screen: still the thickest
    "FxFogTrans": {"": ("smoke", [5.0, 5.0], [0.62, 0.62, 0.68, 0.22])},  # the one its owner sees through
    "FxGetStar": {"": ("star", [1.0, 1.0], [1.0, 0.85, 0.1, 0.9])},
    "FxGoblinDisappear": {"": ("smoke", [1.4, 1.4], [0.55, 0.75, 0.45, 0.6])},
    "FxHeal": {"": ("cross", [1.0, 1.0], [0.4, 1.0, 0.5, 0.75])},
    "FxNoteDisappear": {"": ("spark", [0.7, 0.7], [1.0, 0.6, 0.9, 0.8])},
    "FxPigJump": {"": ("marker_ring", [3.0, 3.0], [0.85, 0.6, 0.45, 0.6])},
    "FxPlayerDamage": {"": ("spark", [1.0, 1.0], [1.0, 0.25, 0.25, 0.8])},
    "FxShield": {"": ("marker_ring", [2.0, 2.0], [0.6, 0.8, 1.0, 0.6])},
    "FxSparkle": {"": ("spark", [1.0, 1.0], [1.0, 1.0, 0.6, 0.85])},
    "FxSummonEffect": {"": ("smoke", [1.6, 1.6], [0.75, 0.6, 1.0, 0.6])},
    "FxTeleport": {"": ("marker_ring", [1.6, 1.6], [0.45, 0.85, 1.0, 0.65])},
    # The meteor's target marks the middle of where it lands; the blast covers its hit area (radius 6
    # before the target shrinks to 0.3), briefly.
    "MeteoTarget": {"": ("marker_ring", [6.0, 6.0], [1.0, 0.4, 0.25, 0.5]),
                    "Explosion": ("smoke", [12.0, 12.0], [1.0, 0.5, 0.15, 0.45])},
    "Whirlwind": {"": ("cloud", [2.0, 2.0], [0.75, 0.9, 1.0, 0.6])},
}


def find(node, path):
    for name in filter(None, path.split("/")):
        node = next(c for c in node.get("children", []) if c["name"] == name)
    return node


def apply(name, looks):
    file = os.path.join(TEMPLATES, name + ".json")
    with open(file, encoding="utf-8") as f:
        text = f.read()
    tree = json.loads(text)
    step = len(text.split("\n")[1]) - len(text.split("\n")[1].lstrip())  # the file's own indent
    for path, (sprite, size, color) in looks.items():
        renderer = next(c for c in find(tree, path)["components"] if c["type"] == "SpriteRenderer")
        renderer.update(sprite=sprite, size=size, color=color)
    with open(file, "w", encoding="utf-8") as f:
        f.write(dump(tree, step) + "\n")


def dump(o, step, ind=0):
    # One line per component, as the templates are written by hand.
    one = json.dumps(o, ensure_ascii=False)
    if len(one) + ind <= 118 or not isinstance(o, (dict, list)) or (isinstance(o, dict) and "type" in o):
        return one
    pad = " " * (ind + step)
    if isinstance(o, dict):
        items = [pad + json.dumps(k, ensure_ascii=False) + ": " + dump(v, step, ind + step) for k, v in o.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * ind + "}"
    return "[\n" + ",\n".join(pad + dump(v, step, ind + step) for v in o) + "\n" + " " * ind + "]"


def main():
    for name, looks in LOOKS.items():
        apply(name, looks)


if __name__ == "__main__":
    main()
