"""The edits both settings dialogs' end-to-end suites make, GTK's and
Windows', and the settings file each must save: one table in the user's
terms, which each suite turns into its toolkit's keys, so that a case added
for one dialog is tried on the other too.

A case: the settings file the folder holds (a kind of
hostile_folders.FOLDERS, on the path of both suites), the steps, and what
Save (Ctrl+S) after them writes and the saver's loader reads back.

A step: what the user does, and what the dialog then shows, by the names of
its controls: the number fields "pause" and "period" with their text, the
switches "grid", "x", "y", "z" and "textures" ticked or not, and "focus",
the control with the keyboard focus (those, or "defaults"). A keyword
named after a toolkit gives what that toolkit's dialog shows instead.
"""
import collections

from hostile_folders import DEFAULTS

TOOLKITS = ("gtk", "win32")

# The keys that reach each control (config/gtk/ConfigDialog.cpp's mnemonics,
# config/win32/ConfigDialog.rc's).
KEYS = {
    "gtk": {"pause": "alt+p", "period": "alt+e", "grid": "alt+g", "x": "alt+x", "y": "alt+y", "z": "alt+z",
            "textures": "alt+t", "defaults": "alt+d", "save": "ctrl+s"},
    "win32": {"pause": "alt+m", "period": "alt+e", "grid": "alt+g", "x": "alt+x", "y": "alt+y", "z": "alt+z",
              "textures": "alt+t", "defaults": "alt+d", "save": "ctrl+s"},
}
# Whether a switch's or a button's key also takes the focus to it; GTK's
# leaves the focus where it was.
KEY_FOCUSES = {"gtk": False, "win32": True}
FIELDS = ("pause", "period")

# What a toolkit sends: "keys" (a key) or "type" (text into field, whose
# whole text is selected first), and what the dialog then shows. Where it
# showed that already (an arrow at the end of its range), the stroke cannot
# be waited for: the dialog takes keys in order, so the next one's effect,
# or the file saved, shows that it was taken.
Stroke = collections.namedtuple("Stroke", "kind what shows field")


class Step:
    """One step of a case: its words, for failures, and what it shows on
    each toolkit, from which strokes(toolkit, shown) makes its Strokes."""

    def __init__(self, words, strokes, shows):
        self.words = words
        self._strokes = strokes
        self.shows = {k: v for k, v in shows.items() if k not in TOOLKITS}
        self.instead = {k: v for k, v in shows.items() if k in TOOLKITS}

    def strokes(self, toolkit):
        return self._strokes(toolkit, dict(self.shows, **self.instead.get(toolkit, {})))

    def __repr__(self):
        return self.words


def typed(field, text, focused=False, **shows):
    """The field's key (unless the field is focused already), then text
    typed over what it holds; the field then shows text."""
    return Step("type %r into %s" % (text, field), lambda toolkit, shown: (
        [] if focused else [Stroke("keys", KEYS[toolkit][field], {"focus": field}, None)]) + [
        Stroke("type", text, shown, field)], dict({field: text}, **shows))


def focus(field, **shows):
    """The field's key, which takes the focus to it."""
    return Step("focus " + field, lambda toolkit, shown: [
        Stroke("keys", KEYS[toolkit][field], dict(shown, focus=field), None)], shows)


def key(name, **shows):
    """A key for the control with the focus: Tab, space, Up, Down."""
    return Step("press " + name, lambda toolkit, shown: [Stroke("keys", name, shown, None)], shows)


def _button(name, words, shows):
    def strokes(toolkit, shown):
        moved = {"focus": name} if KEY_FOCUSES[toolkit] else {}
        return [Stroke("keys", KEYS[toolkit][name], dict(shown, **moved), None)]
    return Step(words, strokes, shows)


def toggle(switch, ticked):
    """A switch's key; the switch then shows ticked."""
    return _button(switch, "toggle %s %s" % (switch, "on" if ticked else "off"), {switch: ticked})


def defaults(**shows):
    """Defaults, by its key: the values shown become the defaults."""
    return _button("defaults", "Defaults", shows)


