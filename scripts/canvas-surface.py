#!/usr/bin/env python3
"""Finds the canvas's surface (the rounded rectangle with the grid) in a screenshot of the window.

Prints the surface's left and top edges in screen pixels and the zoom (screen pixels per canvas unit).
The canvas fits itself into the space beside the panels and above the scope, so scripts that point at
parts read its place and zoom from the screen rather than assume them.
Usage: scripts/canvas-surface.py SCREENSHOT.png
"""
import subprocess
import sys

CANVAS_WIDTH = 960
GAP = 20  # background pixels in a row that end the surface
MARGIN = 100  # skips the tool bar and the tabs above the canvas's space, and the panel on the left

shot = sys.argv[1]


def magick(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def colours(geometry):
    """The colours of the pixels of a one-pixel line of the screenshot."""
    out = magick("convert", shot, "-crop", geometry, "+repage", "-depth", "8", "txt:-")
    return [tuple(round(float(v)) for v in row.split("(", 1)[1].split(")", 1)[0].split(",")[:3])
            for row in out.splitlines()[1:]]


def marks(geometry, background):
    """For each pixel of a one-pixel line of the screenshot: whether it differs from the background."""
    return [colour != background for colour in colours(geometry)]


def stretch(found):
    """The first stretch that is not background, ending where GAP background pixels in a row begin."""
    first = found.index(True)
    last, gap = first, 0
    for i in range(first, len(found)):
        if found[i]:
            last, gap = i, 0
        else:
            gap += 1
            if gap >= GAP:
                break
    return first, last


width, height = (int(v) for v in magick("identify", "-format", "%w %h", shot).split())
# The space around the surface, just under the tabs: its colour follows the theme.
background = colours(f"1x1+{width // 2}+{MARGIN}")[0]
top, bottom = stretch(marks(f"1x{height - MARGIN}+{width // 2}+{MARGIN}", background))
top, bottom = top + MARGIN, bottom + MARGIN
left, right = stretch(marks(f"{width - 2 * MARGIN}x1+{2 * MARGIN}+{(top + bottom) // 2}", background))
left, right = left + 2 * MARGIN, right + 2 * MARGIN
print(left, top, f"{(right - left + 1) / CANVAS_WIDTH:.4f}")
