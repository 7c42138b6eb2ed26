#!/usr/bin/env python3
"""Builds expected configuration files, field by field, from the configuration file's field table.
Run from this folder: python3 make_config.py
  default.cfg    the defaults (two default tools, no buttons, windows or strings)
  populated.cfg  every list filled, some options changed, a named print style
  default95.cfg  the defaults where the first tool is the Windows Explorer"""
import struct

WINDOW_TEXT = 0x80000008


def pstr(s):
    b = s.encode("cp1252")
    return bytes([len(b)]) + b


def fixed(s, capacity):
    b = s.encode("cp1252")[:capacity]
    return bytes([len(b)]) + b + bytes(capacity - len(b))


def font(name, size, style, colour, pitch=0):
    return struct.pack("<Ih", colour, size) + pstr(name[:31]) + bytes([pitch, style])


STYLE_FONTS = [
    ("Times New Roman", 10, 1), ("Arial", 4, 0), ("Arial", 6, 1), ("Arial", 6, 1), ("Arial", 6, 0),
    ("Arial", 6, 0), ("Times New Roman", 8, 1), ("Times New Roman", 11, 1), ("Arial", 10, 1),
]
STYLE_OPTIONS = [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1]


def style_block(name="Default Style", options=STYLE_OPTIONS, colour=0, tuples=10, fonts=STYLE_FONTS):
    out = pstr(name) + bytes(options) + struct.pack("<Ih", colour, tuples)
    for kind in [1, 2, 3, 4, 5, 6, 8, 7, 9]:
        n, size, style = fonts[kind - 1]
        out += font(n, size, style, WINDOW_TEXT)
    return out


def tool(title, program, hint, workdir="", runstyle=0):
    return fixed(title, 20) + fixed(program, 255) + fixed(hint, 255) + fixed(workdir, 79) + struct.pack("<h", runstyle)


def button(name, separator):
    return fixed(name, 63) + bytes([1 if separator else 0])


def window(wid, left, top, right, bottom):
    return struct.pack("<hhhhh", wid, left, top, right, bottom)


def strings(lines):
    return struct.pack("<h", len(lines)) + b"".join(pstr(l) for l in lines)


# Option bytes in file order with their defaults.
OPTION_DEFAULTS = [
    ("GLRShowWarning", 1), ("DesktopAutoActivate", 1), ("AutoSaveDesktop", 1), ("UndoAfterSave", 1),
    ("ShowHints", 1), ("ToolbarVisible", 1), ("StatusLineVisible", 1), ("ShowWelcome", 1),
    ("DesktopAutoOpen", 1), ("ProjectInfoVisible", 1), ("IGViewerExpressionsVisible", 1),
    ("ToolbarShowHints", 1), ("ToolbarAlign", 1), ("QESpacesAsDots", 1), ("QEPreserveCapital", 0),
    ("QEAutoRoleAssign", 1), ("QEEmptyExps", 0), ("QEConfirmExps", 1), ("QEConfirmLabels", 0),
    ("QEAutoSync", 0),
]
GLR_DEFAULTS = [("GLRDatatypes", 1), ("GLRClearPop", 0), ("GLRAutoColFix", 0), ("GLRAutoKey", 0),
                ("ColumnNameAlgo", 0), ("GLRAutoSync", 0)]

DEFAULT_TOOLS = [("&Program Manager", "PROGMAN.EXE", "Run: Program Manager"),
                 ("&Text Editor", "NOTEPAD.EXE", "Run: Simple text editor")]
DEFAULT_TOOLS_95 = [("&Windows Explorer", "EXPLORER", "Run: Windows Explorer"),
                    ("&Text Editor", "NOTEPAD.EXE", "Run: Simple text editor")]


def config(options=None, glr=None, fact=1, table=1, pictures=1,
           efont=("Fixedsys", 9, 0, 0, 0), tools=None, buttons=(), windows=(), lists=((),) * 5,
           drawing=None, printing=None, use_print=0):
    options = dict(OPTION_DEFAULTS, **(options or {}))
    glr = dict(GLR_DEFAULTS, **(glr or {}))
    body = fixed("Tarvek ", 7) + struct.pack("<h", 16)
    body += bytes(options[k] for k, _ in OPTION_DEFAULTS)
    body += bytes(glr[k] for k, _ in GLR_DEFAULTS)
    body += struct.pack("<hh", fact, table) + bytes([pictures])
    name, size, style, colour, pitch = efont
    body += font(name, size, style, colour, pitch)
    body += struct.pack("<h", 16)
    tools = DEFAULT_TOOLS if tools is None else tools
    body += struct.pack("<h", len(tools)) + b"".join(tool(*t) for t in tools)
    body += struct.pack("<h", len(buttons)) + b"".join(button(*b) for b in buttons)
    body += struct.pack("<h", len(windows)) + b"".join(window(*w) for w in windows)
    for l in lists:
        body += strings(l)
    body += drawing if drawing is not None else style_block()
    body += printing if printing is not None else style_block()
    body += bytes([use_print])
    return struct.pack("<i", len(body) + 4) + body


def populated():
    return config(
        options={"ShowWelcome": 0, "ToolbarAlign": 3, "QEPreserveCapital": 1, "QEAutoSync": 1},
        glr={"GLRClearPop": 1, "ColumnNameAlgo": 1, "GLRAutoSync": 1},
        fact=5, table=-2, pictures=0,
        efont=("Courier New", 10, 1 | 2, 0x00FF0000, 2),
        tools=[("&Editor", "/usr/bin/gedit $PRJNAME", "Run: the editor", "/tmp", 1),
               ("-", "", "", "", 0),
               ("T" * 20, "p" * 255, "h" * 255, "w" * 79, 2)],
        buttons=[("btnOpen", False), ("", True), ("b" * 63, False)],
        windows=[(1, 10, 20, 410, 320), (201, -5, -6, 95, 94), (13, 0, 0, 0, 0)],
        lists=(("/home/u/a.prj", "/home/u/b.prj"), ("x.ig",), (), ("c:\\p\\x.prj", "y.prj", ""), ("z" * 255,)),
        printing=style_block(name="Print", options=[0, 1] * 10 + [1, 2], colour=0x00123456, tuples=256),
        use_print=1)


if __name__ == "__main__":
    d = config()
    assert len(d) == 1707, len(d)
    for name, data in [("default.cfg", d), ("populated.cfg", populated()), ("default95.cfg", config(tools=DEFAULT_TOOLS_95))]:
        with open(name, "wb") as f:
            f.write(data)
