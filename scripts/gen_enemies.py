#!/usr/bin/env python3
"""Writes the templates of the sprite-rig enemies (data/templates/<Kind>.json).

Every kind is a network object tagged "Enemy" (the chest "Chest": characters' aimed shots and
searches go for enemies, not for the loot box) on the "Enemy" layer, at scale 1 (its original
scale; facing flips the sign of x): a dynamic body with a solid circle (it walks into tiles and
hitboxes, which are triggers, and the borders keep it in), its animation controller, a
NetworkTransform that also streams the facing, and the kind's component. Its first child is the
body sprite "enemy_<kind>" (what characters aim at); then the kind's parts and hitboxes; last the
overhead "HPCanvas" with the HP bar and the enemy side's tile count.

Melee hitboxes ("Attack", "JumpAttack") are children tagged "EnemyAttack" that the clips switch
on; they sit on the side the body faces at a positive scale (-x) and mirror with it.

The numbers are in KINDS below; data/README.md explains them.
Run from the repository root: python3 scripts/gen_enemies.py
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEMPLATES = os.path.join(ROOT, "data", "templates")
ORDER = 25  # enemies draw above tiles (0) and characters' feet, below effects (50)


def node(name, pos=None, comps=None, children=None, active=None, tag=None, layer=None, scale=None):
    n = {"name": name}
    if tag is not None:
        n["tag"] = tag
    if layer is not None:
        n["layer"] = layer
    if active is not None:
        n["active"] = active
    if pos is not None:
        n["position"] = pos
    if scale is not None:
        n["scale"] = scale
    if comps:
        n["components"] = comps
    if children:
        n["children"] = children
    return n


def sprite(shape, color, size, order=0, material=None):
    s = {"type": "SpriteRenderer", "sprite": shape, "color": color, "size": size, "sortingOrder": ORDER + order}
    if material:
        s["material"] = material
    return s


def hitbox(name, radius, offset, look=None):
    comps = [{"type": "CircleCollider2D", "isTrigger": True, "radius": radius, "offset": offset},
             {"type": "EnemyAttack"}]  # strikes for the enemy it hangs under
    if look:
        comps.append(look)
    return node(name, [0, 0, 0], comps, active=False, tag="EnemyAttack", layer="EnemyAttack")


def hp_canvas(y, width):
    bar = lambda name, size, color, extra=None: node(name, [0, 0, 0], [
        {"type": "RectLayout", "sizeDelta": size},
        dict({"type": "Image", "sprite": "square", "color": color, "raycastTarget": False}, **(extra or {}))])
    return node("HPCanvas", [0, y, 0], [
        {"type": "Canvas", "renderMode": "WorldSpace", "sortingOrder": 5},
        {"type": "RectLayout", "sizeDelta": [width, 40]}], scale=[0.02, 0.02, 0.02], children=[
        bar("HPBack", [width, 14], [0.1, 0.1, 0.1, 0.8]),
        bar("HP", [width - 4, 10], [1.0, 0.55, 0.1, 1], {"fillAmount": 1.0}),
        node("Ground", [0, 20, 0], [
            {"type": "RectLayout", "sizeDelta": [80, 22]},
            {"type": "Text", "text": "0", "fontSize": 18, "alignment": "MiddleCenter",
             "color": [0.75, 0.55, 1.0, 1]}]),
    ])


def enemy(kind, values, extra_children=(), renderers=("Body",), body_type=0, tag="Enemy", trigger=False,
          streamed=True, name=None):
    """A template of the class `kind`, named `name` (the kind itself unless a stage needs a second set
    of numbers for it)."""
    size = values["size"]
    # The picture (data/art, scripts/gen_art.py) carries the kind's colours: drawn untinted, as the
    # hit flash leaves it.
    children = [node("Body", [0, 0, 0], [sprite("enemy_" + kind.lower(), [1, 1, 1, 1], size)])]
    children += list(extra_children)
    children.append(hp_canvas(size[1] / 2 + 0.45, values.get("bar", 90)))
    fields = {"type": kind, "fullHp": values["hp"], "hp": values["hp"], "power": values["power"],
              "speed": values["speed"], "attackDistance": values.get("reach", 2.25),
              "maxDistanceWithPlayer": values.get("chase", 25), "isAlive": True,
              "renderers": list(renderers), "hpBar": "HPCanvas/HP", "groundText": "HPCanvas/Ground",
              "CreateObject": values.get("drop", "")}
    fields.update(values.get("fields", {}))
    comps = [
        {"type": "Rigidbody2D", "bodyType": body_type, "mass": values.get("mass", 2), "drag": 0,
         "freezeRotation": True},
        dict({"type": "CircleCollider2D", "radius": values["radius"]}, **({"isTrigger": True} if trigger else {})),
        {"type": "Animator", "controller": values["controller"]},
    ]
    if streamed:
        # The owner moves it; the others follow its streamed motion and facing.
        comps.append({"type": "NetworkTransform", "syncFacing": True})
    comps.append(fields)
    return node(name or kind, tag=tag, layer="Enemy", scale=[1, 1, 1], comps=comps, children=children)


# Kind: hit points, power, speed factor (velocity = 0.02 x speed units/s), reach (squared),
# body size and collider radius, colour (what the shape fallback would draw; the pictures carry their own).
KINDS = {
    "Goat": dict(hp=14, power=3, speed=90, reach=2.25, size=[1.2, 1.1], radius=0.5,
                 color=[0.92, 0.9, 0.82, 1], controller="goat", drop="Meat",
                 fields={"attackDelay": 1.8, "col": "Attack"}),
    "Turnipy": dict(hp=20, power=3, speed=80, reach=2.25, size=[1.1, 1.3], radius=0.5,
                    color=[0.85, 0.55, 0.9, 1], controller="turnipy", drop="Star",
                    fields={"attackDelay": 2.0, "col": "Attack"}),
    "BlackCock": dict(hp=12, power=0, speed=170, size=[0.9, 1.0], radius=0.4,
                      color=[0.2, 0.2, 0.25, 1], controller="blackcock", drop="DoubleGroundCount"),
    "Chest": dict(hp=40, power=0, speed=0, size=[1.4, 1.1], radius=0.6, bar=80,
                  color=[0.75, 0.5, 0.2, 1], controller="chest", drop="Meat"),
    # The ladybug's HP stays at its template value (0: the first hit sets it off).
    "LadyBug": dict(hp=0, power=0, speed=0, size=[0.9, 0.8], radius=0.4, bar=60,
                    color=[0.9, 0.15, 0.15, 1], controller="ladybug", fields={"fullHp": 1, "originalScale": 1}),
    "MoleKing": dict(hp=30, power=6, speed=0, size=[1.3, 1.1], radius=0.55,
                     color=[0.45, 0.32, 0.25, 1], controller="moleking", drop="Meat",
                     fields={"attackObject": "Attack"}),
    "PigAverger": dict(hp=350, power=2, speed=100, reach=4.0, chase=36, size=[2.6, 2.4], radius=1.1,
                       bar=150, mass=8, color=[0.96, 0.62, 0.68, 1], controller="pigavenger", drop="Star",
                       fields={"attackDelay": 3.0, "arms": ["Arms/ArmL", "Arms/ArmR"], "col": "@"}),
    "Bull": dict(hp=1250, power=3, speed=65, reach=4.0, size=[2.8, 2.2], radius=0.7, bar=150, mass=8,
                 color=[0.55, 0.3, 0.2, 1], controller="bull", drop="Star",
                 fields={"attackDelay": 2.0, "secondDistance": 36, "frontPosition": "Front", "col": "Attack"}),
}


def templates():
    k = KINDS
    goat = enemy("Goat", k["Goat"], [
        hitbox("Attack", 0.6, [-0.7, 0], sprite("spark", [1, 1, 1, 0.6], [1.0, 1.0], 10)),
        hitbox("JumpAttack", 1.5, [0, 0])])
    # The turnip's leaves, the rooster's comb, the chest's lid and the bull's horns are in their
    # pictures.
    turnipy = enemy("Turnipy", k["Turnipy"], [
        hitbox("Attack", 0.6, [-0.7, 0], sprite("spark", [1, 1, 1, 0.6], [1.0, 1.0], 10)),
        hitbox("JumpAttack", 1.5, [0, 0])])
    cock = enemy("BlackCock", k["BlackCock"])
    chest = enemy("Chest", k["Chest"], body_type=1, tag="Chest")
    # The ladybug's children in order: its body, its explosion (a hazard, off until it goes off),
    # and its shadow, hidden with the body. It wanders on every client by its own draws: no stream.
    bug = enemy("LadyBug", k["LadyBug"], [
        node("Explosion", [0, 0, 0], [
            {"type": "CircleCollider2D", "isTrigger": True, "radius": 1.6},
            sprite("spark", [1.0, 0.6, 0.2, 0.9], [3.2, 3.2], 20)], active=False, tag="EnemyExplosion",
            layer="EnemyAttack"),
        node("Shadow", [0, -0.4, 0], [sprite("circle", [0, 0, 0, 0.3], [0.9, 0.3], -1)])],
        streamed=False)
    # The mole walks in from beyond the borders: a kinematic trigger body that walls do not stop.
    mole = enemy("MoleKing", k["MoleKing"], [
        hitbox("Attack", 0.7, [-0.6, 0], sprite("spark", [0.9, 0.8, 0.6, 0.7], [1.4, 1.4], 10))],
        body_type=1, trigger=True)
    bosses = [pig(k["PigAverger"]), bull(k["Bull"]), pirate_boar(BOAR), goblin(GOBLIN)]
    bosses += [pig(horde(k["PigAverger"], "PigAverger"), "PigAvergerHorde"), bull(horde(k["Bull"], "Bull"), "BullHorde"),
               pirate_boar(horde(BOAR, "PirateBoar"), "PirateBoarHorde"), goblin(horde(GOBLIN, "Goblin"), "GoblinHorde")]
    return [goat, turnipy, cock, chest, bug, mole, pirate_boar_bomb()] + bosses


def horde(values, kind):
    """The numbers of a boss that meets every other boss at once (the last stage of a pass)."""
    v = dict(values)
    h = dict(HORDE[kind])
    fields = h.pop("fields", None)
    v.update(h)
    if fields:
        v["fields"] = dict(values.get("fields", {}), **fields)
    return v


def pig(values, name="PigAverger"):
    return enemy("PigAverger", values, [
        node("Arms", [0, 0, 0], children=[
            node("ArmL", [-1.2, -0.1, 0], [sprite("capsule", [1, 1, 1, 1], [0.6, 1.0], 1, "PigArm")]),
            node("ArmR", [1.2, -0.1, 0], [sprite("capsule", [1, 1, 1, 1], [0.6, 1.0], 1, "PigArm")])]),
        node("Shadow", [0, -1.1, 0], [sprite("circle", [0, 0, 0, 0.3], [2.2, 0.6], -2)]),
        hitbox("Attack", 0.9, [-1.0, 0], sprite("spark", [1, 0.9, 0.8, 0.7], [1.6, 1.6], 10)),
        hitbox("JumpAttack", 2.4, [0, -0.6], sprite("ring", [1, 0.8, 0.6, 0.8], [4.6, 4.6], -1))],
        renderers=("Body", "Arms/ArmL", "Arms/ArmR"), name=name)


def bull(values, name="Bull"):
    return enemy("Bull", values, [
        node("Front", [-1.2, 0, 0]),
        hitbox("Attack", 1.0, [-1.4, 0], sprite("spark", [1, 0.95, 0.85, 0.7], [1.8, 1.8], 10))], name=name)


# The pirate boar walks on the monster rig (its shot clip sends "Shot"); the others mirror the
# owner's rig through AnimatorSync, so the throw plays on every screen and the owner throws.
BOAR = dict(hp=850, speed=50, period=4.0, size=[2.2, 2.0], radius=0.6, drop="Star")
BOMB = dict(power=2, speed=250, lifetime=1.6, radius=0.35)


def pirate_boar(b, name="PirateBoar"):
    comps = [
        {"type": "Rigidbody2D", "bodyType": 0, "mass": 6, "drag": 0, "freezeRotation": True},
        {"type": "CircleCollider2D", "radius": b["radius"]},
        {"type": "NetworkTransform", "syncFacing": True},
        {"type": "Animator", "controller": "monster"},
        {"type": "MonsterRig", "controller": "monster"},
        {"type": "AnimatorSync"},
        {"type": "SortingGroup", "sortingOrder": 40},
        {"type": "PirateBoar", "monster": "@", "bombPosition": "BombPoint", "hpCanvas": "HPCanvas",
         "renderers": ["Body"], "fixedAttackTimer": b["period"], "hpBar": "HPCanvas/HP", "fullHp": b["hp"],
         "hp": b["hp"], "speed": b["speed"], "createOject": b["drop"], "groundText": "HPCanvas/Ground"},
    ]
    children = [
        node("Body", [0, 0, 0], [sprite("enemy_pirateboar", [1, 1, 1, 1], b["size"])]),
        node("BombPoint", [-0.9, 0.3, 0]),
        hp_canvas(b["size"][1] / 2 + 0.45, 130),
    ]
    return node(name, tag="Enemy", layer="Enemy", scale=[1, 1, 1], comps=comps, children=children)


def pirate_boar_bomb():
    b = BOMB
    return node("PirateBoarBomb", tag="EnemyRangeAttack", layer="EnemyAttack", comps=[
        {"type": "Rigidbody2D", "bodyType": 0, "freezeRotation": True},
        {"type": "CircleCollider2D", "isTrigger": True, "radius": b["radius"]},
        {"type": "EnemyRangeAttack", "power": b["power"], "effect": "EnemyHit", "destroyAfterCrash": True},
        # The owner (the master: it is a room object) flies it along its up axis.
        {"type": "DirectMove", "speed": b["speed"]},
        {"type": "NetworkTransform"},
        {"type": "DestroyNetworkObject", "delay": b["lifetime"]},
        sprite("enemy_pirateboarbomb", [1, 1, 1, 1], [0.7, 0.7], 25),
    ])


# The goblin walks on the four-direction character rig: its first four children are the views
# (front, back, left, right), each holding the picture; the owner streams position and HP itself
# (no NetworkTransform) and the others mirror its rig through AnimatorSync, so the slash clip's
# events run on every screen.
GOBLIN = dict(hp=385, power=2, speed=65, attackDelay=1.2, chase=16, reach=1.2, size=[1.3, 1.5], radius=0.45,
              drop="Meat")
# The last stage of a pass brings every boss at once, and the first to die wins it: there each boss
# is a copy of itself (template "<Kind>Horde") that stands where it appears (speed 0), hits with its
# side's tiles alone (power 0), turns on a character only close by and swings less often. Nine
# walking bosses painted the field within seconds, so every hit on a character carried the enemy
# side's 30-odd tiles; standing, they paint only the tiles they appear on, and the stage is one long
# fight against a boss that the others' reach makes hard to get at.
HORDE = {
    "PigAverger": dict(hp=1000, power=0, speed=0, radius=0.5, chase=6, fields={"attackDelay": 5.0}),
    "Bull": dict(hp=1000, power=0, speed=0, radius=0.5, fields={"attackDelay": 5.0}),
    "PirateBoar": dict(hp=1000, speed=0, radius=0.5, period=8.0),
    "Goblin": dict(hp=1000, power=0, speed=0, chase=4, attackDelay=3.0),
}


def goblin(g, name="Goblin"):
    views = [node(name, active=(name == "Front"), children=[
        node("Figure", [0, 0, 0], [dict(sprite("enemy_goblin", [1, 1, 1, 1], g["size"]), flipX=(name == "Left"))])])
        for name in ("Front", "Back", "Left", "Right")]
    slash = node("Attack", [0, -0.5, 0], [
        {"type": "CircleCollider2D", "isTrigger": True, "radius": 0.6},
        {"type": "GoblinAttack", "power": g["power"]},
        sprite("spark", [1, 1, 1, 0.6], [1.0, 1.0], 10)], active=False, tag="GoblinAttack", layer="EnemyAttack")
    comps = [
        {"type": "Rigidbody2D", "bodyType": 0, "mass": 2, "drag": 0, "freezeRotation": True},
        {"type": "CircleCollider2D", "radius": g["radius"]},
        {"type": "Animator", "controller": "character4d"},
        {"type": "CharacterRig", "controller": "character4d"},
        {"type": "AnimatorSync"},
        {"type": "Goblin", "fullHp": g["hp"], "hp": g["hp"], "speed": g["speed"], "attackDelay": g["attackDelay"],
         "maxDistanceWithPlayer": g["chase"], "attackDistance": g["reach"], "isAlive": True,
         "renderers": [v + "/Figure" for v in ("Front", "Back", "Left", "Right")], "hpBar": "HPCanvas/HP",
         "groundText": "HPCanvas/Ground", "CreateObject": g["drop"]},
    ]
    children = views + [slash, hp_canvas(g["size"][1] / 2 + 0.45, 90)]
    return node(name, tag="Enemy", layer="Enemy", scale=[1, 1, 1], comps=comps, children=children)


def write(tree):
    with open(os.path.join(TEMPLATES, tree["name"] + ".json"), "w", encoding="utf-8") as f:
        json.dump(tree, f, ensure_ascii=False, indent=1)
        f.write("\n")


def main():
    for tree in templates():
        write(tree)


if __name__ == "__main__":
    main()
