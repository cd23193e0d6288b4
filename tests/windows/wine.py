"""Windows programs under Wine on a private Xvfb, for the Windows tests.

The prefix is made once (wineboot) and kept in the folder given, so that
every test after the first starts at once. Programs run through wine with
their output to files (harness.Program): Wine's services inherit the
descriptors, and a pipe from them would never reach its end. They share one
group with Wine's server and services, which outlive any one program and
are ended with the prefix's server (wineserver -k).
"""
import ntpath
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from harness import Display, Program, check, run  # noqa: E402


class Wine:
    """A Wine prefix on a private Xvfb of size screen."""

    def __init__(self, prefix, screen):
        self.display = Display(screen)
        self.env = dict(self.display.env(), WINEDEBUG="-all", WINEARCH="win64", WINEPREFIX=prefix,
                        WINEDLLOVERRIDES="mscoree,mshtml=")  # no Mono or Gecko install prompts
        self.drive_c = os.path.join(prefix, "drive_c")
        self.programs = []
        try:
            if not os.path.exists(os.path.join(prefix, "system.reg")):
                self._track(Program(["wineboot", "-i"], self.env, own_group=False)).wait(300)
                self.server("-w", seconds=300)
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
