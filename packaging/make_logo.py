#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the engine's logo for XBoard (100 x 50, RGB, the size of the other engines' logos):
three Xiangqi pieces over the name. Run from anywhere: python3 make_logo.py quorvex.png"""
import struct
import sys
import zlib

W, H = 100, 50
PAPER = (244, 228, 188)
WOOD = (236, 206, 150)
RED = (178, 24, 24)
INK = (30, 30, 30)

FONT = {
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
}


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def piece_coverage(x, y, cx, cy, r0, r1):
    """Share of the pixel's 4 x 4 samples whose distance from the centre lies in [r0, r1)."""
    hits = 0
    for sy in range(4):
        for sx in range(4):
            dx, dy = x + (sx + 0.5) / 4 - cx, y + (sy + 0.5) / 4 - cy
            if r0 * r0 <= dx * dx + dy * dy < r1 * r1:
                hits += 1
    return hits / 16


def draw():
    img = [[PAPER] * W for _ in range(H)]
    # Three pieces: a disc of wood with a coloured ring, red, black, red.
    for cx, colour in ((26, RED), (50, INK), (74, RED)):
        cy = 15
        for y in range(H):
            for x in range(W):
                disc = piece_coverage(x, y, cx, cy, 0, 10.5)
                if disc:
                    img[y][x] = mix(img[y][x], WOOD, disc)
                ring = piece_coverage(x, y, cx, cy, 7.0, 8.6) + piece_coverage(x, y, cx, cy, 9.6, 10.5)
                if ring:
                    img[y][x] = mix(img[y][x], colour, min(ring, 1.0))
                dot = piece_coverage(x, y, cx, cy, 0, 3.2)
                if dot:
                    img[y][x] = mix(img[y][x], colour, dot)
    # The name, 5 x 7 letters drawn at twice their size.
    text, scale = "QUORVEX", 2
    left = (W - (len(text) * 6 - 1) * scale) // 2
    top = 32
    for i, ch in enumerate(text):
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "#":
                    for yy in range(scale):
                        for xx in range(scale):
                            img[top + row * scale + yy][left + (i * 6 + col) * scale + xx] = RED
    return img


def png(img):
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in img)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    with open(sys.argv[1] if len(sys.argv) > 1 else "quorvex.png", "wb") as f:
        f.write(png(draw()))
