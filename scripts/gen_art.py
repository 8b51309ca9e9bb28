#!/usr/bin/env python3
"""Writes the game's pictures (data/art/*.svg): the ten character kinds in three views (front,
back, side; the left view is the side view mirrored), the team ring under every character, the
enemy kinds, the effects and a few interface icons.

Every picture is drawn here, shape by shape, for this game. The SVG keeps to what SDL2_image's
renderer draws: paths, circles, ellipses, rectangles, polygons, groups with transforms, strokes,
opacity and gradients (no text, clipping or filters).

Characters: a view box of 100 x 120, feet at y = 114, so the character templates give the figure
sprite a 5:6 size. Enemies face left (a positive horizontal scale faces left in the game).

Run from the repository root: python3 scripts/gen_art.py
"""
import math
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "data", "art")
INK = "#1e1a2b"  # outline colour of every figure
SKIN = "#ffd9b8"
SKIN_DARK = "#e8b48e"


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        out.append('%s="%s"' % (k.rstrip("_").replace("_", "-"), v))
    return " ".join(out)


def style(fill, stroke=INK, sw=2.2, opacity=None):
    return dict(fill=fill, stroke=stroke if stroke else "none", stroke_width=sw if stroke else None,
                stroke_linejoin="round", stroke_linecap="round", opacity=opacity)


def circle(cx, cy, r, fill, **kw):
    return "<circle %s/>" % attrs(cx=cx, cy=cy, r=r, **style(fill, **kw))


def ellipse(cx, cy, rx, ry, fill, **kw):
    return "<ellipse %s/>" % attrs(cx=cx, cy=cy, rx=rx, ry=ry, **style(fill, **kw))


def rect(x, y, w, h, fill, rx=0, **kw):
    return "<rect %s/>" % attrs(x=x, y=y, width=w, height=h, rx=rx, **style(fill, **kw))


def path(d, fill, **kw):
    return "<path %s/>" % attrs(d=d, **style(fill, **kw))


def poly(points, fill, **kw):
    return "<polygon %s/>" % attrs(points=" ".join("%g,%g" % p for p in points), **style(fill, **kw))


def line(x1, y1, x2, y2, color, sw=3):
    return "<line %s/>" % attrs(x1=x1, y1=y1, x2=x2, y2=y2, stroke=color, stroke_width=sw, stroke_linecap="round")


def group(items, transform=None, opacity=None):
    return "<g %s>%s</g>" % (attrs(transform=transform, opacity=opacity), "".join(items))


def mirror(items, width=100):
    return group(items, "translate(%g 0) scale(-1 1)" % width)


def svg(w, h, items, defs=""):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%g" height="%g" viewBox="0 0 %g %g">%s%s</svg>\n'
            % (w, h, w, h, "<defs>%s</defs>" % defs if defs else "", "".join(items)))


def radial(id_, stops):
    s = "".join('<stop offset="%g" stop-color="%s" stop-opacity="%g"/>' % st for st in stops)
    return '<radialGradient id="%s" cx="50%%" cy="50%%" r="50%%">%s</radialGradient>' % (id_, s)


# ---- characters -----------------------------------------------------------------------------------
# A kind: its palette and the pieces that make its silhouette. Each piece function takes the view
# ("front", "back", "side") and returns SVG items; "behind" pieces are drawn before the body.

class Kind:
    def __init__(self, name, body, trim, legs, boots, hair=None, skin=SKIN, robe=False, bald=False):
        self.name, self.body, self.trim, self.legs, self.boots = name, body, trim, legs, boots
        self.hair, self.skin, self.robe, self.bald = hair, skin, robe, bald

    def behind(self, view):
        return []

    def hat(self, view):
        return []

    def weapon(self, view):
        return []

    def offhand(self, view):
        return []

    def chest(self, view):
        return []


def legs(k, view):
    if k.robe:
        return [rect(40, 104, 9, 10, k.boots, rx=3), rect(51, 104, 9, 10, k.boots, rx=3)] if view != "side" else \
            [rect(44, 104, 13, 10, k.boots, rx=3)]
    if view == "side":
        return [rect(45, 90, 10, 20, k.legs, rx=3), rect(45, 104, 15, 9, k.boots, rx=3),
                rect(51, 91, 10, 19, k.legs, rx=3), rect(51, 104, 15, 9, k.boots, rx=3)]
    return [rect(38, 90, 11, 20, k.legs, rx=3), rect(51, 90, 11, 20, k.legs, rx=3),
            rect(36, 104, 14, 9, k.boots, rx=3), rect(50, 104, 14, 9, k.boots, rx=3)]


def torso(k, view):
    if k.robe:
        if view == "side":
            d = "M38,60 Q50,54 62,60 L68,108 Q52,113 34,108 Z"
        else:
            d = "M32,60 Q50,53 68,60 L75,108 Q50,114 25,108 Z"
        return [path(d, k.body), path("M50,62 L50,108" if view == "front" else "M46,62 L46,62", "none", stroke=k.trim,
                                      sw=3)]
    if view == "side":
        return [path("M38,60 Q50,55 62,60 L64,94 Q50,98 36,94 Z", k.body), rect(36, 84, 28, 6, k.trim, rx=2)]
    return [path("M31,60 Q50,54 69,60 L71,94 Q50,99 29,94 Z", k.body), rect(30, 84, 40, 6, k.trim, rx=2)]


def arms(k, view):
    if view == "side":
        return [path("M50,64 Q60,70 66,80", "none", stroke=k.body, sw=9), circle(67, 81, 5, k.skin)]
    return [path("M32,64 Q24,72 25,82", "none", stroke=k.body, sw=9), path("M68,64 Q76,72 75,82", "none",
                                                                               stroke=k.body, sw=9),
            circle(25, 83, 5, k.skin), circle(75, 83, 5, k.skin)]


def head(k, view):
    cx = 52 if view == "side" else 50
    items = [circle(cx, 38, 22, k.skin)]
    if view == "front":
        items += [ellipse(42, 41, 3.4, 4.6, INK, stroke=None), ellipse(58, 41, 3.4, 4.6, INK, stroke=None),
                  circle(43.2, 39.2, 1.3, "#ffffff", stroke=None), circle(59.2, 39.2, 1.3, "#ffffff", stroke=None),
                  ellipse(36, 49, 3.5, 2, "#ff9c9c", stroke=None, opacity=0.6),
                  ellipse(64, 49, 3.5, 2, "#ff9c9c", stroke=None, opacity=0.6),
                  path("M46,51 Q50,54 54,51", "none", stroke=INK, sw=1.8)]
    elif view == "side":
        items += [ellipse(64, 41, 3, 4.6, INK, stroke=None), circle(65, 39.2, 1.2, "#ffffff", stroke=None),
                  ellipse(60, 49, 3, 1.8, "#ff9c9c", stroke=None, opacity=0.6), path("M66,51 Q69,52 71,50", "none",
                                                                                     stroke=INK, sw=1.8)]
    if k.hair and not k.bald:
        if view == "front":
            items.append(path("M28,36 Q30,14 50,14 Q70,14 72,36 Q66,24 56,26 Q50,30 42,25 Q34,26 28,36 Z", k.hair))
        elif view == "back":
            items.append(path("M28,38 Q28,14 50,14 Q72,14 72,38 Q72,56 50,58 Q28,56 28,38 Z", k.hair))
        else:
            items.append(path("M30,40 Q30,14 52,14 Q72,14 73,32 Q62,24 52,28 Q46,34 44,46 Q36,50 30,40 Z", k.hair))
    return items


