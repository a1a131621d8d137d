#!/usr/bin/env python3
"""Draws the Shortcuts pane's pictures: the close box of its title band (its top-left
colour is taken as transparent) and the plus and minus boxes of its folding menus. Run
it again after changing a drawing:
    python3 resources/bitmaps/drawshortcuts.py
"""
from drawspin import write_rgb

CLOSE = [
    "tttttttttt",
    "tkkttttkkt",
    "ttkkttkktt",
    "tttkkkkttt",
    "ttttkktttt",
    "tttkkkkttt",
    "ttkkttkktt",
    "tkkttttkkt",
    "tttttttttt",
]

PLUS = [
    "ggggggggg",
    "gwwwwwwwg",
    "gwwwkwwwg",
    "gwwwkwwwg",
    "gwkkkkkwg",
    "gwwwkwwwg",
    "gwwwkwwwg",
    "gwwwwwwwg",
    "ggggggggg",
]

MINUS = [
    "ggggggggg",
    "gwwwwwwwg",
    "gwwwwwwwg",
    "gwwwwwwwg",
    "gwkkkkkwg",
    "gwwwwwwwg",
    "gwwwwwwwg",
    "gwwwwwwwg",
    "ggggggggg",
]

COLOURS = {
    "t": (255, 0, 255),
    "w": (255, 255, 255),
    "k": (0, 0, 0),
    "g": (128, 128, 128),
}

if __name__ == "__main__":
    write_rgb("smallclosebox.bmp", CLOSE, COLOURS)
    write_rgb("plusbox.bmp", PLUS, COLOURS)
    write_rgb("minusbox.bmp", MINUS, COLOURS)
