#!/usr/bin/env python3
"""Writes the ten character templates (data/templates/<Kind>.json) and the objects their attacks
and pickups create (hit objects, heal streams, the thunder strike and the four pickups).

Every character is the same tree with per-kind numbers and looks:
  - children 0..3: the rig's four views (Front faces down, Back up, Left, Right), each holding the
    kind's picture for that view (Figure; data/art, drawn by scripts/gen_art.py), the body-part
    anchors in rig order (Head, Hair, Eyes, Mouth, Body, HandR, HandL, LegR, LegL), Bow,
    MeleeWeapon (its first child is the weapon point), Shield and a Face with one child per
    expression;
  - TeamRing: the team's colour under the feet;
  - the children the character looks up by name: SkillLine, Trail, Slash (the Knight's sweep),
    Attack (the Summoner's hit), Wind (the Weather's gust), Energy (the Berserker), NoDeal (the Monk);
  - the overhead canvas with the health and skill bars, three charge pips and the name label.

Run from the repository root: python3 scripts/gen_characters.py
Values and the reasons for them are in data/README.md.
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "data", "templates")

# kind: (type, speed, fullHp, skillDistance, body colour, hair colour, weapon)
KINDS = {
    "Knight":    (0, 225, 270, 6, [0.75, 0.78, 0.85, 1], [0.55, 0.35, 0.2, 1], "sword"),
    "Mage":      (1, 200, 265, 5, [0.35, 0.3, 0.75, 1], [0.9, 0.9, 0.95, 1], "staff"),
    "Archer":    (2, 230, 300, 5, [0.3, 0.6, 0.3, 1], [0.85, 0.7, 0.3, 1], "bow"),
    "Cleric":    (3, 200, 230, 5, [0.95, 0.95, 0.9, 1], [0.95, 0.8, 0.4, 1], "mace"),
    "BombMan":   (4, 205, 270, 5, [0.45, 0.4, 0.35, 1], [0.2, 0.2, 0.2, 1], "none"),
    "Poet":      (5, 210, 240, 5, [0.85, 0.45, 0.6, 1], [0.4, 0.25, 0.15, 1], "lute"),
    "Summoner":  (6, 195, 185, 5, [0.5, 0.25, 0.5, 1], [0.15, 0.1, 0.2, 1], "staff"),
    "Weather":   (7, 200, 255, 5, [0.4, 0.7, 0.85, 1], [0.95, 0.95, 1.0, 1], "fan"),
    "Berserker": (8, 260, 300, 5, [0.65, 0.25, 0.2, 1], [0.9, 0.45, 0.1, 1], "axe"),
    "Monk":      (9, 205, 165, 5, [0.95, 0.65, 0.2, 1], [0.1, 0.1, 0.1, 1], "none"),
}

# Power of every hit object (data/README.md, "Characters" and "Balance"). A kind's attackPower
# (the power figure on the HUD) is the power of its basic hit.
HIT_POWER = {
    "Slash": 9,            # Knight basic sweep
    "KnightSkill": 12,     # the sweep of the Knight's rush (its "Slash" child)
    "Fireball": 6,         # Mage
    "Arrow": 6,            # Archer
    "SkillArrow": 5,       # Archer's arrow rain, 12 arrows
    "ClericSlash": 6,      # Cleric
    "BombExplosion": 13,   # BombMan
    "Note": 6,             # Poet, basic and the ring of 15
    "SummonerAttack": 4,   # Summoner's "Attack" child
    "Thunder": 4,          # Weather's thunder strike, per target
    "BerserkerAttack": 7,  # Berserker, per member's copy (only the caster's hits)
    "BerserkerSkill": 6,   # Berserker's super-mode wave
    "MonkAttack": 4,       # Monk
}
# Radius of the hit objects' circles (the thunder's before its marker shrinks to 0.3), and the
# speed of the shots (the engine's speed units: 100 = 2 u/s). Both are balance values, like the
# powers above (data/README.md, "Balance").
REACH = {"Slash": 0.56, "Fireball": 0.5, "Note": 0.35, "MonkAttack": 0.55, "ClericSlash": 0.9,
         "BerserkerAttack": 1.26, "BombExplosion": 2.3, "Thunder": 4.0}
FLIGHT = {"Fireball": 450, "Arrow": 550, "Note": 600}
BASIC_HIT = {"Knight": "Slash", "Mage": "Fireball", "Archer": "Arrow", "Cleric": "ClericSlash",
             "BombMan": "BombExplosion", "Poet": "Note", "Summoner": "SummonerAttack", "Weather": "Thunder",
             "Berserker": "BerserkerAttack", "Monk": "MonkAttack"}



def base_figures(kind):
    """The health and power figure a kind's template carries (the lobby's roster shows them)."""
    return KINDS[kind][2], HIT_POWER[BASIC_HIT[kind]]


DARK = [0.15, 0.15, 0.2, 1]
BASE_ORDER = 20  # characters draw above tiles (0) and below effects (50)


def sprite(shape, color, size, order):
    return {"type": "SpriteRenderer", "sprite": shape, "color": color, "size": size,
            "sortingOrder": BASE_ORDER + order}


def node(name, pos=None, comps=None, children=None, active=None, rotation=None, scale=None, tag=None, layer=None):
    n = {"name": name}
    if tag is not None:
        n["tag"] = tag
    if layer is not None:
        n["layer"] = layer
    if active is not None:
        n["active"] = active
    if pos is not None:
        n["position"] = pos
    if rotation is not None:
        n["rotation"] = rotation
    if scale is not None:
        n["scale"] = scale
    if comps:
        n["components"] = comps
    if children:
        n["children"] = children
    return n


# The figure's picture (data/art/<kind>_<view>.svg, drawn by scripts/gen_art.py) is 5:6 with the
# feet at 114 of 120: at this size its feet stand at local y = -0.45, where the legs' anchors are.
FIGURE_SIZE = [2.25, 2.7]
FIGURE_Y = 0.765


def view(kind, name, facing, active):
    """One rig view. facing: 'down', 'up', 'left', 'right'. The look is one picture per view (the
    left view mirrors the side picture); the body parts, bow, weapon and shield stay as empty
    anchors where the picture shows them, for the hits, the shield and the energy that the game
    places at them."""
    side = {"down": 1, "up": -1, "left": -1, "right": 1}[facing]
    profile = facing in ("left", "right")
    hand_r = [0.35 * side, 0.45, 0] if profile else [0.6 * side, 0.4, 0]
    hand_l = [-0.3 * side, 0.45, 0] if profile else [-0.6 * side, 0.4, 0]
    face_visible = facing != "up"
    art = "%s_%s" % (kind.lower(), {"down": "front", "up": "back"}.get(facing, "side"))
    figure = {"type": "SpriteRenderer", "sprite": art, "color": [1, 1, 1, 1], "size": FIGURE_SIZE,
              "sortingOrder": BASE_ORDER + 4, "flipX": facing == "left"}
    parts = [
        node("Figure", [0, FIGURE_Y, 0], [figure]),
        node("Head", [0, 1.3, 0]),
        node("Hair", [0, 1.62, 0] if face_visible else [0, 1.35, 0]),
        node("Eyes", [0.12 * side if profile else 0, 1.3, 0]),
        node("Mouth", [0.12 * side if profile else 0, 1.05, 0]),
        node("Body", [0, 0.45, 0]),
        node("HandR", hand_r),
        node("HandL", hand_l),
        node("LegR", [0.22 * side if not profile else 0.12, -0.2, 0]),
        node("LegL", [-0.22 * side if not profile else -0.12, -0.2, 0]),
    ]
    parts.append(node("Bow", [hand_r[0] + 0.15 * side, 0.5, 0]))
    parts.append(node("MeleeWeapon", [hand_r[0] + 0.1 * side, 0.75, 0], None, [node("Point", [0, 0.6, 0])]))
    parts.append(node("Shield", [hand_l[0] - 0.1 * side, 0.4, 0]))
    expressions = [
        node("Default"),
        node("Angry", active=False),
        node("Dead", [0, 1.3, 0], [sprite("spark", DARK, [0.5, 0.3], 7)] if face_visible else [], active=False),
        node("Happy", [0, 1.9, 0], [sprite("star", [1, 0.85, 0.2, 1], [0.4, 0.4], 7)] if face_visible else [],
             active=False),
    ]
    parts.append(node("Face", children=expressions))
    return node(name, active=active, children=parts)


def hit_child(name, tag, power, radius, offset, extra=None, sprite_comp=None, children=None):
    comps = [
        {"type": "CircleCollider2D", "isTrigger": True, "radius": radius, "offset": offset},
        {"type": "Attack", "power": power, "networkIdentityInParent": True, "colliderDisableTime": 0.3},
    ]
    if extra:
        comps += extra
    if sprite_comp:
        comps.append(sprite_comp)
    return node(name, tag=tag, layer="Attack", active=False, comps=comps, children=children)


def character(kind, values):
    ctype, speed, full_hp, skill_distance, body, hair, weapon = values
    power = HIT_POWER[BASIC_HIT[kind]]
    children = [
        view(kind, "Front", "down", True),
        view(kind, "Back", "up", False),
        view(kind, "Left", "left", False),
        view(kind, "Right", "right", False),
    ]
    # The team's colour under the feet.
    children.append(node("TeamRing", [0, -0.45, 0], [
        {"type": "SpriteRenderer", "sprite": "team_ring", "color": [1, 1, 1, 0], "size": [2.1, 0.84],
         "sortingOrder": BASE_ORDER - 1},
        {"type": "TeamRing"}]))
    # The aiming line of charged abilities: along local +x, rotated by facing at every skill start.
    length = skill_distance * 2  # local units; the character is drawn at half scale
    children.append(node("SkillLine", active=False, comps=[
        {"type": "Line", "points": [[0, 0.4, 0], [length, 0.4, 0]], "width": 0.15, "color": [1, 1, 1, 0.6]}]))
    # The movement trail of dashes; hides itself shortly after it is shown.
    children.append(node("Trail", active=False, comps=[
        {"type": "TrailRenderer", "time": 0.3, "width": 0.5, "color": list(body[:3]) + [0.5]},
        {"type": "LocalObjectDisable", "delay": 0.5}]))
    if kind == "Knight":
        # The sweep of the Knight's skill: a box along local +y (rotated by facing), shown for
        # the 0.15 s rush and a little after.
        children.append(node("Slash", tag="Attack", layer="Attack", active=False, comps=[
            {"type": "BoxCollider2D", "isTrigger": True, "size": [2.4, 4.0], "offset": [0, 2.0]},
            {"type": "Attack", "power": HIT_POWER["KnightSkill"], "networkIdentityInParent": True,
             "colliderDisableTime": 0.3},
            {"type": "LocalObjectDisable", "delay": 0.4}],
            children=[node("Arc", [0, 2.0, 0], [sprite("spark", [0.8, 0.9, 1.0, 0.6], [2.4, 4.0], 30)])]))
    if kind == "Summoner":
        children.append(hit_child("Attack", "Attack", HIT_POWER["SummonerAttack"], 2.4, [0, 0], sprite_comp=sprite(
            "spark", [0.8, 0.4, 1.0, 0.6], [2.0, 2.0], 30)))
    if kind == "Weather":
        # The gust: along local +x (rotated by facing); pulls what it touches towards the caster.
        children.append(node("Wind", tag="Wind", layer="Attack", active=False, comps=[
            {"type": "CircleCollider2D", "isTrigger": True, "radius": 2.0, "offset": [3.0, 0]},
            {"type": "LocalObjectDisable", "delay": 0.5}],
            children=[node("Gust", [3.0, 0.4, 0], [sprite("cloud", [0.8, 0.95, 1.0, 0.45], [4.0, 3.0], 30)])]))
    if kind == "Berserker":
        children.append(node("Energy", active=False, comps=[
            sprite("spark", [1.0, 0.5, 0.1, 0.9], [0.25, 0.25], 12)]))
    if kind == "Monk":
        children.append(node("NoDeal", [0, 0.5, 0], active=False, comps=[
            sprite("marker_ring", [1.0, 0.9, 0.4, 0.55], [2.0, 1.0], 0)]))
    # Overhead bars: a world-space canvas of 160 x 60 units at 0.02 local units per canvas unit.
    bar = lambda name, pos, size, color, extra=None: node(name, pos, [
        {"type": "RectLayout", "sizeDelta": size},
        dict({"type": "Image", "sprite": "square", "color": color, "raycastTarget": False}, **(extra or {}))])
    pips = [node("MP%d" % (i + 1), [-24 + 24 * i, -30, 0], [
        {"type": "RectLayout", "sizeDelta": [16, 16]},
        {"type": "Image", "sprite": "diamond", "color": [0.4, 0.8, 1.0, 1], "raycastTarget": False}], active=False)
        for i in range(3)]
    canvas = node("HPCanvas", [0, 3.0, 0], [
        {"type": "Canvas", "renderMode": "WorldSpace", "sortingOrder": 5},
        {"type": "RectLayout", "sizeDelta": [160, 60]},
        {"type": "HPCanvas"}], scale=[0.02, 0.02, 0.02], children=[
        node("Name", [0, 28, 0], [
            {"type": "RectLayout", "sizeDelta": [240, 26]},
            {"type": "Text", "text": "", "fontSize": 20, "alignment": "MiddleCenter", "color": [0, 0, 1, 1]}]),
        bar("HPBack", [0, 4, 0], [140, 14], [0.1, 0.1, 0.1, 0.8]),
        bar("HP", [0, 4, 0], [136, 10], [0.3, 0.9, 0.35, 1], {"fillAmount": 1.0}),
        bar("MPBack", [0, -12, 0], [140, 10], [0.1, 0.1, 0.1, 0.8]),
        bar("MP", [0, -12, 0], [136, 6], [0.35, 0.6, 1.0, 1], {"fillAmount": 0.0}),
    ] + pips)
    children.append(canvas)

    player = {
        "type": "Player", "characterType": ctype, "speed": speed, "skillDistance": skill_distance,
        "fullHp": full_hp, "hp": full_hp, "attackPower": power,
        "hpbar": "HPCanvas/HP", "mpbar": "HPCanvas/MP", "mp1": "HPCanvas/MP1", "mp2": "HPCanvas/MP2",
        "mp3": "HPCanvas/MP3", "nameText": "HPCanvas/Name", "SkillLine": "SkillLine", "trail": "Trail",
    }
    if kind == "Berserker":
        player["energy"] = "Energy"
    comps = [
        {"type": "Rigidbody2D", "bodyType": 0, "mass": 1, "drag": 0, "freezeRotation": True},
        {"type": "CapsuleCollider2D", "size": [1.0, 1.6], "offset": [0, 0.4]},
        {"type": "Animator", "controller": "character4d"},
        {"type": "CharacterRig", "controller": "character4d"},
        # Mirrors the owner's rig parameters so clip events run on every copy.
        {"type": "AnimatorSync"},
        player,
    ]
    return node(kind, tag="Player", layer="Player", scale=[0.5, 0.5, 0.5], comps=comps, children=children)


# ---- hit objects ----------------------------------------------------------------------------------
# Network objects made by the owner at the moment of a hit. Moving ones fly along their own up
# axis (the hit's rotation points it along the facing or at the target) and carry a lifetime so
# they go even when they never leave the screen; fixed ones are short-lived areas.
EFFECT_ORDER = 50


def fx_sprite(shape, color, size):
    return {"type": "SpriteRenderer", "sprite": shape, "color": color, "size": size, "sortingOrder": EFFECT_ORDER}


def projectile(name, power, speed, lifetime, collider, look, crash=True):
    return node(name, tag="Attack", layer="Attack", comps=[
        {"type": "Rigidbody2D", "bodyType": 0, "freezeRotation": True},
        collider,
        {"type": "Attack", "power": power, "disappearAfterCrash": crash},
        {"type": "DirectMove", "speed": speed},
        # The owner moves it; the other members' copies follow the streamed motion.
        {"type": "NetworkTransform"},
        {"type": "DestroyNetworkObject", "delay": lifetime},
        look,
    ])


def area(name, power, radius, lifetime, look, disable_after=0.25, tag="Attack", offset=(0, 0)):
    return node(name, tag=tag, layer="Attack", comps=[
        {"type": "CircleCollider2D", "isTrigger": True, "radius": radius, "offset": list(offset)},
        {"type": "Attack", "power": power, "colliderDisableTime": disable_after},
        {"type": "DestroyNetworkObject", "delay": lifetime},
        look,
    ])


def circle(r):
    return {"type": "CircleCollider2D", "isTrigger": True, "radius": r}


def box(w, h):
    return {"type": "BoxCollider2D", "isTrigger": True, "size": [w, h]}


def pickup(name, shape, color):
    return node(name, tag=name, layer="Item", comps=[
        {"type": "CircleCollider2D", "isTrigger": True, "radius": 0.6},
        {"type": "NetworkDestroy"},
        fx_sprite(shape, color, [1.0, 1.0]),
    ])


def hit_objects():
    out = [
        # Knight: a short sweep that moves a little forward from the hand.
        projectile("Slash", HIT_POWER["Slash"], 250, 0.35, circle(REACH["Slash"]), fx_sprite("spark", [0.85, 0.9, 1.0, 0.9], [1.4, 1.0]),
                   crash=False),
        projectile("Fireball", HIT_POWER["Fireball"], FLIGHT["Fireball"], 1.6, circle(REACH["Fireball"]), fx_sprite("projectile_fireball", [1.0, 0.55, 0.2, 1], [0.6, 1.0])),
        projectile("Arrow", HIT_POWER["Arrow"], FLIGHT["Arrow"], 1.4, box(0.2, 0.8), fx_sprite("projectile_arrow", [0.85, 0.7, 0.45, 1], [0.24, 0.8])),
        projectile("Note", HIT_POWER["Note"], FLIGHT["Note"], 1.6, circle(REACH["Note"]), fx_sprite("note", [1.0, 0.6, 0.85, 1], [0.6, 0.6])),
        projectile("MonkAttack", HIT_POWER["MonkAttack"], 200, 0.3, circle(REACH["MonkAttack"]), fx_sprite("marker_ring", [1.0, 0.85, 0.3, 0.75], [1.2, 1.2]),
                   crash=False),
        projectile("BerserkerSkill", HIT_POWER["BerserkerSkill"], 400, 1.0, box(0.8, 0.5),
                   fx_sprite("spark", [1.0, 0.4, 0.1, 0.9], [1.0, 0.7])),
        # The arrow rain falls from y = 10 through the whole stage.
        projectile("SkillArrow", HIT_POWER["SkillArrow"], 600, 2.2, box(0.2, 0.8), fx_sprite("projectile_arrow", [1.0, 0.95, 0.5, 1], [0.27, 0.9])),
        # Cleric: a blow one unit in front of the hand.
        area("ClericSlash", HIT_POWER["ClericSlash"], REACH["ClericSlash"], 0.35, fx_sprite("spark", [1.0, 1.0, 0.7, 0.9], [1.6, 1.6]), 0.2),
        area("BerserkerAttack", HIT_POWER["BerserkerAttack"], REACH["BerserkerAttack"], 0.3, fx_sprite("spark", [0.9, 0.2, 0.1, 0.75], [2.0, 2.0]), 0.2),
        area("BombExplosion", HIT_POWER["BombExplosion"], REACH["BombExplosion"], 0.6, fx_sprite("smoke", [1.0, 0.55, 0.15, 0.5], [3.2, 3.2]), 0.25),
        # A heal stream heals the first of its side that touches it; the Cleric's skill puts one per
        # member of its side at its own position, so the area reaches the members around it.
        node("HealStream", tag="HealStream", layer="Item", comps=[
            {"type": "CircleCollider2D", "isTrigger": True, "radius": 5.0},
            {"type": "DestroyNetworkObject", "delay": 3.0},
            fx_sprite("cross", [0.4, 1.0, 0.5, 0.6], [1.5, 1.5])]),
        # The thunder strike: the marker pulses down to 0.3 of its size, then its first child (the
        # hitbox) shows; sizes below are before that scale.
        node("ThunderTarget", comps=[{"type": "Thunder"}, fx_sprite("marker_ring", [1.0, 1.0, 0.4, 0.55], [5.0, 5.0])],
             children=[node("Strike", tag="Attack", layer="Attack", active=False, comps=[
                 {"type": "CircleCollider2D", "isTrigger": True, "radius": REACH["Thunder"]},
                 {"type": "Attack", "power": HIT_POWER["Thunder"], "networkIdentityInParent": True,
                  "colliderDisableTime": 0.3},
                 fx_sprite("spark", [1.0, 1.0, 0.5, 0.8], [4.0, 8.0])])]),
        pickup("AllGround", "diamond", [0.3, 1.0, 0.5, 1]),
        pickup("DoubleGroundCount", "square", [1.0, 0.3, 0.9, 1]),
        pickup("Meat", "circle", [0.8, 0.35, 0.25, 1]),
        pickup("Star", "star", [1.0, 0.9, 0.2, 1]),
    ]
    return out


def write(name, tree):
    with open(os.path.join(OUT, name + ".json"), "w", encoding="utf-8") as f:
        json.dump(tree, f, ensure_ascii=False, indent=1)
        f.write("\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    for kind, values in KINDS.items():
        write(kind, character(kind, values))
    for tree in hit_objects():
        write(tree["name"], tree)


if __name__ == "__main__":
    main()
