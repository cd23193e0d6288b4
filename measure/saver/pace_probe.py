"""The Python side of PaceProbe.cpp, for the idle test and measure/measure_cpu.py:
the environment that preloads the probe into the real saver, and its counters.
"""
import struct
import subprocess

# In the order the probe writes them, one unsigned 64-bit count each.
FIELDS = ("frames", "idle", "autoplay", "spin")
SYMBOLS = ("nextAutoplayTick", "viewState")


def symbols(saver):
    """The probe's VOXTRA_PROBE_SYMBOLS for saver: where the symbols it reads
    lie, from the saver's symbol table. None when it has none (stripped)."""
    out = subprocess.run(["nm", saver], capture_output=True, text=True, check=True).stdout
    found = {p[2]: p[0] for p in (line.split() for line in out.splitlines()) if len(p) == 3 and p[2] in SYMBOLS}
    return " ".join("%s=%s" % (name, found[name]) for name in SYMBOLS) if len(found) == len(SYMBOLS) else None


def probe_env(env, probe, saver, counters, seed=None):
    """env with the probe preloaded ahead of what env already preloads,
    counting into the file counters; seed fixes the game's random seed."""
    where = symbols(saver)
    if where is None:
        raise RuntimeError("%s: symbols %s not found (stripped?)" % (saver, " and ".join(SYMBOLS)))
    preload = " ".join(p for p in (probe, env.get("LD_PRELOAD", "")) if p)
    result = dict(env, LD_PRELOAD=preload, VOXTRA_PROBE_COUNTERS=counters, VOXTRA_PROBE_SYMBOLS=where)
    if seed is not None:
        result["VOXTRA_PROBE_SEED"] = str(seed)
    return result


def read_counters(path):
    """The counts, in the order of FIELDS."""
    with open(path, "rb") as f:
        return struct.unpack("4Q", f.read(32))