def figure(k, view):
    items = k.behind(view) + legs(k, view) + torso(k, view) + k.chest(view)
    if view == "back":
        # Seen from behind the weapon hand is on the other side and the weapon is mostly hidden.
        items += arms(k, "front")
        items += head(k, view) + k.hat(view)
        items += [mirror(k.weapon("front"))] + [mirror(k.offhand("front"))]
        return items
    items += arms(k, view) + head(k, view) + k.hat(view)
    items += k.weapon(view) + k.offhand(view)
    return items


# Weapons and gear, drawn for the front view (weapon in the figure's right hand: the picture's
# right) and for the side view (facing right).

def sword(x, y, angle=-20):
    blade = [path("M-3,0 L-3,-34 L0,-40 L3,-34 L3,0 Z", "#e8edf5"), line(0, -3, 0, -34, "#b9c2d0", 1.5),
             rect(-9, -2, 18, 5, "#d9a13b", rx=2), rect(-2.5, 3, 5, 9, "#6b4226", rx=2), circle(0, 13, 3, "#d9a13b")]
    return group(blade, "translate(%g %g) rotate(%g)" % (x, y, angle))


def shield(x, y, scale=1.0):
    s = [path("M-13,-15 L13,-15 L12,3 Q8,14 0,19 Q-8,14 -12,3 Z", "#5d7fc4"),
         path("M-9,-11 L9,-11 L8.5,2 Q6,10 0,14 Q-6,10 -8.5,2 Z", "none", stroke="#f2d06b", sw=2.4),
         line(0, -9, 0, 10, "#f2d06b", 3), line(-7, -3, 7, -3, "#f2d06b", 3)]
    return group(s, "translate(%g %g) scale(%g)" % (x, y, scale))


def staff(x, y, orb, angle=8, top="orb"):
    items = [rect(-2.5, -52, 5, 62, "#7a4e2c", rx=2)]
    if top == "orb":
        items += [circle(0, -56, 8, orb), circle(-2.5, -58.5, 2.5, "#ffffff", stroke=None, opacity=0.8)]
    elif top == "crook":
        items += [path("M0,-50 Q0,-64 10,-62 Q16,-58 11,-52", "none", stroke="#7a4e2c", sw=5),
                  circle(10, -55, 4.5, orb)]
    elif top == "skull":
        items += [circle(0, -58, 8, "#efe9da"), circle(-3, -58, 2.2, INK, stroke=None),
                  circle(3, -58, 2.2, INK, stroke=None), rect(-4, -52, 8, 4, "#efe9da", rx=1)]
    return group(items, "translate(%g %g) rotate(%g)" % (x, y, angle))


class Knight(Kind):
    def hat(self, view):
        if view == "back":
            return [path("M27,40 Q27,13 50,13 Q73,13 73,40 L73,50 L27,50 Z", "#aab4c3"),
                    path("M50,6 Q62,10 60,24", "none", stroke="#d63c3c", sw=6)]
        if view == "side":
            return [path("M29,42 Q29,13 52,13 Q75,13 75,40 L75,46 L52,46 L52,52 L29,52 Z", "#aab4c3"),
                    rect(55, 36, 20, 5, INK, rx=2, stroke=None), path("M50,6 Q36,6 34,22", "none",
                                                                      stroke="#d63c3c", sw=6)]
        return [path("M27,40 Q27,13 50,13 Q73,13 73,40 L73,33 L27,33 Z", "#aab4c3"),
                path("M27,32 L73,32 L73,36 L27,36 Z", "#8d97a8"), line(50, 14, 50, 31, "#8d97a8", 3),
                path("M50,6 Q62,8 60,22", "none", stroke="#d63c3c", sw=6)]

    def chest(self, view):
        if view == "front":
            return [path("M36,64 L64,64 L60,80 L40,80 Z", "#c9d1de", sw=1.6)]
        return []

    def weapon(self, view):
        return [sword(80, 80, -25)] if view == "front" else [sword(72, 80, 35)]

    def offhand(self, view):
        return [shield(22, 78)] if view == "front" else [shield(40, 76, 0.85)]


class Mage(Kind):
    def hat(self, view):
        if view == "side":
            return [ellipse(52, 22, 28, 6, "#5b3fb8"), path("M34,22 Q44,-10 86,2 Q62,6 70,22 Z", "#5b3fb8"),
                    poly([(60, 10), (62, 14), (66, 14), (63, 17), (64, 21), (60, 18), (56, 21), (57, 17), (54, 14),
                          (58, 14)], "#ffd54a", sw=1)]
        items = [ellipse(50, 22, 30, 6, "#5b3fb8"), path("M30,22 Q44,-8 74,-4 Q58,6 70,22 Z", "#5b3fb8")]
        if view == "front":
            items.append(poly([(50, 6), (52, 10), (56, 10), (53, 13), (54, 17), (50, 14), (46, 17), (47, 13),
                               (44, 10), (48, 10)], "#ffd54a", sw=1))
        return items

    def chest(self, view):
        if view == "front":
            return [path("M42,56 Q50,74 58,56 Q50,60 42,56 Z", "#f2f2f2")]  # beard
        return []

    def weapon(self, view):
        return [staff(80, 92, "#45e0ff", 6)] if view == "front" else [staff(70, 92, "#45e0ff", 12)]


def bow(x, y, scale=1.0, angle=0):
    items = [path("M0,-30 Q-18,0 0,30", "none", stroke="#8a5a2b", sw=5), line(0, -30, 0, 30, "#f3eadb", 1.4),
             rect(-4, -4, 6, 8, "#5a3a1c", rx=2)]
    return group(items, "translate(%g %g) rotate(%g) scale(%g)" % (x, y, angle, scale))


class Archer(Kind):
    def behind(self, view):
        quiver = group([rect(-6, -20, 12, 32, "#7a4a25", rx=4), line(-2, -20, -4, -30, "#e8e0c8", 2.4),
                        line(2, -20, 3, -31, "#e8e0c8", 2.4), poly([(-7, -30), (-1, -30), (-4, -36)], "#d63c3c", sw=1),
                        poly([(0, -31), (6, -31), (3, -37)], "#d63c3c", sw=1)],
                       "translate(%g 70) rotate(%g)" % ((34, -20) if view != "side" else (38, -25)))
        return [quiver] if view != "front" else [group([quiver], "translate(0 0)")]

    def hat(self, view):
        if view == "back":
            return [path("M26,42 Q24,10 50,10 Q76,10 74,42 Q70,62 50,62 Q30,62 26,42 Z", "#2f7a3a"),
                    path("M50,10 L50,58", "none", stroke="#25612e", sw=2)]
        if view == "side":
            return [path("M30,44 Q26,10 54,10 Q74,12 76,30 Q64,20 52,24 Q44,34 44,50 Q34,54 30,44 Z", "#2f7a3a"),
                    poly([(30, 20), (14, 14), (26, 30)], "#2f7a3a")]
        return [path("M26,42 Q24,10 50,10 Q76,10 74,42 Q68,24 50,24 Q32,24 26,42 Z", "#2f7a3a"),
                poly([(62, 14), (76, 2), (70, 20)], "#2f7a3a")]

    def weapon(self, view):
        return [bow(84, 78, 0.95)] if view == "front" else [bow(76, 76, 0.95, 180)]


