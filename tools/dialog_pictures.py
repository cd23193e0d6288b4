#!/usr/bin/env python3
"""Makes the settings dialogs' pictures in docs/ anew from the real programs:
docs/config.png (the GTK dialog, from BUILD) and docs/config-windows.png (the
Windows dialog under Wine, from BUILD_WINDOWS), each opened on a private
Xvfb in a folder of its own holding the default picture and no settings
file, so that it shows the defaults.

    tools/dialog_pictures.py BUILD BUILD_WINDOWS
"""
import os
import shutil
import sys
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
for folder in ("tests/support", "tests/windows"):
    sys.path.insert(0, os.path.join(ROOT, folder))
import harness  # noqa: E402
from wine import Wine  # noqa: E402

TITLE = "^3D Voxtra Screen Saver Settings$"
# Long enough for the GTK dialog's preview to show settled blocks.
PREVIEW_SECONDS = 25


def fresh_folder(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    shutil.copy(os.path.join(ROOT, "default.JPG"), path)
    return path


def save_window(env, display_name, window, out):
    harness.screenshot(display_name).crop(harness.window_geometry(env, window)).save_png(out)
    print(out)


def gtk_dialog(build):
    folder = fresh_folder("/tmp/3D Voxtra")
    display = harness.Display((1280, 800))
    dialog = harness.Program([os.path.join(build, "3DVoxtraSSConfig.exe")], display.env(), cwd=folder)
    try:
        window = harness.wait_for_window(display.env(), TITLE, 30, program=dialog)
        time.sleep(PREVIEW_SECONDS)
        save_window(display.env(), display.name, window, os.path.join(ROOT, "docs", "config.png"))
    finally:
        dialog.close()
        display.close()
        shutil.rmtree(folder, ignore_errors=True)


def windows_dialog(build_windows):
    wine = Wine(os.path.join(build_windows, "wineprefix"), (1280, 800))
    folder = fresh_folder(os.path.join(wine.drive_c, "3D Voxtra"))
    try:
        shutil.copy(os.path.join(build_windows, "3DVoxtraSSConfig.exe"), folder)
        shutil.copy(os.path.join(build_windows, "3dvoxtrass.scr"), folder)
        dialog = wine.start([os.path.join(folder, "3DVoxtraSSConfig.exe")], cwd=folder)
        window = harness.wait_for_window(wine.env, TITLE, 60, program=dialog)
        time.sleep(2)
        save_window(wine.env, wine.display.name, window, os.path.join(ROOT, "docs", "config-windows.png"))
    finally:
        wine.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    gtk_dialog(os.path.abspath(sys.argv[1]))
    windows_dialog(os.path.abspath(sys.argv[2]))
