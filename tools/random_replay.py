#!/usr/bin/env python3
"""Writes a long random replay that goes through every screen: flights with
flaps of every flapping key, crashes, restarts by Y and by touch, the
settings page with values held on their signs through their bounds, and
the title page between; clocks at random. The same seed gives the same file.

    tools/random_replay.py SEED FRAMES > FILE
"""
import random
import sys

FLAP_KEYS = ["A", "B", "X", "Y", "L", "R", "ZL", "ZR", "DUP", "CPAD_UP", "CSTICK_UP"]

# Touch areas of the bottom screen, in pixels, bounds included.
RESTART = (30, 145, 275, 163)
BREAK = (45, 215, 260, 239)
MINUS_COLUMN = (120, 145)
PLUS_COLUMN = (168, 193)
SIGN_ROWS = (37, 196)  # the ten settings' bands


class Replay:
    def __init__(self, rng, frames):
        self.rng = rng
        self.left = frames
        self.lines = []

    def frame(self, tokens=(), count=1):
        count = min(count, self.left)
        if count <= 0:
            return
        line = " ".join(tokens) if tokens else "-"
        if self.rng.random() < 0.05:
            line += " clock=%d" % self.rng.getrandbits(64)
        if count > 1:
            line += " *%d" % count
        self.lines.append(line)
        self.left -= count

    def touch_in(self, area):
        left, top, right, bottom = area
        return "touch=%d,%d" % (self.rng.randint(left, right), self.rng.randint(top, bottom))


def flight(r):
    r.frame(["A"])  # starts a flight from the title page
    # A flap every 34 frames or so keeps the glimby at its height: some
    # flights pass pipes and score, others crash at once.
    for _ in range(r.rng.randint(5, 60)):
        r.frame([], r.rng.randint(3, 45))
        r.frame([r.rng.choice(FLAP_KEYS)])


def restart(r):
    r.frame(["Y"] if r.rng.random() < 0.5 else [r.touch_in(RESTART)])


def settings(r):
    r.frame([r.touch_in(BREAK)])  # from the title or game-over page
    r.frame([], r.rng.randint(1, 5))
    for _ in range(r.rng.randint(1, 12)):
        column = MINUS_COLUMN if r.rng.random() < 0.5 else PLUS_COLUMN
        point = "touch=%d,%d" % (r.rng.randint(*column), r.rng.randint(*SIGN_ROWS))
        # Held, a sign repeats: long holds run a value through its bounds.
        r.frame([point], r.rng.choice([1, 2, 7, 40, 300]))
        r.frame([], r.rng.randint(1, 4))
        if r.rng.random() < 0.15:
            r.frame(["X"])
    # Back to the title page: broken (A) or with the defaults (B).
    r.frame(["A" if r.rng.random() < 0.3 else "B"])


def idle(r):
    r.frame([], r.rng.randint(1, 120))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: random_replay.py SEED FRAMES")
    rng = random.Random(int(sys.argv[1]))
    r = Replay(rng, int(sys.argv[2]))
    episodes = [flight, flight, restart, settings, idle]
    while r.left > 0:
        rng.choice(episodes)(r)
    sys.stdout.write("# tools/random_replay.py %s %s\n" % (sys.argv[1], sys.argv[2]))
    sys.stdout.write("\n".join(r.lines) + "\n")


if __name__ == "__main__":
    main()