class Cleric(Kind):
    def behind(self, view):
        return [ellipse(50 if view != "side" else 52, 12, 16, 5, "none", stroke="#ffd54a", sw=4)]

    def hat(self, view):
        cx = 52 if view == "side" else 50
        return [path("M%g,20 L%g,4 Q%g,-2 %g,4 L%g,20 Z" % (cx - 13, cx - 8, cx, cx + 8, cx + 13), "#ffffff"),
                line(cx, 6, cx, 18, "#e0b23a", 3), line(cx - 5, 11, cx + 5, 11, "#e0b23a", 3)]

    def chest(self, view):
        if view == "side":
            return []
        return [rect(46, 62, 8, 26, "#e0b23a", rx=2, sw=1.4), rect(40, 68, 20, 7, "#e0b23a", rx=2, sw=1.4)]

    def weapon(self, view):
        mace = [rect(-2.5, -34, 5, 44, "#9b6a3c", rx=2), circle(0, -38, 9, "#ffd54a"),
                poly([(0, -52), (3, -46), (-3, -46)], "#ffd54a", sw=1.4), poly([(14, -38), (8, -41), (8, -35)],
                                                                                "#ffd54a", sw=1.4),
                poly([(-14, -38), (-8, -41), (-8, -35)], "#ffd54a", sw=1.4)]
        return [group(mace, "translate(80 88) rotate(10)")] if view == "front" else \
            [group(mace, "translate(70 88) rotate(20)")]


class BombMan(Kind):
    def hat(self, view):
        cx = 52 if view == "side" else 50
        items = [path("M%g,30 Q%g,10 %g,10 Q%g,10 %g,30 Z" % (cx - 23, cx - 22, cx, cx + 22, cx + 23), "#5b4a3a")]
        if view == "front":
            items += [rect(28, 24, 44, 8, "#3a2f26", rx=4, stroke=None), circle(41, 28, 7, "#ffb347"),
                      circle(59, 28, 7, "#ffb347"), circle(39, 26, 2, "#ffffff", stroke=None),
                      circle(57, 26, 2, "#ffffff", stroke=None)]
        elif view == "side":
            items += [rect(30, 24, 46, 8, "#3a2f26", rx=4, stroke=None), circle(66, 28, 7, "#ffb347")]
        else:
            items += [rect(27, 24, 46, 8, "#3a2f26", rx=4, stroke=None)]
        return items

    def chest(self, view):
        if view == "side":
            return []
        return [rect(38, 66, 24, 20, "#e0762c", rx=3, sw=1.6), line(44, 60, 44, 68, "#e0762c", 3),
                line(56, 60, 56, 68, "#e0762c", 3)]

    def weapon(self, view):
        bomb = [circle(0, 0, 15, "#2b2b36"), circle(-5, -5, 4, "#ffffff", stroke=None, opacity=0.35),
                rect(-4, -19, 8, 6, "#6e6e7a", rx=1), path("M0,-19 Q4,-28 10,-26", "none", stroke="#c9a36b", sw=2.4),
                poly([(10, -33), (13, -27), (19, -27), (14, -23), (16, -17), (10, -21), (5, -17), (7, -23), (2, -27),
                      (8, -27)], "#ffcf3a", stroke="#ff6a1a", sw=1.4)]
        return [group(bomb, "translate(80 80)")] if view == "front" else [group(bomb, "translate(74 78)")]


class Poet(Kind):
    def hat(self, view):
        cx = 52 if view == "side" else 50
        return [ellipse(cx - 2, 18, 24, 9, "#b0306a"), circle(cx + 2, 11, 3.5, "#b0306a"),
                path("M%g,16 Q%g,-6 %g,-10 Q%g,2 %g,16 Z" % (cx + 10, cx + 16, cx + 34, cx + 22, cx + 16),
                     "#fff27a", sw=1.8)]

    def chest(self, view):
        if view == "side":
            return []
        return [path("M40,62 L50,74 L60,62 Z", "#ffffff", sw=1.6)]

    def weapon(self, view):
        lute = [ellipse(0, 6, 12, 14, "#c47a30"), circle(0, 6, 4, "#5a3416", stroke=None),
                rect(-3, -30, 6, 24, "#8a5322", rx=2), rect(-5, -36, 10, 7, "#5a3416", rx=2),
                line(-1.5, -30, -1.5, 14, "#f6e7c8", 0.9), line(1.5, -30, 1.5, 14, "#f6e7c8", 0.9)]
        return [group(lute, "translate(78 82) rotate(25)")] if view == "front" else \
            [group(lute, "translate(68 80) rotate(35)")]


class Summoner(Kind):
    def behind(self, view):
        return [path("M30,60 Q50,56 70,60 L78,110 Q50,116 22,110 Z" if view != "side"
                     else "M36,60 Q50,56 62,60 L70,110 Q48,114 30,110 Z", "#2a1838")]

    def hat(self, view):
        if view == "back":
            return [path("M24,46 Q22,6 50,6 Q78,6 76,46 Q72,64 50,64 Q28,64 24,46 Z", "#4a2466")]
        if view == "side":
            return [path("M28,48 Q24,6 54,6 Q80,8 80,40 L74,52 Q70,30 56,28 Q48,38 46,56 Q32,60 28,48 Z", "#4a2466"),
                    ellipse(64, 42, 3, 3, "#7dff8a", stroke=None)]
        return [path("M24,46 Q22,6 50,6 Q78,6 76,46 L70,50 Q70,28 50,28 Q30,28 30,50 Z", "#4a2466"),
                path("M30,50 Q30,28 50,28 Q70,28 70,50 Q60,44 50,44 Q40,44 30,50 Z", "#1a1024", opacity=0.55,
                     stroke=None),
                ellipse(42, 42, 3.4, 3, "#7dff8a", stroke=None), ellipse(58, 42, 3.4, 3, "#7dff8a", stroke=None)]

    def weapon(self, view):
        return [staff(80, 92, "#7dff8a", 6, "skull")] if view == "front" else [staff(70, 92, "#7dff8a", 12, "skull")]

    def offhand(self, view):
        orb = [circle(0, 0, 8, "#b06bff", stroke="#5a2a8a", sw=1.8), circle(-2.5, -2.5, 2.5, "#ffffff", stroke=None,
                                                                             opacity=0.7),
               circle(0, 0, 12, "none", stroke="#d7a8ff", sw=1.2, opacity=0.6)]
        return [group(orb, "translate(18 64)")] if view == "front" else [group(orb, "translate(26 60)")]


