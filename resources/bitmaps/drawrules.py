#!/usr/bin/env python3
"""Draws the check pictures of the selection rules' tree: a ticked box for a rule that
is on and an empty box for one that is off, the size of the sublist pictures beside
them in the same image list. Run it again after changing a drawing:
    python3 resources/bitmaps/drawrules.py
"""
from drawspin import write_rgb

CHECKED = [
    "wwwwwwwwwwwww",
    "wkkkkkkkkkkkw",
    "wkwwwwwwwwwkw",
    "wkwwwwwwwgwkw",
    "wkwwwwwwggwkw",
    "wkwgwwwgggwkw",
    "wkwggwgggwwkw",
    "wkwgggggwwwkw",
    "wkwwgggwwwwkw",
    "wkwwwgwwwwwkw",
    "wkwwwwwwwwwkw",
    "wkkkkkkkkkkkw",
    "wwwwwwwwwwwww",
]

UNCHECKED = [
    "wwwwwwwwwwwww",
    "wkkkkkkkkkkkw",
    "wkwwwwwwwwwkw",
    "wkwwwwwwwwwkw",
    "wkwwwwwwwwwkw",
    "wkwwwwwwwwwkw",
    "wkwwwwwwwwwkw",
    "wkwwwwwwwwwkw",
    "wkwwwwwwwwwkw",
    "wkwwwwwwwwwkw",
    "wkwwwwwwwwwkw",
    "wkkkkkkkkkkkw",
    "wwwwwwwwwwwww",
]

COLOURS = {
    "w": (255, 255, 255),
    "k": (0, 0, 0),
    "g": (0, 128, 0),
}

if __name__ == "__main__":
    write_rgb("rulechecked.bmp", CHECKED, COLOURS)
    write_rgb("ruleunchecked.bmp", UNCHECKED, COLOURS)
