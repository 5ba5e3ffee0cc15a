#!/usr/bin/python3
"""The program as a screen reader lists it: its application and its window are called Tarnwick.

Usage: program_name.py PROGRAM. Starts PROGRAM on an empty folder of its own and reads the accessibility
bus until the program's window is there.
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

TIME_LIMIT_S = 60


def applications():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None:
            yield app


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o700)
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        proc = subprocess.Popen([program, "--dir", folder], env=env)
        try:
            deadline = time.monotonic() + TIME_LIMIT_S
            while time.monotonic() < deadline:
                if proc.poll() is not None:
                    sys.exit("the program ended with %d before its window was read" % proc.returncode)
                for app in applications():
                    try:
                        if app.get_process_id() != proc.pid or app.childCount == 0:
                            continue
                        names = [app.getChildAtIndex(i).name for i in range(app.childCount)]
                    except Exception:
                        continue
                    if app.name != "Tarnwick" or "Tarnwick" not in names:
                        sys.exit("FAULT: the program is called %r with windows %r" % (app.name, names))
                    print("application %r, windows %r" % (app.name, names))
                    return
                time.sleep(0.2)
            sys.exit("the program's window did not reach the bus in %d s" % TIME_LIMIT_S)
        finally:
            proc.kill()
            proc.wait()


if __name__ == "__main__":
    main()