class Weather(Kind):
    def hat(self, view):
        cx = 52 if view == "side" else 50
        cloud = [ellipse(cx, 16, 20, 8, "#ffffff"), circle(cx - 10, 12, 8, "#ffffff"), circle(cx + 6, 9, 10, "#ffffff"),
                 ellipse(cx, 17, 19, 6, "#ffffff", stroke=None)]
        return cloud

    def weapon(self, view):
        umbrella = [rect(-1.8, -40, 3.6, 50, "#6b6b7a", rx=1.5), path("M0,10 Q0,16 6,15", "none", stroke="#6b6b7a",
                                                                         sw=3.4),
                    path("M-26,-38 Q0,-66 26,-38 Q20,-42 13,-38 Q6,-43 0,-38 Q-6,-43 -13,-38 Q-20,-42 -26,-38 Z",
                         "#4ec3f0"),
                    path("M0,-58 L0,-38", "none", stroke="#ffffff", sw=1.6),
                    poly([(4, -55), (-3, -46), (1, -46), (-4, -37), (6, -49), (2, -49)], "#ffe14a", stroke=None)]
        return [group(umbrella, "translate(80 84) rotate(12)")] if view == "front" else \
            [group(umbrella, "translate(70 84) rotate(18)")]

    def chest(self, view):
        if view == "side":
            return []
        return [poly([(52, 62), (44, 76), (50, 76), (46, 88), (58, 72), (52, 72), (56, 62)], "#ffe14a", sw=1.4)]


class Berserker(Kind):
    def hat(self, view):
        cx = 52 if view == "side" else 50
        items = [path("M%g,30 Q%g,12 %g,12 Q%g,12 %g,30 Z" % (cx - 23, cx - 22, cx, cx + 22, cx + 23), "#7b6a5a"),
                 rect(cx - 23, 26, 46, 6, "#5a4a3c", rx=2)]
        if view == "side":
            items.append(path("M%g,20 Q%g,4 %g,-2 Q%g,10 %g,24 Z" % (cx - 18, cx - 30, cx - 24, cx - 18, cx - 12),
                              "#f3ead8"))
        else:
            items += [path("M28,22 Q14,10 18,-2 Q24,10 34,16 Z", "#f3ead8"),
                      path("M72,22 Q86,10 82,-2 Q76,10 66,16 Z", "#f3ead8")]
        return items

    def behind(self, view):
        return [path("M26,60 Q50,52 74,60 L70,72 Q50,66 30,72 Z", "#8a6a4a")]  # fur mantle

    def chest(self, view):
        if view == "side":
            return [line(40, 62, 60, 90, "#5a3a22", 4)]
        return [line(34, 62, 66, 90, "#5a3a22", 4), path("M44,78 Q50,82 56,78", "none", stroke="#7a2d22", sw=2)]

    def weapon(self, view):
        axe = [rect(-3, -40, 6, 54, "#6b4226", rx=2),
               path("M3,-38 Q24,-44 26,-24 Q22,-18 3,-22 Z", "#c8ced8"),
               path("M-3,-38 Q-24,-44 -26,-24 Q-22,-18 -3,-22 Z", "#c8ced8"),
               line(20, -38, 22, -26, "#eef2f8", 1.6)]
        return [group(axe, "translate(80 86) rotate(18)")] if view == "front" else \
            [group(axe, "translate(72 86) rotate(28)")]


class Monk(Kind):
    def hat(self, view):
        cx = 52 if view == "side" else 50
        if view == "back":
            return [circle(cx - 6, 24, 1.6, "#c98a5a", stroke=None), circle(cx + 6, 24, 1.6, "#c98a5a", stroke=None),
                    circle(cx, 20, 1.6, "#c98a5a", stroke=None)]
        return [circle(cx - 7, 22, 1.6, "#c98a5a", stroke=None), circle(cx, 19, 1.6, "#c98a5a", stroke=None),
                circle(cx + 7, 22, 1.6, "#c98a5a", stroke=None)]

    def chest(self, view):
        if view == "side":
            return [path("M40,60 Q52,72 60,60", "none", stroke="#5a2a14", sw=4)]
        beads = [circle(50 + 14 * math.cos(a), 62 + 10 * math.sin(a), 2.6, "#7a3a1a", sw=1)
                 for a in [i * math.pi / 7 for i in range(1, 7)]]
        return [path("M36,60 L62,90", "none", stroke="#c9541f", sw=7)] + beads

    def weapon(self, view):
        # Wrapped fists, raised.
        if view == "front":
            return [rect(70, 70, 12, 12, "#f3ead8", rx=3), line(71, 74, 81, 74, "#c9a36b", 1.4),
                    rect(18, 70, 12, 12, "#f3ead8", rx=3), line(19, 74, 29, 74, "#c9a36b", 1.4)]
        return [rect(64, 72, 12, 12, "#f3ead8", rx=3), line(65, 76, 75, 76, "#c9a36b", 1.4)]


KINDS = [
    Knight("knight", "#8f9cb3", "#d9a13b", "#4a5568", "#2f3747", hair="#8a5a2b"),
    Mage("mage", "#6a48d6", "#ffd54a", "#3b2a7a", "#2a1d55", hair="#e8e8f0", robe=True),
    Archer("archer", "#3f9a4a", "#7a4a25", "#5a4228", "#3b2a18", hair="#d9b45a"),
    Cleric("cleric", "#fbf7ea", "#e0b23a", "#d8d0bb", "#a88a4a", hair="#f2c96b", robe=True),
    BombMan("bombman", "#6e5a44", "#e0762c", "#4a3a2c", "#2b2118", hair="#3a2f26"),
    Poet("poet", "#ef6aa6", "#ffffff", "#7a2d55", "#4a1a33", hair="#7a4a22"),
    Summoner("summoner", "#4a2466", "#7dff8a", "#2a1838", "#1a1024", hair="#1a1024", robe=True),
    Weather("weather", "#4ec3f0", "#ffffff", "#2d7fae", "#1f5a80", hair="#9ad6f5", robe=True),
    Berserker("berserker", "#c8402e", "#5a3a22", "#5a3a22", "#3a2414", hair="#ff8a1f", skin="#f5c29a"),
    Monk("monk", "#f08a24", "#7a3a1a", "#c96a1a", "#6b3a14", bald=True, robe=True),
]


def character_files():
    out = {}
    for k in KINDS:
        for view in ("front", "back", "side"):
            out["%s_%s" % (k.name, view)] = svg(100, 120, figure(k, view))
    return out


def team_ring():
    # A white band the game tints with the team's colour, inside a dark rim that keeps it visible on
    # tiles of the same colour.
    return svg(100, 40, [ellipse(50, 20, 46, 16, "#ffffff", stroke=None, opacity=0.3),
                         ellipse(50, 20, 44, 14, "none", stroke=INK, sw=9),
                         ellipse(50, 20, 44, 14, "none", stroke="#ffffff", sw=5),
                         path("M50,1 L57,8 L43,8 Z", "#ffffff", sw=1.6)])


# ---- enemies --------------------------------------------------------------------------------------
# Side views facing left, in a 120 x 100 box, feet at y = 94.

def eye(x, y, r=4.5, glow=None):
    if glow:
        return group([circle(x, y, r + 2, glow, stroke=None, opacity=0.45), circle(x, y, r, glow, stroke=None),
                      circle(x - 1, y - 1, r * 0.35, "#ffffff", stroke=None)])
    return group([circle(x, y, r, "#ffffff", sw=1.4), circle(x - 1, y, r * 0.55, INK, stroke=None),
                  circle(x - 2, y - 1.5, r * 0.2, "#ffffff", stroke=None)])


