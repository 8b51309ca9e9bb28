#!/usr/bin/env python3
"""Writes the thirteen stage scenes (data/scenes/Level1.json .. Level13.json) and the templates they
share: the territory tile (Tile), the match HUD (StageHUD) and the win and lose screens
(StageScreens).

A stage holds, in this order (objects that others find on creation come first):
  PlayerData, GameManager, Main Camera, NetworkManager (the network template list), Floor,
  Grounds (the tiles, in the order of the manager's tile list), Borders (four "Border" walls just
  outside the tiles), CenterPoint, SummonCharacter, Screens, HUD, MultiPlayManager.

The per-stage numbers are in STAGES below; data/README.md explains them.
Run from the repository root: python3 scripts/gen_stages.py
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEMPLATES = os.path.join(ROOT, "data", "templates")
SCENES = os.path.join(ROOT, "data", "scenes")

TILE = 2.0                 # world size of one tile at rest
CAMERA_SIZE = 7.5          # half the visible height: 24 x 15 world units on the 1280 x 800 screen

CHARACTERS = ["Knight", "Mage", "Archer", "Cleric", "BombMan", "Poet", "Summoner", "Weather", "Berserker", "Monk"]
# Every template any member may create over the network in a stage: the characters, what their
# attacks and abilities make, the pickups, and the stage's enemies (added per stage).
NETWORK_TEMPLATES = CHARACTERS + [
    "Slash", "Fireball", "Arrow", "ClericSlash", "Note", "BerserkerAttack", "BerserkerSkill", "MonkAttack",
    "SkillArrow", "BombExplosion", "HealStream", "ThunderTarget", "MeteoTarget", "Whirlwind", "Trap",
    "MohawkBat", "Box", "Chest", "AllGround", "DoubleGroundCount", "Meat", "Star",
    # What monsters make: the wolves of a howl, the slugs' caterpillars and their explosions.
    "EnemyWolf", "CaveCaterpillar", "EnemyExplosion",
    # What the pirate boar throws.
    "PirateBoarBomb",
]

# Stage: tile columns and rows, wave interval (s), kill target, boss stage, one random boss.
# A pass grows longer stage by stage (data/README.md, "A pass, stage by stage"): the kill targets
# rise with the waves at 6-7 s; the boss stages send a wave only every 24 s (half of them skip in a
# first pass), since the waves, not the boss, lost most of their matches.
STAGES = {
    1:  dict(cols=6, rows=4, wave=6.0, kills=12, boss=False),
    2:  dict(cols=6, rows=4, wave=6.5, kills=14, boss=False),
    3:  dict(cols=7, rows=4, wave=6.5, kills=15, boss=False),
    4:  dict(cols=7, rows=4, wave=6.5, kills=16, boss=False),
    5:  dict(cols=7, rows=5, wave=24.0, kills=0, boss=True, oneBoss=True),
    6:  dict(cols=7, rows=5, wave=6.5, kills=20, boss=False),
    7:  dict(cols=8, rows=5, wave=6.5, kills=24, boss=False),
    8:  dict(cols=8, rows=5, wave=7.0, kills=23, boss=False),
    9:  dict(cols=8, rows=5, wave=6.5, kills=25, boss=False),
    10: dict(cols=10, rows=5, wave=24.0, kills=0, boss=True, oneBoss=True),
    11: dict(cols=9, rows=5, wave=7.0, kills=26, boss=False),
    12: dict(cols=9, rows=5, wave=6.5, kills=27, boss=False),
    13: dict(cols=10, rows=5, wave=5.0, kills=0, boss=True, oneBoss=False),
}
# Wave enemies, bosses and the optional extra wave enemy per stage: gentle first (goats alone),
# then turnips join and the rooster starts stealing tiles, ladybugs from Level6 and the mole on
# the wide stages from Level11; the pig on Level5, the bull on Level10, both on Level13.
# data/README.md gives the reasons.
ENEMIES = {
    1: ["Goat"], 2: ["Goat"], 3: ["Goat", "Turnipy"], 4: ["Goat", "Turnipy"], 5: ["Goat"],
    6: ["Goat", "Turnipy", "LadyBug"], 7: ["Goat", "Turnipy", "LadyBug"], 8: ["Turnipy", "Goat", "LadyBug"],
    9: ["Turnipy", "Goat", "LadyBug"], 10: ["Goat"], 11: ["Turnipy", "Goat", "MoleKing"],
    12: ["Turnipy", "Goat", "LadyBug", "MoleKing"], 13: ["Goat", "Turnipy", "LadyBug", "MoleKing"],
}
BOSSES = {k: [] for k in STAGES}
BOSSES.update({5: ["PigAverger"], 10: ["Bull", "PirateBoar"], 13: ["PigAverger", "Bull", "PirateBoar"]})
COCK = {k: "BlackCock" for k in STAGES}
COCK.update({1: "", 5: ""})
# The monster rig's kinds: one slug kind in a third of the waves from the second half of a pass on
# (every hit on one breeds a caterpillar, so more would swamp the field), the armoured one on
# Level8 and Level11; the five monster bosses join the bull on Level10
# (one of them is drawn) and every boss meets on Level13.
MONSTER_WAVES = {6: ["Slug"], 7: ["Slug"], 8: ["ArmoredSlug"], 9: ["Slug"], 11: ["ArmoredSlug"],
                 12: ["Slug"], 13: ["Slug", "ArmoredSlug"]}
MONSTER_BOSSES = ["BlackBear", "DarknessBeast", "ShadowWolf", "SlugQueen", "WhiteWolf"]
for k, kinds in MONSTER_WAVES.items():
    ENEMIES[k] = ENEMIES[k] + kinds
for k in (10, 13):
    BOSSES[k] = BOSSES[k] + MONSTER_BOSSES
# The goblin's death runs every character's win check, as the pirate boar's does, so it is a boss:
# one of those drawn on Level10, and among every boss on Level13.
for k in (10, 13):
    BOSSES[k] = BOSSES[k] + ["Goblin"]
# On Level13 every boss comes at once and the first to die wins the stage: each comes as its
# "<Kind>Horde" copy, which stands its ground, on a wider field, without waves (nine bosses are
# enough company).
BOSSES[13] = [kind + "Horde" for kind in BOSSES[13]]
ENEMIES[13] = []
COCK[13] = ""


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


def rect(size, pos_anchor=(0.5, 0.5), pivot=(0.5, 0.5), stretch=False):
    if stretch:
        return {"type": "RectLayout", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5], "sizeDelta": [0, 0]}
    return {"type": "RectLayout", "anchorMin": list(pos_anchor), "anchorMax": list(pos_anchor), "pivot": list(pivot),
            "sizeDelta": list(size)}


def text(s, size=24, color=(1, 1, 1, 1), align="MiddleCenter", bold=False):
    return {"type": "Text", "text": s, "fontSize": size, "color": list(color), "alignment": align, "bold": bold}


def image(sprite, color, raycast=True, **extra):
    d = {"type": "Image", "sprite": sprite, "color": list(color), "raycastTarget": raycast}
    d.update(extra)
    return d


def translated(eng):
    return {"type": "MultiLanguage", "eng": eng}


# ---- shared templates ----------------------------------------------------------------------------

def tile_template():
    # At rest the tile is scaled (7.5, 3.6): 0.2 x 0.4167 units become TILE x TILE.
    return node("Tile", comps=[
        {"type": "SpriteRenderer", "sprite": "square", "material": "Gray", "color": [1, 1, 1, 1],
         "size": [TILE / 7.5 * 0.96, TILE / 3.6 * 0.96], "sortingOrder": 0},
        {"type": "BoxCollider2D", "isTrigger": True, "size": [TILE / 7.5 * 0.9, TILE / 3.6 * 0.9]},
        {"type": "Ground"},
    ], tag="Ground", layer="Ground", scale=[7.5, 3.6, 0])


def round_button(name, pos, size, label, label_eng, method, fill_color):
    return node(name, pos, [
        rect([size, size], (1, 0)),
        image("circle", (0.1, 0.1, 0.15, 0.6)),
        {"type": "Button", "onClick": [{"target": ".", "method": method, "component": "UIManager"}]},
    ], children=[
        node("Fill", None, [rect([size, size], stretch=True),
                            image("ring", fill_color, raycast=False, fillMethod="Radial360", fillAmount=0)]),
        node("Label", None, [rect([size, 30], stretch=True), text(label, 22, bold=True), translated(label_eng)]),
    ])


def hud_template():
    top_left = (0, 1)
    children = [
        # The veil over the stage until every character has appeared; it lets presses through.
        node("Blur", None, [rect(None, stretch=True), image("square", (0.02, 0.02, 0.05, 0.9), raycast=False)]),
        node("DamageImg", None, [rect(None, stretch=True), image("square", (1, 0, 0, 0), raycast=False)]),
        node("Joystick", [190, 190, 0], [
            rect([300, 300], (0, 0)), image("ring", (1, 1, 1, 0.35)),
            {"type": "PlayerJoystick", "deadZone": 0.1, "handleRange": 1}],
            children=[node("Handle", None, [rect([120, 120]), image("circle", (1, 1, 1, 0.6), raycast=False)])]),
        round_button("Attack", [-190, 170, 0], 190, "공격", "Attack", "Attack", (1.0, 0.5, 0.3, 0.9)),
        round_button("Dash", [-400, 110, 0], 130, "대시", "Dash", "Dash", (0.4, 0.9, 1.0, 0.9)),
        round_button("Skill", [-160, 390, 0], 140, "스킬", "Skill", "Skill", (1.0, 0.9, 0.3, 0.9)),
        node("PowerPanel", [30, -30, 0], [rect([260, 50], top_left, (0, 1))], children=[
            node("PowerLabel", [0, 0, 0], [rect([120, 50], (0, 0.5), (0, 0.5)), text("공격력", 24, align="MiddleLeft"),
                                            translated("Power")]),
            node("Power", [120, 0, 0], [rect([140, 50], (0, 0.5), (0, 0.5)),
                                        text("0", 30, (1, 0.85, 0.3, 1), "MiddleLeft", True)]),
        ]),
        node("GroundPanel", [30, -90, 0], [rect([260, 50], top_left, (0, 1))], children=[
            node("GroundLabel", [0, 0, 0], [rect([120, 50], (0, 0.5), (0, 0.5)), text("땅", 24, align="MiddleLeft"),
                                             translated("Tiles")]),
            node("GroundCount", [150, 0, 0], [rect([60, 50], (0, 0.5), (0.5, 0.5)),
                                              text("0", 30, (0.6, 1, 0.6, 1), "MiddleCenter", True)]),
        ]),
        # The coin badge pops up (scale y 0 -> 1) when 50 walked tiles pay a coin.
        node("Coin", [250, -115, 0], [rect([50, 50], top_left), image("star", (1, 0.85, 0.2, 1), raycast=False)],
             scale=[1, 0, 1]),
        node("HowToWin", [0, -140, 0], [rect([900, 110], (0.5, 1)), text("", 34, (1, 1, 1, 1), "MiddleCenter", True),
                                         {"type": "HowToWin", "textMesh": "@"}]),
    ]
    return node("HUD", comps=[
        {"type": "Canvas", "renderMode": "ScreenSpace", "sortingOrder": 10},
        rect(None, stretch=True),
        {"type": "UIManager", "skillImg": "Skill/Fill", "damageImg": "DamageImg", "attackImg": "Attack/Fill",
         "getGroundtext": "GroundPanel/GroundCount", "powerText": "PowerPanel/Power", "getCoin": "Coin"},
    ], children=children)


def screen(name, title, title_eng, line, line_eng, method, win):
    comps = [{"type": "Canvas", "renderMode": "ScreenSpace", "sortingOrder": 20}, rect(None, stretch=True),
             {"type": "CanvasGroup", "alpha": 0 if win else 1}]
    if win:
        comps.append({"type": "WinCanvas", "crystalCounttext": "Panel/Crystal"})
    panel_children = [
        node("Title", [0, 110, 0], [rect([600, 90]), text(title, 56, (1, 0.9, 0.4, 1) if win else (0.8, 0.8, 1, 1),
                                                          bold=True), translated(title_eng)]),
        node("Line", [0, 30, 0], [rect([600, 50]), text(line, 26), translated(line_eng)]),
    ]
    if win:
        panel_children.append(node("CrystalIcon", [-50, -40, 0], [rect([50, 50]), image("diamond", (0.5, 0.9, 1, 1),
                                                                                         raycast=False)]))
        panel_children.append(node("Crystal", [30, -40, 0], [rect([120, 50]), text("X 1", 34, bold=True)]))
    panel_children.append(node("Confirm", [0, -130, 0], [
        rect([240, 80]), image("square", (0.25, 0.55, 0.95, 1)),
        {"type": "Button", "onClick": [{"target": "/MultiPlayManager", "method": method,
                                        "component": "MultiPlayManager"}]}],
        children=[node("Label", None, [rect(None, stretch=True), text("확인", 30, bold=True), translated("OK")])]))
    return node(name, comps=comps, active=False, children=[
        node("Back", None, [rect(None, stretch=True), image("square", (0, 0, 0, 0.6))]),
        node("Panel", None, [rect([700, 420]), image("square", (0.12, 0.12, 0.2, 1))], children=panel_children),
    ])


def screens_template():
    return node("Screens", children=[
        screen("WinCanvas", "승리!", "Victory!", "수정을 받습니다", "You earn crystals", "Win", True),
        screen("LoseCanvas", "패배...", "Defeat...", "코인 2개를 받습니다", "You earn 2 coins", "Lose", False),
    ])


# ---- stages ----------------------------------------------------------------------------------

def grid(cols, rows):
    xs = [(i - (cols - 1) / 2) * TILE for i in range(cols)]
    ys = [((rows - 1) / 2 - j) * TILE for j in range(rows)]
    return [(x, y) for y in ys for x in xs]


def spawn_points(cols, rows):
    hw, hh = cols * TILE / 2 - TILE, rows * TILE / 2 - TILE
    return [[-hw, hh, 0], [hw, -hh, 0], [hw, hh, 0], [-hw, -hh, 0], [0, hh, 0], [0, -hh, 0]]


def stage(number, s):
    cols, rows = s["cols"], s["rows"]
    w, h = cols * TILE, rows * TILE
    tiles = []
    paths = []
    for k, (x, y) in enumerate(grid(cols, rows)):
        name = "Tile_%02d" % k
        tiles.append({"template": "Tile", "name": name, "position": [round(x, 4), round(y, 4), 0]})
        paths.append("/Grounds/" + name)
    wall = lambda name, pos, size: node(name, pos, [{"type": "BoxCollider2D", "size": size}], tag="Border",
                                        layer="Border")
    t = 1.0
    borders = [
        wall("BorderDown", [0, -h / 2 - t / 2, 0], [w + 2 * t, t]),
        wall("BorderUp", [0, h / 2 + t / 2, 0], [w + 2 * t, t]),
        wall("BorderLeft", [-w / 2 - t / 2, 0, 0], [t, h + 2 * t]),
        wall("BorderRight", [w / 2 + t / 2, 0, 0], [t, h + 2 * t]),
    ]
    manager = node("MultiPlayManager", [0, 0, 0], [{
        "type": "MultiPlayManager",
        "data": "/PlayerData",
        "spawnPoints": spawn_points(cols, rows),
        "playerPrefab": CHARACTERS,
        "grounds": paths,
        "appearBoss": s["boss"],
        "bossPrefabs": BOSSES[number],
        "enemyPrefabs": ENEMIES[number],
        "cock": COCK[number],
        "winCanvas": "/Screens/WinCanvas",
        "loseCanvas": "/Screens/LoseCanvas",
        "centerPoint": "/CenterPoint",
        "summonCharater": "/SummonCharacter",
        "blur": "/HUD/Blur",
        "killCountForWin": s["kills"],
        "fixedEnemySpawnTimer": s["wave"],
        "spawnOneBoss": s.get("oneBoss", False),
    }])
    objects = [
        node("PlayerData", comps=[{"type": "PlayerData"}]),
        node("GameManager", comps=[{
            "type": "GameManager", "redMaterial": "Red", "blueMaterial": "Blue", "defaulMaterial": "Default",
            "pigAvengerPower": "PigPower", "defaultSpirte": "PigArm", "purpleMaterial": "Purple",
            "blackBearMaterial": "BlackBearRage", "darknessBeastMaterial": "DarknessBeastRage", "data": "/PlayerData"}]),
        node("Main Camera", [0, 0, -10], [{"type": "Camera", "orthographicSize": CAMERA_SIZE, "main": True,
                                            "backgroundColor": [0.1, 0.12, 0.18, 1]}], tag="MainCamera"),
        node("NetworkManager", comps=[{"type": "NetworkManager"},
                                      {"type": "MyNetworkPool", "templates": NETWORK_TEMPLATES + ENEMIES[number] +
                                       BOSSES[number] + ([COCK[number]] if COCK[number] else [])}]),
        node("Floor", [0, 0, 0], [{"type": "SpriteRenderer", "sprite": "square", "color": [0.2, 0.22, 0.26, 1],
                                   "size": [w + 0.6, h + 0.6], "sortingOrder": -10}]),
        node("Grounds", [0, 0, 0], [{"type": "Grounds"}], children=tiles),
        node("Borders", children=borders),
        node("CenterPoint", [0, 0, 0]),
        node("SummonCharacter", [0, 0, 0]),
        {"template": "StageScreens"},
        {"template": "StageHUD"},
        manager,
    ]
    return {"name": "Level%d" % number, "objects": objects}


def write(path, tree):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(tree, f, ensure_ascii=False, indent=1)
        f.write("\n")


def main():
    write(os.path.join(TEMPLATES, "Tile.json"), tile_template())
    write(os.path.join(TEMPLATES, "StageHUD.json"), hud_template())
    write(os.path.join(TEMPLATES, "StageScreens.json"), screens_template())
    for number, s in STAGES.items():
        write(os.path.join(SCENES, "Level%d.json" % number), stage(number, s))


if __name__ == "__main__":
    main()
