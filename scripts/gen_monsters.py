#!/usr/bin/env python3
"""Writes the templates of the monster-rig kinds (the plain slugs, the five monster bosses, the
cave caterpillar, the summoned bat), the wolf and the caterpillar's explosion into data/templates.

Every body is drawn by one sprite named enemy_<kind in lower case> (its picture in data/art), with
an HP bar above it, and carries an inactive melee hitbox child "Attack" that the attack clip
switches on. data/README.md explains the numbers. Run from the repository root: python3 scripts/gen_monsters.py
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "data", "templates")

CANVAS = 0.01  # world units per canvas pixel, as the characters' bars

# The monster-rig kinds.
# template: (class, sprite, world size, colour, fullHp, power, speed, chase (squared), attack
#            (squared), decision period, lunge, drop)
# The class's HP canvas rule fixes some root scales: the bat flips its canvas to +-0.1 and the
# caterpillar to +-0.06, so their roots are scaled to keep a canvas pixel at CANVAS world units.
MONSTERS = {
    "Slug":            ("CommonMonster", "enemy_slug", 1.0, [0.45, 0.85, 0.35, 1], 20, 1, 55, 60, 2.6, 1.8, False, "Meat"),
    "ArmoredSlug":     ("CommonMonster", "enemy_slug", 1.3, [0.35, 0.55, 0.75, 1], 40, 2, 50, 60, 3.0, 1.8, True, "DoubleGroundCount"),
    "CaveCaterpillar": ("CaveCaterpillar", "enemy_cavecaterpillar", 0.7, [0.85, 0.55, 0.2, 1], 10, 1, 30, 12, 1.5, 3.0, False, ""),
    "MohawkBat":       ("SpawnBat", "enemy_bat", 0.9, [0.55, 0.3, 0.65, 1], 40, 4, 170, 30, 2.6, 0.8, True, ""),
    "BlackBear":       ("BlackBear", "enemy_blackbear", 2.4, [0.35, 0.22, 0.15, 1], 1750, 2, 40, 30, 4.5, 2.4, True, "Meat"),
    "DarknessBeast":   ("DarknessBeast", "enemy_darknessbeast", 2.6, [0.25, 0.15, 0.35, 1], 1750, 2, 35, 30, 4.8, 2.4, False, "Meat"),
    "ShadowWolf":      ("ShadowWolf", "enemy_shadowwolf", 2.2, [0.3, 0.33, 0.45, 1], 1800, 2, 50, 30, 4.2, 2.2, True, "Meat"),
    "SlugQueen":       ("SlugQueen", "enemy_slugqueen", 2.6, [0.9, 0.45, 0.65, 1], 175, 1, 45, 30, 4.8, 2.6, False, "Meat"),
    "WhiteWolf":       ("WhiteWolf", "enemy_whitewolf", 2.3, [0.9, 0.93, 1.0, 1], 1400, 2, 50, 30, 4.3, 2.2, True, "Meat"),
}
# The last stage of a pass brings every boss at once (see HORDE in gen_enemies.py): each monster boss
# meets it as a copy of itself that stands its ground, named "<Kind>Horde": speed 0, power 0, a
# short chase range (6, about 2.2 units in the plane) and a slower swing.
HORDE = {"hp": 1000, "power": 0, "speed": 0, "chase": 6, "period": 4.0}
for _kind in ["BlackBear", "DarknessBeast", "ShadowWolf", "SlugQueen", "WhiteWolf"]:
    _v = list(MONSTERS[_kind])
    _v[4], _v[5], _v[6] = HORDE["hp"], HORDE["power"], HORDE["speed"]
    _v[7], _v[9] = HORDE["chase"], HORDE["period"]
    MONSTERS[_kind + "Horde"] = tuple(_v)
# The pictures (data/art, scripts/gen_art.py) carry their kinds' colours, so bodies draw them
# untinted; a kind that borrows another's picture is told apart by a tint. The colours above are
# what the shape fallback would draw.
ART_TINT = {"ArmoredSlug": [0.6, 0.8, 1.0, 1]}
WHITE = [1, 1, 1, 1]
ROOT_SCALE = {"SpawnBat": 0.1, "CaveCaterpillar": 1 / 6}
CANVAS_SCALE = {"SpawnBat": 0.1, "CaveCaterpillar": 0.06}
BAT_LIFETIME = 25  # seconds a summoned bat lives when nothing kills it

# The wolf: world size, colour, fullHp, speed, bite delay, bite range (squared), bite power.
WOLF = (1.0, [0.6, 0.6, 0.62, 1], 150, 170, 1.0, 1.5, 6)
WOLF_SCALE = 0.25  # its facing call sets the horizontal scale to +-0.25

EXPLOSION = dict(radius=0.5, lifetime=0.4, colour=[1.0, 0.55, 0.15, 0.55])  # a soft, translucent blast


def node(name, pos=None, comps=None, children=None, **extra):
    n = {"name": name}
    n.update(extra)
    if pos is not None:
        n["position"] = pos
    if comps:
        n["components"] = comps
    if children:
        n["children"] = children
    return n


def rect(w, h):
    return {"type": "RectLayout", "sizeDelta": [w, h]}


def hp_canvas(height, scale, with_ground=True, name_label=False):
    """The bar above the body: a dark back, the fill, and the enemy side's tile count."""
    children = [
        node("HPBack", [0, 0, 0], [rect(124, 16), {"type": "Image", "sprite": "square",
                                                   "color": [0.1, 0.1, 0.1, 0.8], "raycastTarget": False}]),
        node("HP", [0, 0, 0], [rect(120, 12), {"type": "Image", "sprite": "square", "color": [0.9, 0.25, 0.25, 1],
                                               "raycastTarget": False, "fillAmount": 1}]),
    ]
    if with_ground:
        children.append(node("Ground", [78, 0, 0], [rect(40, 24), {"type": "Text", "text": "0", "fontSize": 18,
                                                                   "alignment": "MiddleCenter",
                                                                   "color": [0.85, 0.6, 1, 1], "bold": True}]))
    if name_label:
        children.append(node("Name", [0, 20, 0], [rect(160, 24), {"type": "Text", "text": "Bat", "fontSize": 16,
                                                                  "alignment": "MiddleCenter",
                                                                  "color": [0.3, 0.5, 1, 1]}]))
    return node("HPCanvas", [0, height, 0], [{"type": "Canvas", "renderMode": "WorldSpace", "sortingOrder": 5},
                                             rect(160, 40)], children, scale=[scale, scale, scale])