def quad_legs(color, hoof, xs=(30, 46, 74, 90), top=70, bottom=92, w=9):
    return [group([rect(x - w / 2, top, w, bottom - top, color, rx=3), rect(x - w / 2 - 1, bottom - 6, w + 2, 7, hoof,
                                                                           rx=2)]) for x in xs]


def pig(crown=False, armour=False):
    items = quad_legs("#f29ab0", "#7a3a48")
    items += [ellipse(62, 56, 42, 28, "#f7a8bc"), path("M98,50 Q114,40 108,60", "none", stroke="#f29ab0", sw=4),
              ellipse(28, 50, 22, 20, "#f7a8bc"), ellipse(12, 54, 9, 8, "#f58aa4"),
              circle(9, 52, 2, "#7a3a48", stroke=None), circle(14, 52, 2, "#7a3a48", stroke=None),
              poly([(30, 32), (40, 20), (44, 38)], "#f29ab0"), eye(24, 44, 4),
              path("M10,64 Q18,68 26,64", "none", stroke=INK, sw=2)]
    if armour:
        items += [path("M44,34 Q64,26 88,34 L92,60 Q66,70 40,60 Z", "#8a6a4a"), rect(56, 34, 14, 30, "#c9a36b", rx=2)]
    if crown:
        items += [poly([(16, 30), (18, 16), (24, 24), (30, 12), (36, 24), (42, 16), (42, 30)], "#ffd54a"),
                  circle(30, 24, 2.5, "#e23b3b", stroke=None)]
        items += [poly([(20, 66), (16, 74), (24, 68)], "#ffffff", sw=1.4)]
    return svg(120, 100, items)


def bull():
    items = quad_legs("#7a4a2c", "#2b1d14", top=66)
    items += [path("M36,40 Q60,22 96,34 Q112,44 106,64 Q90,78 54,74 Q34,70 36,40 Z", "#8b5530"),
              path("M104,44 Q118,46 116,62", "none", stroke="#7a4a2c", sw=3),
              path("M16,42 Q14,26 30,24 Q46,26 46,44 Q44,64 28,66 Q14,64 16,42 Z", "#8b5530"),
              ellipse(18, 56, 10, 8, "#d9a27a"), circle(14, 56, 1.8, INK, stroke=None),
              circle(21, 56, 1.8, INK, stroke=None), circle(18, 62, 4, "none", stroke="#d9d9e0", sw=2),
              path("M24,26 Q8,14 2,24 Q10,20 20,32 Z", "#f3ead8"), path("M36,26 Q48,8 58,16 Q48,16 40,32 Z",
                                                                        "#f3ead8"),
              eye(22, 38, 4, glow="#ff3b3b")]
    return svg(120, 100, items)


def goat():
    items = quad_legs("#a8784a", "#5a5048", xs=(36, 48, 76, 88), top=66, w=7)
    items += [ellipse(64, 54, 32, 20, "#c89a62"), path("M94,46 Q104,40 100,52", "none", stroke="#c89a62", sw=5),
              path("M26,30 Q40,26 44,44 Q42,60 30,62 Q18,60 16,46 Q16,34 26,30 Z", "#c89a62"),
              path("M22,60 Q24,74 30,70 Q30,64 28,60 Z", "#a8784a"),
              path("M30,30 Q34,10 52,14 Q58,22 50,30 Q46,20 38,24 Q36,30 34,34 Z", "#4a3a2a"),
              ellipse(38, 36, 8, 3, "#e8d8b8"), eye(26, 42, 3.6), circle(17, 50, 1.6, INK, stroke=None)]
    return svg(120, 100, items)


def turnip():
    items = [path("M60,8 Q52,24 58,34", "none", stroke="#3fae4a", sw=7), path("M60,30 Q40,10 32,22 Q44,26 56,36 Z",
                                                                             "#4fc35a"),
             path("M62,30 Q84,8 92,22 Q78,26 64,36 Z", "#4fc35a"),
             path("M60,30 Q94,34 90,64 Q84,90 60,96 Q36,90 30,64 Q26,34 60,30 Z", "#f6f1fa"),
             path("M32,46 Q60,30 88,46 Q86,36 60,30 Q34,36 32,46 Z", "#a24cc4"),
             eye(48, 60, 4.6), eye(70, 60, 4.6), path("M52,76 Q60,82 68,76", "none", stroke=INK, sw=2.4),
             path("M60,96 L60,100", "none", stroke="#d8c8e8", sw=3)]
    return svg(120, 100, items)


def ladybug():
    items = [line(38, 70, 26, 88, INK, 3), line(52, 74, 46, 92, INK, 3), line(70, 74, 74, 92, INK, 3),
             line(84, 70, 94, 88, INK, 3),
             ellipse(62, 56, 36, 30, "#e2342c"), line(62, 28, 62, 86, INK, 2.6),
             circle(48, 46, 6, INK, stroke=None), circle(76, 46, 6, INK, stroke=None),
             circle(46, 66, 5, INK, stroke=None), circle(78, 66, 5, INK, stroke=None),
             circle(62, 76, 4, INK, stroke=None),
             ellipse(24, 56, 14, 13, "#2b2b36"), eye(18, 52, 3.6), eye(28, 50, 3.6),
             path("M16,44 Q8,30 4,30", "none", stroke=INK, sw=2), path("M22,43 Q20,28 14,24", "none", stroke=INK,
                                                                      sw=2),
             circle(4, 30, 2.5, INK, stroke=None), circle(14, 24, 2.5, INK, stroke=None)]
    return svg(120, 100, items)


def rooster():
    items = [line(56, 72, 52, 92, "#f2b33a", 4), line(66, 72, 70, 92, "#f2b33a", 4),
             path("M46,92 L58,92", "none", stroke="#f2b33a", sw=3), path("M64,92 L76,92", "none", stroke="#f2b33a",
                                                                          sw=3),
             path("M84,50 Q112,20 110,56 Q100,44 96,60 Q104,64 98,72 Q90,60 84,70 Z", "#2a2238"),
             path("M90,48 Q104,30 106,46", "none", stroke="#3f6a9a", sw=3),
             ellipse(64, 58, 26, 18, "#2f2a3a"), path("M44,60 Q36,34 44,22 Q56,18 58,36 Q60,50 56,60 Z", "#2f2a3a"),
             path("M42,20 Q44,8 50,14 Q54,6 58,16 Q62,12 60,24 Z", "#e2342c"),
             poly([(40, 30), (28, 33), (40, 37)], "#f2b33a"), path("M42,38 Q38,46 44,48 Q48,44 46,38 Z", "#e2342c"),
             eye(47, 28, 3.2), path("M60,58 Q72,50 80,60 Q70,66 60,58 Z", "#4a3f5a")]
    return svg(120, 100, items)


