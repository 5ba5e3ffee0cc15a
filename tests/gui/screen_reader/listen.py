#!/usr/bin/python3
"""Runs the window's scenario under an accessibility client and records what a screen reader receives.

Usage: listen.py SCENARIO LOG.json
Runs SCENARIO MASTER RECORD EDITED on the current session bus (the caller gives it a private one, and a
screen), answers each of its step markers on the scenario's stdin, and writes every event it received,
grouped by step, to LOG.json, with the window's objects after a step named "... shown" and the tree read
cell by cell after a step named "... listed". Then checks the log (check.py) and fails on the first fault. Every missing
prerequisite is a failure.
"""
import json
import os
import subprocess
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

import check  # noqa: E402

SECRETS = {"master": "Qz7master", "record": "Vk3record", "edited": "Wm5edited"}
TIME_LIMIT_S = 240


# Roles whose children are the records or bases, read on demand, not walked.
ROWS = ("tree", "tree table", "table", "list")
WALK_LIMIT = 2000


def walk(acc):
    """Every object shown under acc (the rows of a tree left out), as a screen reader can reach it."""
    found, todo = [], [acc]
    while todo and len(found) < WALK_LIMIT:
        obj = todo.pop()
        info = describe(obj)
        if not info or "showing" not in info["states"]:
            continue
        found.append(info)
        if info["role"] in ROWS:
            continue
        try:
            todo.extend(obj.getChildAtIndex(i) for i in reversed(range(obj.childCount)))
        except Exception:
            pass
    return found


def describe(acc):
    """Role, name and state of an object, as a screen reader would read them; None when it is gone."""
    try:
        info = {"role": acc.getRoleName(), "name": acc.name or "",
                "states": sorted(pyatspi.stateToString(s) for s in acc.getState().getStates())}
    except Exception:  # a defunct object: the window destroyed it
        return None
    try:
        text = acc.queryText()
        info["text"] = text.getText(0, -1)
    except Exception:
        pass
    return info


def read_tree(app):
    """The tree of records or bases as a client reads it through its table: columns, headers, children."""
    tree = pyatspi.findDescendant(
        app, lambda a: a.getRoleName() in ROWS and (a.name or "").startswith("Password Base"))
    if tree is None:
        return None
    table = tree.queryTable()
    info = {"name": tree.name, "columns": table.nColumns, "rows": table.nRows, "count": tree.childCount,
            "headers": [], "cells": [], "children": []}
    for column in range(table.nColumns):
        header = table.getColumnHeader(column)
        info["headers"].append(header.name if header else None)
    for row in range(min(table.nRows, WALK_LIMIT)):
        info["cells"].append([describe(table.getAccessibleAt(row, column)) for column in range(table.nColumns)])
    for index in range(min(tree.childCount, WALK_LIMIT)):
        child = tree.getChildAtIndex(index)
        entry = describe(child) or {}
        entry["index"] = child.getIndexInParent()
        if index >= table.nColumns:  # after the header row: a cell, which knows its place
            entry["row"], entry["column"] = table.getRowAtIndex(index), table.getColumnAtIndex(index)
            try:  # the table-cell interface, where the bridge has it
                entry["position"] = list(child.queryTableCell().position)
            except NotImplementedError:
                pass
        info["children"].append(entry)
    return info


class Listener:
    def __init__(self, scenario):
        # A marker names what the scenario has just done: the events since the one before are that step's.
        self.steps = [{"step": None, "events": []}]
        self.last_focus = None
        self.failed = None
        self.finished = False
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                   QT_QPA_PLATFORM="xcb")
        self.proc = subprocess.Popen([scenario, SECRETS["master"], SECRETS["record"], SECRETS["edited"]],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        GLib.child_watch_add(GLib.PRIORITY_DEFAULT, self.proc.pid, self.ended)
        GLib.timeout_add_seconds(TIME_LIMIT_S, self.too_long)

    def event(self, ev):
        try:
            source = describe(ev.source)
            data = ev.any_data
            if not isinstance(data, (str, int, float, bool, type(None))):
                data = describe(data) if hasattr(data, "getRoleName") else str(data)
            record = {"type": ev.type, "detail1": ev.detail1, "detail2": ev.detail2, "data": data,
                      "source": source}
            if source and source["name"].startswith("step:") and "accessible-name" in ev.type:
                self.marker(source["name"][5:], ev.source)
                return
            self.steps[-1]["events"].append(record)
            if (ev.type.startswith("object:state-changed:focused") and ev.detail1 == 1) or ev.type == "focus:":
                self.last_focus = ev.source
        except Exception as error:  # pragma: no cover - reported, never hidden
            self.failed = "listener error: %r" % (error,)
            pyatspi.Registry.stop()

    def marker(self, name, source):
        if any(s["step"] == name for s in self.steps):  # the first marker is repeated until seen
            return
        if name.endswith(" shown"):  # what a screen reader can reach in the window as it is now
            self.steps[-1]["objects"] = walk(source.getApplication())
        if name.endswith(" listed"):
            self.steps[-1]["tree"] = read_tree(source.getApplication())
        # What has the focus now, read again: an object destroyed since its focus event reads as None.
        self.steps[-1]["step"] = name
        self.steps[-1]["focus_after"] = describe(self.last_focus) if self.last_focus else None
        self.steps.append({"step": None, "events": []})
        if name == "end":
            self.finished = True
            pyatspi.Registry.stop()
        try:
            self.proc.stdin.write(b"go\n")
            self.proc.stdin.flush()
        except BrokenPipeError:
            pass

    def ended(self, pid, status):
        if not self.finished:
            self.failed = "the scenario ended before its last step (status %d)" % status
            pyatspi.Registry.stop()

    def too_long(self):
        self.failed = "the scenario took longer than %d s" % TIME_LIMIT_S
        self.proc.kill()
        pyatspi.Registry.stop()
        return False


def main():
    scenario, log_path = sys.argv[1], sys.argv[2]
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS") or not os.environ.get("DISPLAY"):
        sys.exit("listen.py: needs a session bus and a screen (run it under dbus-run-session and xvfb-run)")
    listener = Listener(scenario)
    pyatspi.Registry.registerEventListener(listener.event, "object:", "focus:", "window:")
    pyatspi.Registry.start()
    listener.proc.stdin.close()
    out = listener.proc.stdout.read().decode("utf-8", "replace")
    code = listener.proc.wait()
    secrets = dict(SECRETS)
    for i, line in enumerate(l for l in out.splitlines() if l.startswith("secret: ")):
        secrets["generated %d" % i] = line[len("secret: "):]
    focused = dict(l[len("focused: "):].split("=", 1) for l in out.splitlines() if l.startswith("focused: "))
    with open(log_path, "w", encoding="utf-8") as f:
        json.dump({"secrets": secrets, "focused": focused, "steps": listener.steps}, f, indent=1,
                  ensure_ascii=False)
    if listener.failed:
        sys.exit(listener.failed)
    if code != 0:
        sys.exit("the scenario failed with %d" % code)
    faults = check.faults(listener.steps, secrets) + check.focus_faults(listener.steps)
    faults += check.announcement_faults(listener.steps) + check.name_faults(listener.steps)
    faults += check.state_faults(listener.steps) + check.tree_faults(listener.steps)
    faults += check.focused_cell_faults(listener.steps, focused)
    for fault in faults:
        print("FAULT:", fault)
    sys.exit(1 if faults else 0)



if __name__ == "__main__":
    main()
