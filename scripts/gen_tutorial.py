#!/usr/bin/env python3
"""Writes the tutorial scene (data/scenes/Tutorial.json), a small stage built with the stage
generator's own building functions (scripts/gen_stages.py).

The tutorial is a one-player stage without enemies, waves, boxes or a win condition:
  - the character appears on the left (x < 0);
  - a trigger zone (TutoWind) spans the field's height left of x = 0: walking into it swaps the
    drag hint for the dash arrow, and reaching x >= 0 swaps the arrow for the attack hint;
  - the training dummy (Dummy) stands on the right with a world-space HP bar: the first hit gives
    the character a full skill meter and shows the skill hint, the next hides it, and the hit
    that fells it shows the end panel ("EndTutorial") 3 s later;
  - the end panel's "Confirm" control leaves the room (MultiPlayManager.LeaveRoom), which brings
    back the lobby. The panel is also the match manager's lose screen, so a character given up
    with the back key leaves through it too, without a loss being paid.

Scene order: the stage's objects up to the HUD, then the hints, the end panel, the zone, the
dummy, and the match manager last (objects that others find on creation come first).
Run from the repository root: python3 scripts/gen_tutorial.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_stages as gs  # noqa: E402
from gen_stages import node, rect, text, image, translated  # noqa: E402

NAME = "Tutorial"
COLS, ROWS = 8, 5
SPAWN = [-6.0, 0.0, 0.0]        # left of the zone
ZONE_X, ZONE_W = -3.0, 2.0      # the zone covers x in [-4, -2], the field's full height
DUMMY = [4.0, 0.0, 0.0]

HINT_COLOR = (1, 0.95, 0.55, 1)
HINT_BACK = (0.05, 0.05, 0.1, 0.65)


DEFAULT_KEYS = {"{move}": "W A S D", "{attack}": "J", "{dash}": "K", "{skill}": "L", "{back}": "Esc"}


def hint(name, pos, anchor, size, label, active, arrow=False):
    """A hint near the control it points at: a dim plate and a two-language label naming the
    player's keys ({move}, {attack} … become the bound keys). Nothing in it catches presses, so
    the controls under it stay usable; a hint at the bottom follows the stick to its side."""
    shown = label
    for placeholder, key in DEFAULT_KEYS.items():
        shown = shown.replace(placeholder, key)
    children = [node("Label", None, [rect(None, stretch=True), text(shown, 22, HINT_COLOR, bold=True),
                                     {"type": "KeyHint", "format": label}])]
    if arrow:
        children.insert(0, node("Arrow", [0, -size[1] / 2 - 50, 0], [
            rect([160, 90]), image("arrow", (0.4, 0.9, 1.0, 0.95), raycast=False)]))
    comps = [rect(size, anchor), image("square", HINT_BACK, raycast=False)]
    if anchor[1] == 0:
        comps.append({"type": "StickSideLayout"})
    return node(name, pos, comps, children=children, active=active)


def hints():
    return node("TutorialHints", comps=[
        {"type": "Canvas", "renderMode": "ScreenSpace", "sortingOrder": 15}, rect(None, stretch=True),
    ], children=[
        hint("DragHint", [290, 420, 0], (0, 0), [540, 80],
             "스틱을 끌거나 {move} 키로 움직이세요\nDrag the stick or press {move} to move", True),
        hint("DashArrow", [0, 120, 0], (0.5, 0.5), [560, 80],
             "대시 버튼({dash})으로 오른쪽으로 달리세요\nDash ({dash}) to the right", False, arrow=True),
        hint("AttackHint", [-330, 330, 0], (1, 0), [460, 80],
             "공격 버튼({attack})으로 허수아비를 치세요\nHit the dummy ({attack})", False),
        hint("SkillHint", [-420, 520, 0], (1, 0), [500, 80],
             "스킬이 가득 찼어요! 스킬을 쓰세요 ({skill})\nSkill ready! Use it ({skill})", False),
    ])


def end_panel():
    panel = [
        node("Title", [0, 110, 0], [rect([600, 90]), text("튜토리얼 완료!", 52, (1, 0.9, 0.4, 1), bold=True),
                                    translated("Tutorial complete!")]),
        node("Line", [0, 20, 0], [rect([640, 80]), text("이제 로비에서 게임을 시작하세요\nNow start a game from the lobby", 26)]),
        node("Confirm", [0, -130, 0], [
            rect([240, 80]), image("square", (0.25, 0.55, 0.95, 1)),
            {"type": "Button", "onClick": [{"target": "/MultiPlayManager", "method": "LeaveRoom",
                                            "component": "MultiPlayManager"}]}],
            children=[node("Label", None, [rect(None, stretch=True), text("확인", 30, bold=True), translated("OK")])]),
    ]
    return node("EndTutorial", comps=[
        {"type": "Canvas", "renderMode": "ScreenSpace", "sortingOrder": 20}, rect(None, stretch=True),
    ], active=False, children=[
        node("Back", None, [rect(None, stretch=True), image("square", (0, 0, 0, 0.6))]),
        node("Panel", None, [rect([700, 420]), image("square", (0.12, 0.12, 0.2, 0.95))], children=panel),
    ])


def zone():
    h = ROWS * gs.TILE
    return node("TutoWind", [ZONE_X, 0, 0], [
        {"type": "BoxCollider2D", "isTrigger": True, "size": [ZONE_W, h]},
        {"type": "SpriteRenderer", "sprite": "square", "color": [0.4, 0.9, 1.0, 0.12], "size": [ZONE_W, h],
         "sortingOrder": 1},
        {"type": "TutoWind", "dragobj": "/TutorialHints/DragHint", "dashArrow": "/TutorialHints/DashArrow",
         "attackObject": "/TutorialHints/AttackHint"},
    ], layer="Default")


def dummy():
    # On the enemy layer so that character hitboxes meet it; untagged, so that nothing hunts it.
    bar = node("HPCanvas", [0, 1.5, 0], [
        {"type": "Canvas", "renderMode": "WorldSpace", "sortingOrder": 5}, {"type": "RectLayout", "sizeDelta": [120, 20]},
    ], children=[
        node("HPBack", None, [{"type": "RectLayout", "sizeDelta": [120, 14]},
                              image("square", (0.1, 0.1, 0.1, 0.8), raycast=False)]),
        node("HP", None, [{"type": "RectLayout", "sizeDelta": [116, 10]},
                          image("square", (0.9, 0.25, 0.2, 1.0), raycast=False)]),
    ], scale=[0.02, 0.02, 0.02])
    return node("Dummy", DUMMY, [
        {"type": "BoxCollider2D", "isTrigger": True, "size": [1.2, 1.8]},
        {"type": "SpriteRenderer", "sprite": "square", "color": [0.75, 0.55, 0.3, 1], "size": [0.9, 1.5],
         "sortingOrder": 30},
        {"type": "Animator", "controller": "chest"},
        {"type": "Dummy", "animator": "@", "attackObj": "/TutorialHints/AttackHint",
         "skillObj": "/TutorialHints/SkillHint", "endTutorial": "/EndTutorial", "hpbar": "@/HPCanvas/HP"},
    ], children=[
        node("Head", [0, 1.0, 0], [{"type": "SpriteRenderer", "sprite": "circle", "color": [0.85, 0.7, 0.45, 1],
                                    "size": [0.7, 0.7], "sortingOrder": 31}]),
        bar,
    ], layer="Enemy")


def tutorial():
    # A stage with no enemy lists: the generator's stage, then the tutorial's own pieces.
    key = 0  # no stage has this number
    gs.ENEMIES[key], gs.BOSSES[key], gs.COCK[key] = [], [], ""
    scene = gs.stage(key, dict(cols=COLS, rows=ROWS, wave=0.0, kills=0, boss=False))
    scene["name"] = NAME
    objects = [o for o in scene["objects"] if o.get("template") != "StageScreens"]
    manager = objects.pop()
    m = manager["components"][0]
    assert m["type"] == "MultiPlayManager"
    m["spawnPoints"] = [SPAWN]
    m["winCanvas"] = None
    m["loseCanvas"] = "/EndTutorial"
    objects += [hints(), end_panel(), zone(), dummy(), manager]
    scene["objects"] = objects
    return scene


def main():
    gs.write(os.path.join(gs.SCENES, NAME + ".json"), tutorial())


if __name__ == "__main__":
    main()