def mole(crown=True):
    items = [ellipse(62, 62, 40, 30, "#6b4a34"), ellipse(60, 70, 26, 18, "#a07a5a", stroke=None),
             ellipse(20, 64, 10, 8, "#f29ab0"), circle(13, 62, 2, INK, stroke=None),
             path("M28,70 L6,76 M28,72 L8,82 M30,74 L12,88", "none", stroke="#f3ead8", sw=1.4),
             eye(30, 52, 2.6),
             group([path("M0,0 L-8,-4 L-10,4 L-7,10 L0,8 Z", "#f3c6a8"), line(-8, -4, -14, -6, "#f3ead8", 2.2),
                    line(-10, 4, -17, 4, "#f3ead8", 2.2), line(-7, 10, -13, 14, "#f3ead8", 2.2)],
                   "translate(36 80)"),
             group([path("M0,0 L-8,-4 L-10,4 L-7,10 L0,8 Z", "#f3c6a8"), line(-8, -4, -14, -6, "#f3ead8", 2.2),
                    line(-10, 4, -17, 4, "#f3ead8", 2.2), line(-7, 10, -13, 14, "#f3ead8", 2.2)],
                   "translate(72 88)")]
    if crown:
        items += [poly([(42, 38), (44, 20), (52, 30), (60, 16), (68, 30), (76, 20), (78, 38)], "#ffd54a"),
                  circle(60, 30, 3, "#3b8de2", stroke=None), rect(42, 36, 36, 5, "#e0b23a", rx=1)]
        items += [path("M86,40 Q108,44 104,60", "none", stroke="#c8302a", sw=6)]  # cape edge
    return svg(120, 100, items)


def chest():
    items = [rect(18, 44, 84, 48, "#a8672e", rx=6), rect(18, 44, 84, 10, "#7a4a20", rx=3),
             rect(14, 20, 92, 26, "#b8773a", rx=10), path("M14,46 Q18,30 20,46 Z", "#7a4a20"),
             rect(54, 36, 12, 18, "#ffd54a", rx=2), circle(60, 45, 2.5, INK, stroke=None),
             rect(18, 70, 84, 6, "#7a4a20", stroke=None),
             # The mimic's teeth and eyes in the gap of the lid.
             poly([(22, 46), (28, 56), (34, 46), (40, 56), (46, 46), (52, 56), (58, 46)], "#ffffff", sw=1.4),
             poly([(62, 46), (68, 56), (74, 46), (80, 56), (86, 46), (92, 56), (98, 46)], "#ffffff", sw=1.4),
             eye(40, 32, 4, glow="#ffe14a"), eye(80, 32, 4, glow="#ffe14a")]
    return svg(120, 100, items)


def boar(pirate=True):
    items = quad_legs("#6b4a3a", "#2b1d14", top=68)
    items += [ellipse(64, 56, 40, 24, "#7a5444"),
              path("M40,34 Q52,24 66,32 Q78,26 90,34", "none", stroke="#4a3024", sw=5),
              ellipse(28, 54, 20, 18, "#7a5444"), ellipse(10, 58, 8, 7, "#c98a7a"),
              circle(8, 57, 1.6, INK, stroke=None), circle(12, 57, 1.6, INK, stroke=None),
              path("M18,66 Q10,60 12,50", "none", stroke="#f3ead8", sw=4), poly([(34, 38), (42, 28), (44, 42)],
                                                                               "#6b4a3a")]
    if pirate:
        items += [path("M12,38 Q30,18 50,38 Z", "#2b2b36"), path("M8,38 L54,38", "none", stroke="#2b2b36", sw=4),
                  circle(30, 30, 3, "#ffffff", stroke=None), line(14, 44, 40, 40, INK, 2),
                  ellipse(24, 48, 5, 4, INK, stroke=None),
                  rect(60, 60, 30, 6, "#e2342c", rx=2)]
    else:
        items += [eye(24, 46, 3.6)]
    return svg(120, 100, items)


def pirate_bomb():
    items = [circle(60, 58, 34, "#2b2b36"), circle(48, 46, 9, "#ffffff", stroke=None, opacity=0.3),
             rect(52, 16, 16, 10, "#6e6e7a", rx=2), path("M60,16 Q64,4 76,6", "none", stroke="#c9a36b", sw=3),
             poly([(78, 0), (82, 6), (88, 6), (84, 10), (86, 16), (80, 12), (74, 16), (76, 10), (72, 6), (78, 6)],
                  "#ffcf3a", stroke="#ff6a1a", sw=1.4),
             circle(60, 54, 12, "#f3ead8", sw=1.6), circle(55, 52, 3, INK, stroke=None),
             circle(65, 52, 3, INK, stroke=None), rect(55, 62, 10, 5, "#f3ead8", sw=1.4),
             line(44, 72, 76, 84, "#f3ead8", 4), line(76, 72, 44, 84, "#f3ead8", 4)]
    return svg(120, 100, items)


def goblin():
    items = [rect(48, 70, 9, 22, "#4a6a2a", rx=3), rect(62, 70, 9, 22, "#4a6a2a", rx=3),
             rect(46, 86, 12, 7, "#3a2414", rx=2), rect(60, 86, 12, 7, "#3a2414", rx=2),
             path("M42,50 Q60,44 78,50 L80,76 Q60,82 40,76 Z", "#8a5a2e"), rect(40, 66, 40, 5, "#5a3a1c", rx=2),
             circle(60, 34, 20, "#6cbf3a"), path("M42,30 L16,20 L40,40 Z", "#6cbf3a"),
             path("M78,30 L98,22 L80,40 Z", "#5aa82e"), eye(50, 34, 4.4, glow="#ffe14a"),
             eye(64, 34, 4, glow="#ffe14a"), path("M46,46 L50,42 L54,46 L58,42 L62,46", "none", stroke=INK, sw=1.8),
             poly([(40, 14), (44, 20), (36, 20)], "#6cbf3a", sw=1.4),
             group([rect(-2, 0, 4, 10, "#5a3a1c", rx=1), rect(-6, -2, 12, 3, "#9aa2b0", rx=1),
                    path("M-2.5,-2 L-1.5,-22 L1.5,-22 L2.5,-2 Z", "#d9dee8")], "translate(34 70) rotate(-30)"),
             circle(36, 68, 5, "#6cbf3a")]
    return svg(120, 100, items)


def wolf(fur, belly, eye_color=None, mane=None):
    items = quad_legs(fur, belly, xs=(34, 48, 80, 92), top=64, w=8)
    items += [path("M96,46 Q118,36 116,54 Q108,50 100,58 Z", fur),
              path("M36,42 Q60,30 96,40 Q108,52 98,66 Q70,74 44,68 Q30,60 36,42 Z", fur),
              path("M20,34 Q28,24 40,28 Q52,36 48,54 Q42,64 30,58 Q24,56 10,52 Q6,46 12,42 Q16,40 20,34 Z", fur),
              path("M10,52 Q24,58 34,56", "none", stroke=INK, sw=1.8), circle(9, 46, 2.4, INK, stroke=None),
              poly([(26, 30), (28, 14), (36, 28)], fur), poly([(34, 28), (40, 14), (44, 32)], fur),
              path("M48,60 Q70,66 92,58", "none", stroke=belly, sw=5)]
    if mane:
        items.append(path("M38,30 Q48,20 56,34 Q60,46 50,58 Q56,44 46,38 Z", mane))
    items.append(eye(26, 38, 3.4, glow=eye_color) if eye_color else eye(26, 38, 3.4))
    return svg(120, 100, items)


