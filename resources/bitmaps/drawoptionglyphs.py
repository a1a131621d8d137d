#!/usr/bin/env python3
"""Draws the glyphs of an item's option list: the up/down arrows, the switch boxes and
the item-choice mark. They are drawn ANDed onto the row, so white stays the row's
colour. Run it again after changing a drawing:
    python3 resources/bitmaps/drawoptionglyphs.py
"""
from drawspin import write_rgb

COLOURS = {".": (255, 255, 255), "#": (0, 0, 0)}

UPDOWN = [
    "....#....",
    "...###...",
    "..#####..",
    ".#######.",
    ".........",
    ".........",
    ".........",
    ".........",
    ".#######.",
    "..#####..",
    "...###...",
    "....#....",
]
MTCHECK = [
    ".........",
    "#########",
    "#.......#",
    "#.......#",
    "#.......#",
    "#.......#",
    "#.......#",
    "#.......#",
    "#.......#",
    "#########",
    ".........",
    ".........",
]
CHECK = [
    ".........",
    "#########",
    "#......##",
    "#.....#.#",
    "##...##.#",
    "#.#.##..#",
    "#.###...#",
    "#..#....#",
    "#.......#",
    "#########",
    ".........",
    ".........",
]
SELITEM = [
    ".........",
    ".........",
    ".........",
    ".........",
    ".........",
    ".........",
    ".........",
    ".........",
    "##.##.##.",
    "##.##.##.",
    ".........",
    ".........",
]
for name, rows in (("updown.bmp", UPDOWN), ("mtcheck.bmp", MTCHECK), ("check.bmp", CHECK),
                   ("selitem.bmp", SELITEM)):
    write_rgb(name, rows, COLOURS)
