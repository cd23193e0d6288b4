"""What the end-to-end scripts share: their failure, a private Xvfb, and a
daemon started with its output to a file and waited for until it answers.
Each ends only the processes it started.
"""
import os
import subprocess
import time


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Display:
    """A private Xvfb; the server picks a free display number itself
    (-displayfd), so that tests running side by side never share a screen or
    the keyboard focus. It does not reset when its last client leaves: a
    program started right after the previous one ended would otherwise meet
    a server in the middle of its reset and fail to open the display."""

    def __init__(self, screen=(1024, 768)):
        # What a sanitized test preloads stays out of the server.
        plain = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % tuple(screen),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), env=plain, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            number = pipe.readline().decode().strip()
        if not number:
            self.close()
            raise Failure("Xvfb did not start")
        self.name = ":" + number
        # The number can come before the server takes clients.
        deadline = time.monotonic() + 10
        while subprocess.run(["xdpyinfo"], env=dict(plain, DISPLAY=self.name),
                             capture_output=True).returncode != 0:
            if time.monotonic() > deadline:
                self.close()
                raise Failure("Xvfb %s does not answer" % self.name)
            time.sleep(0.05)

    def env(self):
        env = dict(os.environ, DISPLAY=self.name, LIBGL_ALWAYS_SOFTWARE="1")
        # A sanitized build: Mesa's driver leaks and is unloaded at exit before
        # the leak check, even in a bare GLUT program, so its blocks cannot be
        # told from ours here. The unit tests check the saver's own code for
        # leaks; memory errors and undefined behaviour are still caught here.
        asan = env.get("ASAN_OPTIONS", "")
        env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "detect_leaks=0"
        return env

    def close(self):
        end(self.server)


def end(process, seconds=10):
    """Asks a process we started to end (SIGTERM), and kills it if it has not
    within seconds."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def start_daemon(argv, answers, log, name, seconds=20, **popen):
    """Starts a screen-saver daemon with its output to the open file log and
    waits until answers() (a query through its command program) is true.
    Returns the process; a daemon that ends or stays silent is a Failure
    that quotes the end of its log."""
    process = subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT, **popen)
    deadline = time.monotonic() + seconds
    while not answers():
        if process.poll() is not None or time.monotonic() > deadline:
            end(process)
            raise Failure("%s does not answer:\n%s" % (name, log_tail(log)))
        time.sleep(0.2)
    return process


def log_tail(log, size=4000):
    """The last size characters of a log opened w+."""
    log.seek(0)
    return log.read()[-size:]