def bat():
    items = [path("M60,40 Q40,14 10,20 Q20,30 16,40 Q28,36 32,48 Q42,42 50,54 Z", "#5a3a7a"),
             path("M60,40 Q80,14 110,20 Q100,30 104,40 Q92,36 88,48 Q78,42 70,54 Z", "#5a3a7a"),
             ellipse(60, 50, 14, 16, "#6e4a94"), poly([(50, 38), (48, 24), (56, 34)], "#6e4a94"),
             poly([(70, 38), (72, 24), (64, 34)], "#6e4a94"), eye(54, 46, 3.4, glow="#ff4a4a"),
             eye(66, 46, 3.4, glow="#ff4a4a"), poly([(56, 56), (58, 61), (60, 56)], "#ffffff", sw=1),
             poly([(61, 56), (63, 61), (65, 56)], "#ffffff", sw=1)]
    return svg(120, 100, items)


def caterpillar(cave=True):
    body = "#7ccf4a" if not cave else "#8a6ad6"
    spots = "#4a9a2a" if not cave else "#ffd54a"
    items = []
    for i, x in enumerate([100, 84, 68, 52]):
        y = 70 - (6 if i % 2 else 0)
        items += [line(x - 4, y + 10, x - 6, 92, INK, 3), line(x + 4, y + 10, x + 6, 92, INK, 3),
                  circle(x, y, 14, body), circle(x, y - 6, 3, spots, stroke=None)]
    items += [circle(30, 58, 18, body), line(22, 42, 16, 28, INK, 2.4), line(32, 40, 34, 26, INK, 2.4),
              circle(16, 27, 3, spots), circle(34, 25, 3, spots), eye(24, 56, 4), eye(36, 54, 3.6),
              path("M18,68 Q26,72 32,68", "none", stroke=INK, sw=2)]
    return svg(120, 100, items)


def slug(color, shell=None, crown=False):
    items = [path("M10,88 Q14,60 34,56 Q60,52 88,70 Q108,80 112,92 Z", color),
             path("M18,60 L12,34 M30,56 L30,30", "none", stroke=color, sw=5), circle(12, 32, 5, color),
             circle(30, 28, 5, color), circle(12, 32, 2.4, INK, stroke=None), circle(30, 28, 2.4, INK, stroke=None),
             path("M14,76 Q22,82 30,76", "none", stroke=INK, sw=2)]
    if shell:
        items += [path("M48,64 Q50,30 78,34 Q100,42 96,70 Q72,80 48,64 Z", shell),
                  path("M60,62 Q62,44 76,46 Q86,52 82,64", "none", stroke=INK, sw=2)]
    if crown:
        items += [poly([(14, 24), (16, 8), (22, 16), (28, 4), (34, 16), (40, 8), (42, 24)], "#ffd54a"),
                  circle(28, 16, 2.5, "#e23b3b", stroke=None)]
    return svg(120, 100, items)


def bear(fur="#2b2630", muzzle="#a08a74"):
    items = quad_legs(fur, "#15121a", xs=(30, 48, 76, 94), top=64, w=13)
    items += [path("M30,40 Q60,20 100,36 Q114,52 104,70 Q70,80 38,72 Q24,60 30,40 Z", fur),
              circle(24, 44, 18, fur), circle(14, 30, 6, fur), circle(30, 28, 6, fur),
              ellipse(12, 50, 9, 7, muzzle), circle(7, 47, 2.5, INK, stroke=None), eye(22, 40, 3),
              path("M8,56 Q12,58 16,56", "none", stroke=INK, sw=1.8), path("M40,46 Q44,40 50,44 Q46,50 40,46 Z",
                                                                           "#f3ead8", stroke=None)]
    return svg(120, 100, items)


def darkness_beast():
    items = [path("M14,92 Q6,54 30,40 Q22,22 34,10 Q40,24 48,30 Q62,14 80,20 Q74,30 78,38 Q108,46 110,92 Q96,80 86,92 "
                  "Q76,80 64,92 Q52,80 40,92 Q28,80 14,92 Z", "#2a1640"),
             path("M30,40 Q52,30 78,38 Q70,52 50,54 Q34,52 30,40 Z", "#3f2266", stroke=None),
             eye(40, 44, 5, glow="#ff2a4a"), eye(62, 42, 5, glow="#ff2a4a"),
             path("M38,60 L44,66 L50,60 L56,66 L62,60 L68,66", "none", stroke="#ff8aa0", sw=2.4),
             path("M34,10 Q24,4 20,14", "none", stroke="#a07ad6", sw=3), path("M80,20 Q92,14 96,26", "none",
                                                                              stroke="#a07ad6", sw=3)]
    return svg(120, 100, items)


ENEMIES = {
    "enemy_pigaverger": lambda: pig(crown=True, armour=True),
    "enemy_bull": bull,
    "enemy_goat": goat,
    "enemy_turnipy": turnip,
    "enemy_ladybug": ladybug,
    "enemy_blackcock": rooster,
    "enemy_moleking": mole,
    "enemy_chest": chest,
    "enemy_pirateboar": boar,
    "enemy_pirateboarbomb": pirate_bomb,
    "enemy_goblin": goblin,
    "enemy_wolf": lambda: wolf("#8a8f9a", "#d8dce4"),
    "enemy_bat": bat,
    "enemy_cavecaterpillar": caterpillar,
    "enemy_slug": lambda: slug("#c8d84a", shell="#b07a3a"),
    "enemy_blackbear": bear,
    "enemy_darknessbeast": darkness_beast,
    "enemy_shadowwolf": lambda: wolf("#3a2a5a", "#5a4a7a", eye_color="#4af0ff", mane="#221838"),
    "enemy_slugqueen": lambda: slug("#d86ac8", shell="#7a3aa0", crown=True),
    "enemy_whitewolf": lambda: wolf("#f4f6fa", "#bcd4f0", eye_color="#3aa0ff", mane="#dce6f4"),
}


# ---- effects and icons ----------------------------------------------------------------------------
# White or pale, tinted by the sprite colour; soft edges so that even a large one leaves the field
# readable.

def smoke():
    defs = radial("s", [(0, "#ffffff", 0.9), (0.6, "#ffffff", 0.55), (1, "#ffffff", 0)])
    puffs = [(50, 54, 30), (32, 58, 20), (68, 58, 20), (44, 38, 18), (62, 40, 16)]
    return svg(100, 100, [circle(x, y, r, "url(#s)", stroke=None) for x, y, r in puffs], defs)


def spark():
    pts = []
    for i in range(16):
        r = 48 if i % 4 == 0 else (26 if i % 2 == 0 else 12)
        a = math.pi * 2 * i / 16 - math.pi / 2
        pts.append((50 + r * math.cos(a), 50 + r * math.sin(a)))
    defs = radial("g", [(0, "#ffffff", 0.9), (1, "#ffffff", 0)])
    return svg(100, 100, [circle(50, 50, 30, "url(#g)", stroke=None), poly(pts, "#ffffff", stroke=None, opacity=0.9),
                          circle(50, 50, 8, "#ffffff", stroke=None)], defs)


