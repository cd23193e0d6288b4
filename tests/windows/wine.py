"""Windows programs under Wine on a private Xvfb, for the Windows tests, and
the one place that makes a Wine prefix.

The prefix is made once (wineboot) and kept in the folder given, so that
every test after the first starts at once. Programs run through wine with
their output to files (harness.Program): Wine's services inherit the
descriptors, and a pipe from them would never reach its end. They share one
group with Wine's server and services, which outlive any one program and
are ended with the prefix's server (wineserver -k).

As a program, for the shell scripts and CTest:
    wine.py prefix DIR   makes the prefix DIR unless it is there (on a
                         private Xvfb of its own) and prints the shell
                         commands that export the Wine settings for it
    wine.py run DIR COMMAND [ARG...]
                         the same, then runs COMMAND with those settings
"""
import ntpath
import os
import shlex
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from harness import Display, Failure, Program, check, run  # noqa: E402

# Every program of a prefix runs with these; no Mono or Gecko: their install
# prompts would wait for a click.
SETTINGS = {"WINEDEBUG": "-all", "WINEARCH": "win64", "WINEDLLOVERRIDES": "mscoree,mshtml="}


def settings(prefix):
    return dict(SETTINGS, WINEPREFIX=prefix)


def make_prefix(env):
    """Makes the prefix env names unless it is there already."""
    if os.path.exists(os.path.join(env["WINEPREFIX"], "system.reg")):
        return
    boot = Program(["wineboot", "-i"], env, own_group=False)
    try:
        boot.wait(300)
        run(env, "wineserver", "-w", seconds=300)
    finally:
        boot.close()


class Wine:
    """A Wine prefix on a private Xvfb of size screen."""

    def __init__(self, prefix, screen):
        self.display = Display(screen)
        self.env = dict(self.display.env(), **settings(prefix))
        self.drive_c = os.path.join(prefix, "drive_c")
        self.programs = []
        try:
            make_prefix(self.env)
        except BaseException:
            self.close()
            raise

    def start(self, argv, cwd="/", env=None):
        """Starts the Windows program argv[0] (a Windows or a Unix path)."""
        return self._track(Program(["wine"] + list(argv), dict(self.env, **(env or {})), cwd=cwd,
                                   name=ntpath.basename(argv[0]), own_group=False))

    def run(self, argv, seconds=60, cwd="/", env=None):
        """Runs a Windows program to its end; the ended Program."""
        program = self.start(argv, cwd, env)
        program.wait(seconds)
        return program

    def output(self, argv, cwd="/", encoding="latin-1"):
        """Standard output of a program that must succeed, line ends as on Linux."""
        program = self.run(argv, cwd=cwd)
        check(program.status() == 0, "%s: status %s\n%s" % (program.name, program.status(), program.output_tail()))
        with open(program.out_path, "rb") as f:
            return f.read().decode(encoding).replace("\r\n", "\n")

    def server(self, *args, seconds=60):
        """wineserver with args: -k ends the prefix's server and every
        program of the prefix, so that the next program reads the registry
        afresh; -w waits until it has ended by itself."""
        return run(self.env, "wineserver", *args, seconds=seconds)[0]

    def close(self):
        try:
            self.server("-k")
        finally:
            for program in self.programs:
                program.close()
            self.display.close()

    def _track(self, program):
        self.programs.append(program)
        return program


def _main(argv):
    if not ((len(argv) == 2 and argv[0] == "prefix") or (len(argv) > 2 and argv[0] == "run")):
        sys.exit("usage:" + __doc__.split("As a program, for the shell scripts and CTest:", 1)[1])
    prefix = os.path.realpath(argv[1])
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        print("Making the Wine prefix " + prefix, file=sys.stderr)
    display = Display()
    try:
        make_prefix(dict(display.env(), **settings(prefix)))
    except Failure as failure:
        sys.exit("cannot make the Wine prefix %s: %s" % (prefix, failure))
    finally:
        display.close()
    if argv[0] == "run":
        os.execvpe(argv[2], argv[2:], dict(os.environ, **settings(prefix)))
    for name, value in sorted(settings(prefix).items()):
        print("export %s=%s" % (name, shlex.quote(value)))


if __name__ == "__main__":
    _main(sys.argv[1:])
