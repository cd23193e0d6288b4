#!/usr/bin/env python3
"""The real saver, left alone at default settings on a private 1920 x 1080
Xvfb, sleeps between the frames it needs: it shows a frame for every spin
step and not many more, keeps below a whole core, and a key still ends
it at once. Counted by measure/saver/PaceProbe.cpp, preloaded. The bounds are
generous on purpose; the figures themselves come from measure/measure_cpu.py.

usage: idle_e2e.py SAVER PICTURE PROBE idle_saver_sleeps
"""
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "measure", "saver"))
import harness  # noqa: E402
import pace_probe  # noqa: E402
import saver_e2e  # noqa: E402
from harness import check  # noqa: E402
from saver_e2e import TITLE  # noqa: E402

SECONDS = 10.0


def idle_saver_sleeps(saver, picture, probe):
    with harness.Display((1920, 1080)) as display:
        env = display.env()
        handle, path = tempfile.mkstemp(prefix="voxtra-counters-")
        os.close(handle)
        check(pace_probe.symbols(saver) is not None,
              "the saver's symbols %s are not in its table" % " and ".join(pace_probe.SYMBOLS))
        run = saver_e2e.Saver(saver, picture, [], pace_probe.probe_env(env, probe, saver, path))
        try:
            window = harness.wait_for_window(env, TITLE, program=run)
            saver_e2e.wait_for_picture(env)
            t0, c0, s0 = time.monotonic(), pace_probe.read_counters(path), harness.cpu_seconds(run.pid)
            saver_e2e.still_running(run, SECONDS)
            t1, c1, s1 = time.monotonic(), pace_probe.read_counters(path), harness.cpu_seconds(run.pid)
            span = t1 - t0
            frames, idle, steps, spins = ((b - a) / span for a, b in zip(c0, c1))
            cpu = 100 * (s1 - s0) / span
            report = ("%.0f%% of a core, %.1f frames/s, %.1f idle calls/s, %.1f autoplayer steps/s, "
                      "%.1f spin steps/s" % (cpu, frames, idle, steps, spins))
            print(report)
            # Frames keep coming with the spin (40 steps a second at default settings)...
            check(spins >= 10, "the spin has slowed down: " + report)
            check(steps >= 5, "the autoplayer has slowed down: " + report)
            # ...one for each spin step, besides a few for the notice line, not one per idle call
            # as fast as the machine allows...
            check(frames <= 1.25 * spins + 2, "frames drawn that show nothing new: " + report)
            # ...and between them the saver sleeps (a busy loop takes a whole core or more).
            check(cpu < 100, "the saver keeps a core busy: " + report)
            harness.wait_for_focus(env, window, program=run)
            pressed = time.monotonic()
            harness.keys(env, "q")
            run.ended_with(0, "key q", 10)
            ended = time.monotonic() - pressed
            check(ended < 5, "the key took %.1f s to end the saver" % ended)
        finally:
            run.close()
            os.remove(path)


if __name__ == "__main__":
    harness.run_case(__doc__, {"idle_saver_sleeps": idle_saver_sleeps}, 3)