def fireball(head_up=False):
    # A burning ball with its flame trailing behind it; the meteor falls head first (head at the
    # bottom), a projectile flies along its up axis (head at the top).
    defs = radial("f", [(0, "#fff6c8", 1), (0.45, "#ffb03a", 0.95), (1, "#ff4a1a", 0)])
    items = [path("M30,4 Q50,40 54,70 Q54,96 30,96 Q6,96 6,70 Q10,40 30,4 Z", "url(#f)", stroke=None),
             circle(30, 72, 18, "#ffcf6a", stroke=None, opacity=0.9), circle(30, 74, 10, "#fff6c8", stroke=None)]
    return svg(60, 100, [group(items, "translate(0 100) scale(1 -1)") if head_up else group(items)], defs)


def projectile_arrow():
    return svg(30, 100, [line(15, 20, 15, 88, "#ffffff", 4), poly([(15, 2), (5, 24), (25, 24)], "#ffffff"),
                         poly([(5, 98), (15, 84), (25, 98), (15, 90)], "#ffffff", sw=1.4)])


def marker_ring():
    # Marks an area without hiding it: a thin ring over a faint disc.
    return svg(100, 100, [circle(50, 50, 46, "#ffffff", stroke=None, opacity=0.18),
                          circle(50, 50, 45, "none", stroke="#ffffff", sw=4)])


def bomb_icon():
    return svg(100, 100, [circle(50, 58, 34, "#ffffff"), circle(38, 46, 9, "#ffffff", stroke=None, opacity=0.5),
                          rect(42, 16, 16, 12, "#d8d8e0", rx=2), path("M50,16 Q54,4 66,6", "none", stroke="#c9a36b",
                                                                       sw=3),
                          circle(68, 6, 5, "#ffcf3a", stroke="#ff6a1a", sw=1.4)])


def lock_icon():
    return svg(100, 120, [path("M28,54 L28,36 Q28,12 50,12 Q72,12 72,36 L72,54", "none", stroke="#f2d06b", sw=10),
                          path("M28,54 L28,36 Q28,12 50,12 Q72,12 72,36 L72,54", "none", stroke=INK, sw=2),
                          rect(16, 50, 68, 58, "#f2b93a", rx=10), rect(22, 56, 56, 8, "#ffe08a", rx=4, stroke=None),
                          circle(50, 76, 7, INK, stroke=None), rect(47, 78, 6, 16, INK, rx=2, stroke=None)])


def crystal_icon():
    return svg(100, 100, [poly([(50, 6), (86, 38), (50, 94), (14, 38)], "#7fd8ff"),
                          poly([(50, 6), (62, 38), (50, 94), (38, 38)], "#bfeeff", sw=1.4),
                          line(14, 38, 86, 38, INK, 2)])


def coin_icon():
    return svg(100, 100, [circle(50, 50, 44, "#f2b93a"), circle(50, 50, 34, "#ffd76a", sw=1.6),
                          rect(44, 28, 12, 44, "#f2b93a", rx=4, sw=1.6)])


def check_icon():
    return svg(100, 100, [path("M16,52 L40,76 L86,24", "none", stroke=INK, sw=18),
                          path("M16,52 L40,76 L86,24", "none", stroke="#ffffff", sw=11)])


def chest_icon(open_=False):
    # Pale wood and gold, tinted by the image colour of the start scene's chest.
    body = [rect(14, 44, 92, 48, "#f4e4cc", rx=6), rect(28, 44, 10, 48, "#d8c0a0", stroke=None),
            rect(82, 44, 10, 48, "#d8c0a0", stroke=None), rect(14, 44, 92, 6, "#c8ac88", stroke=None)]
    if open_:
        lid = [path("M12,40 L20,6 L100,6 L108,40 Z", "#f8ecd8"), rect(20, 8, 80, 8, "#d8c0a0", stroke=None)]
        glow = [ellipse(60, 44, 40, 10, "#fff6b0", stroke=None, opacity=0.9),
                path("M30,42 L20,0 M60,40 L60,-4 M90,42 L100,0", "none", stroke="#fff6b0", sw=5)]
        return svg(120, 100, lid + body + glow)
    lid = [rect(10, 18, 100, 30, "#f8ecd8", rx=12), rect(28, 18, 10, 30, "#d8c0a0", stroke=None),
           rect(82, 18, 10, 30, "#d8c0a0", stroke=None)]
    return svg(120, 100, body + lid + [rect(52, 34, 16, 22, "#ffd54a", rx=3), circle(60, 45, 3, INK, stroke=None)])


def crate():
    # The breakable box: pale planks (the template tints them) with a cross brace.
    return svg(100, 100, [rect(6, 6, 88, 88, "#f6ead6", rx=6), rect(6, 6, 88, 12, "#e2d0b4", rx=4),
                          rect(6, 82, 88, 12, "#e2d0b4", rx=4), line(18, 20, 82, 80, "#d2bc98", 9),
                          line(18, 20, 82, 80, INK, 1.4), line(30, 18, 30, 82, "#e8d8bc", 1.2),
                          line(70, 18, 70, 82, "#e8d8bc", 1.2)])


def arrow():
    return svg(100, 30, [line(12, 15, 80, 15, "#ffffff", 5), poly([(98, 15), (78, 5), (78, 25)], "#ffffff"),
                         poly([(4, 5), (18, 15), (4, 25), (12, 15)], "#ffffff", sw=1.4)])


def note():
    return svg(100, 100, [ellipse(34, 76, 18, 13, "#ffffff"), rect(46, 16, 7, 62, "#ffffff", rx=2),
                          path("M50,16 Q78,22 84,46 Q72,32 52,34 Z", "#ffffff")])


def cloud_soft():
    defs = radial("c", [(0, "#ffffff", 0.75), (0.7, "#ffffff", 0.4), (1, "#ffffff", 0)])
    return svg(100, 100, [circle(50, 52, 40, "url(#c)", stroke=None), circle(30, 56, 22, "url(#c)", stroke=None),
                          circle(70, 56, 22, "url(#c)", stroke=None)], defs)


def lobby_stage():
    # The roster's stage: boards with a lighter front edge, pale so the scene's colour tints it.
    boards = [line(x, 8, x, 28, "#c8ccd8", 1.2) for x in range(30, 420, 30)]
    return svg(420, 30, [rect(2, 4, 416, 25, "#e6e8f0", rx=6, sw=1.6)] + boards +
               [rect(2, 2, 416, 6, "#ffffff", rx=3, sw=1.6)])


OTHERS = {
    "LobbyStage": lobby_stage,
    "team_ring": team_ring,
    "cloud": cloud_soft,
    "smoke": smoke,
    "spark": spark,
    "fireball": fireball,
    "projectile_fireball": lambda: fireball(head_up=True),
    "projectile_arrow": projectile_arrow,
    "marker_ring": marker_ring,
    "bomb": bomb_icon,
    "arrow": arrow,
    "note": note,
    "Lock": lock_icon,
    "Crystal": crystal_icon,
    "Coin": coin_icon,
    "Check": check_icon,
    "Chest": chest_icon,
    "ChestOpen": lambda: chest_icon(open_=True),
    "box": crate,
}


def main():
    os.makedirs(OUT, exist_ok=True)
    files = character_files()
    files.update({name: make() for name, make in ENEMIES.items()})
    files.update({name: make() for name, make in OTHERS.items()})
    for name, text in sorted(files.items()):
        with open(os.path.join(OUT, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