def monster(name, values):
    cls, sprite, size, colour, hp, power, speed, chase, attack, period, lunge, drop = values
    s = ROOT_SCALE.get(cls, 1.0)
    local = size / s  # the body's size in the root's units
    canvas = CANVAS_SCALE.get(cls, CANVAS / s)
    bat = cls == "SpawnBat"
    fields = {
        "type": cls, "hpCanvas": "HPCanvas", "renderers": ["Body"],
        "maxDistanceWithPlayer": chase, "attackDistance": attack, "fixedAttackTimer": period,
        "attackTimer": period, "hpBar": "HPCanvas/HP", "fullHp": hp, "hp": hp, "speed": speed,
        "originalScale": s, "createOject": drop, "useAttackStart": lunge, "power": power,
        "attackObject": "Attack", "groundText": "HPCanvas/Ground",
    }
    if bat:
        fields["nameText"] = "HPCanvas/Name"
    comps = [
        {"type": "Rigidbody2D", "bodyType": 0, "mass": 1, "drag": 0, "freezeRotation": True},
        # Small against the drawing: a boss overlapping four tiles would repaint a field in seconds.
        {"type": "CircleCollider2D", "radius": (0.16 if size > 2 else 0.32) * local},
        {"type": "NetworkTransform"},
        {"type": "Animator", "controller": "monster"},
        {"type": "MonsterRig", "controller": "monster"},
        {"type": "AnimatorSync"},
        {"type": "SortingGroup", "sortingOrder": 40},
        fields,
    ]
    if bat:
        comps.append({"type": "DestroyNetworkObject", "delay": BAT_LIFETIME})
    # The body faces left at a positive scale, so its front (and its hitbox) lies towards -x.
    hit_tag, hit_layer = ("BatAttack", "Attack") if bat else ("CommonMonsterAttack", "EnemyAttack")
    hit_comps = [{"type": "CircleCollider2D", "isTrigger": True, "radius": 0.42 * local}]
    hit_comps.append({"type": "BatAttack"} if bat else {"type": "CommonMonsterAttack"})
    children = [
        node("Body", [0, 0, 0], [{"type": "SpriteRenderer", "sprite": sprite, "color": ART_TINT.get(name, WHITE),
                                  "size": [local, local * 0.85], "sortingOrder": 1}]),
        hp_canvas(0.62 * local + 0.25 / s, canvas, True, bat),
        node("Attack", [-0.42 * local, 0, 0], hit_comps, tag=hit_tag, layer=hit_layer, active=False),
    ]
    tag, layer = ("Summon", "Summon") if bat else ("Enemy", "Enemy")
    return node(name, None, comps, children, tag=tag, layer=layer, scale=[s, s, 1])


