"""The working folders both settings dialogs' end-to-end suites open, Linux's
and Windows': good, odd and hostile settings files, each with the pictures
made beside it. One table, so that a case added for one dialog is tried on
the other too."""
import os
import shutil
import tempfile

from harness import Closing

CFG = "3dvoxtrass.cfg"
DEFAULTS = "50\n25\n1\n1\n1\n1\n1\ndefault.JPG\n"
GOOD = "40\n30\n0\n1\n0\n1\n1\npic.jpg\n"

# name -> (file content or None, pictures made beside it).
FOLDERS = {
    "good": (GOOD, ["pic.jpg"]),
    "crlf": (GOOD.replace("\n", "\r\n"), ["pic.jpg"]),
    "no final line feed": (GOOD.rstrip("\n"), ["pic.jpg"]),
    "short": ("70\n-3\n", []),
    "negative pause": ("-20\n25\n1\n1\n1\n1\n1\ndefault.JPG\n", []),
    "spin period 0": ("50\n0\n1\n1\n1\n1\n1\ndefault.JPG\n", []),
    "grid lines -2": ("50\n25\n-2\n7\n-1\n1\n3\ndefault.JPG\n", []),
    "out of range": ("99999999999\n-99999999999\n1\n1\n1\n1\n1\ndefault.JPG\n", []),
    "trailing space, picture there": ("50\n25\n1\n1\n1\n1\n1\npic.jpg \n", ["pic.jpg "]),
    "trailing space, picture missing": ("50\n25\n1\n1\n1\n1\n1\npic.jpg \n", ["pic.jpg"]),
    "garbage": ("fast\n30ms\n\x00\x01\n  +12 apples\n-\nyes\n\xff\xfe\n", []),
    "no file": (None, []),
    "empty file": ("", []),
}


class Folder(Closing):
    """A fresh working folder made from FOLDERS[kind], beside the default
    picture (a copy of picture), open to every user."""

    def __init__(self, picture, kind, prefix):
        self.path = tempfile.mkdtemp(prefix=prefix)
        os.chmod(self.path, 0o755)
        shutil.copy(picture, os.path.join(self.path, "default.JPG"))
        content, pictures = FOLDERS[kind]
        for name in pictures:
            shutil.copy(picture, os.path.join(self.path, name))
        if content is not None:
            with open(self.cfg, "wb") as f:
                f.write(content.encode("latin-1"))

    @property
    def cfg(self):
        return os.path.join(self.path, CFG)

    def written(self):
        return open(self.cfg, "rb").read().decode("latin-1")

    def snapshot(self):
        """Every file's bytes by name; a folder as "<folder>"."""
        files = {}
        for name in sorted(os.listdir(self.path)):
            full = os.path.join(self.path, name)
            files[name] = open(full, "rb").read() if os.path.isfile(full) else "<folder>"
        return files

    def close(self):
        os.chmod(self.path, 0o755)
        shutil.rmtree(self.path, ignore_errors=True)
