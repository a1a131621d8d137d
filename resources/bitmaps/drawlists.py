#!/usr/bin/env python3
"""Draws the sublist pictures of list rows: a closed and an open folder, and the same
with a mark for a sublist that is added as a whole list. Run it again after changing a
drawing:
    python3 resources/bitmaps/drawlists.py
"""
from drawspin import write_rgb

CLOSED = [
    "wwwwwwwwwwwww",
    "wwwwwwwwwwwww",
    "wkkkkwwwwwwww",
    "kyyyykwwwwwww",
    "kkkkkkkkkkkkw",
    "kyyyyyyyyyyyk",
    "kyyyyyyyyyyyk",
    "kyyyyyyyyyyyk",
    "kyyyyyyyyyyyk",
    "kyyyyyyyyyyyk",
    "kyyyyyyyyyyyk",
    "kkkkkkkkkkkkk",
    "wwwwwwwwwwwww",
]

OPEN = [
    "wwwwwwwwwwwww",
    "wwwwwwwwwwwww",
    "wkkkkwwwwwwww",
    "kyyyykkkkkkww",
    "kyyyyyyyyyykw",
    "kyykkkkkkkkkk",
    "kykyyyyyyyyyk",
    "kykyyyyyyyykw",
    "kkyyyyyyyyykw",
    "kkyyyyyyyykww",
    "kyyyyyyyyykww",
    "kkkkkkkkkkkww",
    "wwwwwwwwwwwww",
]


def marked(rows):
    """The picture with a red dot in its lower right corner: added as a whole list."""
    out = [list(r) for r in rows]
    for y in (8, 9, 10):
        for x in (9, 10, 11):
            out[y][x] = "r"
    return ["".join(r) for r in out]


COLOURS = {
    "w": (255, 255, 255),
    "k": (0, 0, 0),
    "y": (255, 255, 128),
    "r": (192, 0, 0),
}

if __name__ == "__main__":
    write_rgb("closlist.bmp", CLOSED, COLOURS)
    write_rgb("openlist.bmp", OPEN, COLOURS)
    write_rgb("pdcllist.bmp", marked(CLOSED), COLOURS)
    write_rgb("pdoplist.bmp", marked(OPEN), COLOURS)