def wolf():
    size, colour, hp, speed, delay, reach, bite = WOLF
    local = size / WOLF_SCALE
    comps = [
        {"type": "Rigidbody2D", "bodyType": 0, "mass": 1, "drag": 0, "freezeRotation": True},
        {"type": "CircleCollider2D", "radius": 0.35 * local},
        {"type": "Animator", "controller": "wolf"},
        {"type": "AnimatorSync"},
        {"type": "Wolf", "fullHp": hp, "hp": hp, "speed": speed, "attackDelay": delay, "attackDistance": reach,
         "hpBar": "HPCanvas/HP", "renderers": ["Body"], "body": "Body"},
    ]
    # The wolf faces right at a positive scale: the bite lies towards +x, and its picture (drawn
    # facing left, as every enemy's) is mirrored.
    children = [
        node("Body", [0, 0, 0], [{"type": "SpriteRenderer", "sprite": "enemy_wolf", "color": WHITE, "flipX": True,
                                  "size": [local, local * 0.7], "sortingOrder": 30}]),
        hp_canvas(0.55 * local, CANVAS / WOLF_SCALE, False),
        node("Attack", [0.45 * local, 0, 0], [
            {"type": "CircleCollider2D", "isTrigger": True, "radius": 0.4 * local},
            {"type": "Attack", "power": bite, "networkIdentityInParent": True},
        ], tag="Attack", layer="Attack", active=False),
    ]
    return node("EnemyWolf", None, comps, children, tag="Summon", layer="Summon",
                scale=[WOLF_SCALE, WOLF_SCALE, 1])


def explosion():
    e = EXPLOSION
    return node("EnemyExplosion", None, [
        {"type": "Rigidbody2D", "bodyType": 1},
        {"type": "CircleCollider2D", "isTrigger": True, "radius": e["radius"]},
        {"type": "SpriteRenderer", "sprite": "smoke", "color": e["colour"],
         "size": [2 * e["radius"], 2 * e["radius"]], "sortingOrder": 45},
        {"type": "DestroyNetworkObject", "delay": e["lifetime"]},
    ], tag="EnemyExplosion", layer="EnemyAttack")


def write(name, tree):
    with open(os.path.join(OUT, name + ".json"), "w", encoding="utf-8") as f:
        json.dump(tree, f, indent=1, ensure_ascii=False)
        f.write("\n")


def main():
    for name, values in MONSTERS.items():
        write(name, monster(name, values))
    write("EnemyWolf", wolf())
    write("EnemyExplosion", explosion())


if __name__ == "__main__":
    main()
