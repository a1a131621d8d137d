#!/usr/bin/env python3
"""Draws the markers of the print template editor's ruler: the four tab-stop kinds and
the two indent markers. They are drawn with the AND raster operation, so white is
clear. Run it again after changing a drawing:
    python3 resources/bitmaps/drawruler.py
"""
from drawspin import write_rgb

TAB_LEFT = [
    "wwkwwwww",
    "wwkwwwww",
    "wwkwwwww",
    "wwkwwwww",
    "wwkkkkkk",
    "wwkkkkkk",
]
TAB_RIGHT = [
    "wwwwwkww",
    "wwwwwkww",
    "wwwwwkww",
    "wwwwwkww",
    "kkkkkkww",
    "kkkkkkww",
]
TAB_CENTRE = [
    "wwwkkwww",
    "wwwkkwww",
    "wwwkkwww",
    "wwwkkwww",
    "kkkkkkkk",
    "kkkkkkkk",
]
TAB_DECIMAL = [
    "wwwkkwww",
    "wwwkkwkk",
    "wwwkkwkk",
    "wwwkkwww",
    "kkkkkkkk",
    "kkkkkkkk",
]
FIRST_INDENT = [
    "kkkkkkkkk",
    "wkgggggkw",
    "wwkgggkww",
    "wwwkgkwww",
    "wwwwkwwww",
    "wwwwwwwww",
]
LEFT_INDENT = [
    "wwwwkwwww",
    "wwwkgkwww",
    "wwkgggkww",
    "wkgggggkw",
    "kkkkkkkkk",
    "wwwwwwwww",
]

COLOURS = {
    "w": (255, 255, 255),
    "k": (0, 0, 0),
    "g": (128, 128, 128),
}

if __name__ == "__main__":
    write_rgb("tableft.bmp", TAB_LEFT, COLOURS)
    write_rgb("tabright.bmp", TAB_RIGHT, COLOURS)
    write_rgb("tabcent.bmp", TAB_CENTRE, COLOURS)
    write_rgb("tabdec.bmp", TAB_DECIMAL, COLOURS)
    write_rgb("indnt1st.bmp", FIRST_INDENT, COLOURS)
    write_rgb("indntlft.bmp", LEFT_INDENT, COLOURS)