# toolkits: the dialogs that run the case.
Case = collections.namedtuple("Case", "folder steps written toolkits", defaults=(TOOLKITS,))


EDITS = [
    Case("good", [typed("pause", "120"), typed("period", "-7"), key("Tab", focus="grid"), key("space", grid=True),
                  key("Tab", focus="x"), key("space", x=False), toggle("y", True), toggle("textures", False)],
         "120\n-7\n1\n0\n1\n1\n0\npic.jpg\n"),
    # A switch's key takes the focus to it only on Windows: from there Tab
    # goes on to the next switch.
    Case("good", [typed("pause", "120"), typed("period", "-7"), toggle("grid", True), toggle("x", False),
                  key("Tab", focus="y"), key("space", y=True), toggle("textures", False)],
         "120\n-7\n1\n0\n1\n1\n0\npic.jpg\n", ("win32",)),
    # The arrows step by one; stepping the period from 1, typed or not,
    # passes over 0 to -1, and from -1 over 0 to 1; a typed 0 spins as 25 does.
    Case("no file", [typed("period", "1"), key("Down", period="-1"), focus("pause"), key("Up", pause="51"),
                     key("Up", pause="52")],
         "52\n-1\n1\n1\n1\n1\n1\ndefault.JPG\n"),
    Case("no file", [typed("period", "1"), key("Tab", focus="grid"), focus("period"), key("Down", period="-1")],
         "50\n-1\n1\n1\n1\n1\n1\ndefault.JPG\n"),
    Case("no file", [typed("period", "-1"), key("Tab", focus="grid"), focus("period"), key("Up", period="1")],
         "50\n1\n1\n1\n1\n1\n1\ndefault.JPG\n"),
    Case("no file", [typed("period", "0"), key("Tab", focus="grid", period="25")], DEFAULTS),
    Case("no file", [typed("period", "0")], DEFAULTS),
    # The pause takes no negative value unless the file held one.
    Case("no file", [typed("pause", "-9"), key("Tab", focus="period", pause="0")], "0" + DEFAULTS[2:]),
    Case("negative pause", [typed("pause", "-30"), key("Tab", focus="period", pause="-20")], "-20" + DEFAULTS[2:]),
    # Switches the file holds as -2, 7 and 3 stay so unless toggled.
    Case("grid lines -2", [toggle("z", False), toggle("y", False)], "50\n25\n-2\n7\n0\n0\n3\ndefault.JPG\n"),
    # The file's -2, 7 and 3 show as ticked, as the defaults do: only where
    # the key takes the focus to Defaults does the dialog show it was taken.
    Case("grid lines -2", [defaults()], DEFAULTS),
    # The whole 32-bit range, typed and stepped, with the arrows stopping at its ends.
    Case("out of range", [typed("pause", "2147483647")],
         "2147483647\n-2147483648\n1\n1\n1\n1\n1\ndefault.JPG\n"),
    Case("out of range", [typed("pause", "2147483646"), key("Up", pause="2147483647"),
                          key("Up", pause="2147483647"), focus("period"),
                          key("Down", period="-2147483648"), key("Up", period="-2147483647")],
         "2147483647\n-2147483647\n1\n1\n1\n1\n1\ndefault.JPG\n"),
    Case("no file", [typed("pause", "99999999999"), focus("period", pause="2147483647"),
                     typed("period", "-3000000000", focused=True)],
         "2147483647\n-2147483648\n1\n1\n1\n1\n1\ndefault.JPG\n"),
    # GTK's number fields take no letters as they are typed; Windows' read
    # the number a text starts with when the focus leaves them.
    Case("no file", [typed("pause", "30ms", gtk={"pause": "30"}), focus("period", pause="30"),
                     typed("period", "abc", focused=True, gtk={"period": ""})],
         "30\n25\n1\n1\n1\n1\n1\ndefault.JPG\n"),
]


def edits(toolkit):
    """The cases for toolkit's dialog: (folder, steps, strokes, written)."""
    return [(c.folder, c.steps, [s for step in c.steps for s in step.strokes(toolkit)], c.written)
            for c in EDITS if toolkit in c.toolkits]
