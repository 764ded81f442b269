#!/usr/bin/python3
"""Grabs the X display named by DISPLAY and checks that the editor's light panel is showing.

Usage: screen-check.py [out.png]

The editor's panel is a light, warm grey over most of its 760 x 540 design; an X server
without it (or with JUCE's generic, dark parameter editor) has nearly no such pixels.
Reads the screen through libX11 with ctypes, so it needs nothing beyond the standard library.
Exits 0 when the panel shows, 1 when it does not, 2 when the screen cannot be read.
"""

import ctypes
import ctypes.util
import struct
import sys
import zlib


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, up to the ones read here.
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
    ]


def grab():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
    x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    display = x11.XOpenDisplay(None)
    if not display:
        return None
    try:
        screen = x11.XDefaultScreen(display)
        w, h = x11.XDisplayWidth(display, screen), x11.XDisplayHeight(display, screen)
        z_pixmap, all_planes = 2, 0xFFFFFFFF
        image = x11.XGetImage(display, x11.XDefaultRootWindow(display), 0, 0, w, h, all_planes, z_pixmap)
        if not image or image.contents.bits_per_pixel != 32:
            return None
        img = image.contents
        raw = ctypes.string_at(img.data, img.bytes_per_line * h)
        # 32-bit TrueColor, least significant byte first: B, G, R, pad.
        rows = [raw[y * img.bytes_per_line: y * img.bytes_per_line + 4 * w] for y in range(h)]
        return w, h, rows
    finally:
        x11.XCloseDisplay(display)


def write_png(path, w, h, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    scanlines = bytearray()
    for row in rows:
        scanlines.append(0)
        for x in range(w):
            b, g, r = row[4 * x], row[4 * x + 1], row[4 * x + 2]
            scanlines += bytes((r, g, b))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(bytes(scanlines), 6)))
        out.write(chunk(b"IEND", b""))


def main():
    grabbed = grab()
    if grabbed is None:
        print("cannot read the screen")
        return 2
    w, h, rows = grabbed
    if len(sys.argv) > 1:
        write_png(sys.argv[1], w, h, rows)

    panel = 0
    for row in rows:
        for x in range(0, w, 2):
            b, g, r = row[4 * x], row[4 * x + 1], row[4 * x + 2]
            if r > 180 and g > 175 and b > 160 and r >= b:
                panel += 1
    panel *= 2

    # Most of the 760 x 540 panel (410,400 pixels) is that colour.
    print("panel-coloured pixels:", panel)
    return 0 if panel > 250000 else 1


if __name__ == "__main__":
    sys.exit(main())
