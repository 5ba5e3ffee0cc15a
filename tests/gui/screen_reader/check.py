"""The checks of a screen reader's log: no secret in any event, roles, names, focus and announcements."""


def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for v in value.values():
            yield from strings(v)
    elif isinstance(value, list):
        for v in value:
            yield from strings(v)


def faults(steps, secrets):
    found = []
    # No secret in any event or text read, and none pieced together from the characters that one object's
    # text events carried, in the order they came.
    typed = {}
    for step in steps:
        for ev in step["events"]:
            for text in strings(ev):
                for what, secret in secrets.items():
                    if secret and secret in text:
                        found.append("%s: the %s password in %s" % (step["step"], what, ev["type"]))
            if ev["type"].startswith("object:text-changed") and isinstance(ev["data"], str):
                key = repr(ev["source"] and (ev["source"]["role"], ev["source"]["name"]))
                typed[key] = typed.get(key, "") + ev["data"]
    for key, text in typed.items():
        for what, secret in secrets.items():
            if secret and secret[:4] in text:
                found.append("the %s password typed out in the text events of %s" % (what, key))
    return found


# After these steps the keyboard focus is on a control that still exists, has the focus and is part of the
# window's tree of records or bases.
FOCUS_LANDS = {step: ("tree", "table cell") for step in ("created", "unlocked", "closed", "opened")}
# The focused object at the end of a step, by role.
FOCUSED_ROLE = {"editor open": "password text", "locked": "password text"}
# Steps after which the window has no in-place editor: a menu command opens none.
NO_EDITOR = ("hide all",)


def focus_faults(steps):
    found = []
    by_name = {s["step"]: s for s in steps}
    for name, roles in FOCUS_LANDS.items():
        focus = by_name.get(name, {}).get("focus_after")
        if not focus:
            found.append("%s: the last focus event names an object that is gone" % name)
        elif focus["role"] not in roles or "focused" not in focus["states"]:
            found.append("%s: the focus is on %s %r, not on the tree" % (name, focus["role"], focus["name"]))
    for name, role in FOCUSED_ROLE.items():
        events = by_name.get(name, {}).get("events", [])
        roles = [e["source"]["role"] for e in events if e["type"] == "focus:" and e["source"]]
        if role not in roles:
            found.append("%s: no focus event on a %s (focus went to %s)" % (name, role, roles))
    # The password cell's editor is named for its column and record, and the cell under it is not read
    # after it, while the keys go to the editor.
    events = by_name.get("editor open", {}).get("events", [])
    focused = [e["source"] for e in events if e["type"] == "focus:" and e["source"]]
    if not focused or focused[-1]["name"] != "Password of Caption":
        found.append("editor open: the focus ends on %r, not on the editor named for its cell" %
                     (focused[-1] if focused else None,))
    for name in NO_EDITOR:
        for ev in by_name.get(name, {}).get("events", []):
            if ev["type"] == "focus:" and ev["source"] and ev["source"]["role"] in ("text", "password text"):
                found.append("%s: an editor took the focus" % name)
    return found


# Messages spoken without a focus change: each once, in the step it belongs to, and the countdown of the
# clipboard not again while it counts.
ANNOUNCED = {"copied": "Password copied; the clipboard is cleared in 2 s", "cleared": "Clipboard cleared",
             "no match": "No match"}


def announcements(step):
    return [ev["source"]["name"] for ev in step["events"]
            if ev["type"] == "object:state-changed:showing" and ev["detail1"] == 1 and ev["source"]
            and ev["source"]["role"] == "notification"]


def announcement_faults(steps):
    found = []
    by_name = {s["step"]: s for s in steps}
    for name, text in ANNOUNCED.items():
        heard = announcements(by_name.get(name, {"events": []}))
        if heard != [text]:
            found.append("%s: announced %r, not %r once" % (name, heard, text))
    return found


# Names a screen reader reads for what is shown: every control named, as one line without padding.
NAMED_ROLES = ("push button", "tool bar", "status bar", "image", "page tab", "text", "password text",
               "check box", "radio button", "spin button", "combo box", "dialog", "frame")
NAMED_IN_WINDOW = {("tool bar", "Toolbar"), ("tool bar", "Side bar"), ("status bar", "Status"),
                   ("push button", "Clear")}


def name_faults(steps):
    found = []
    for step in steps:
        objects = step.get("objects")
        if objects is None:
            continue
        for obj in objects:
            name = obj["name"]
            if obj["role"] in NAMED_ROLES and not name.strip():
                found.append("%s: a %s without a name" % (step["step"], obj["role"]))
            if name != name.strip() or "\n" in name:
                found.append("%s: the %s name %r is not one trimmed line" % (step["step"], obj["role"], name))
        if step["step"] == "window shown":
            have = {(o["role"], o["name"]) for o in objects}
            for missing in sorted(NAMED_IN_WINDOW - have):
                found.append("window shown: no %s named %r" % missing)
    if not any(s.get("objects") for s in steps):
        found.append("no object was read from the window")
    return found


def state_faults(steps):
    """A field a screen reader is told it can edit must be one it can edit."""
    found = []
    for step in steps:
        for obj in step.get("objects") or []:
            if "editable" in obj["states"] and "read only" in obj["states"]:
                found.append("%s: the %s %r is editable and read only" % (step["step"], obj["role"], obj["name"]))
    return found


# The tree read cell by cell after these steps: its name and the headers of the columns it shows. The list
# of bases shows one column; an open base three.
TREES = {"bases listed": ("Password Bases", ["Password Bases"]),
         "base listed": ("Password Base", ["Folders", "User Name", "Password"])}
BASES = {"Home", "Alpha"}  # the list of bases when it is read


def tree_faults(steps):
    """What a client reads of the tree: the shown columns only, each child where the table says it is."""
    found = []
    by_name = {s["step"]: s for s in steps}
    for name, (tree_name, headers) in TREES.items():
        tree = by_name.get(name, {}).get("tree")
        if not tree:
            found.append("%s: no tree named %r was read" % (name, tree_name))
            continue
        columns = tree["columns"]
        if tree["name"] != tree_name:
            found.append("%s: the tree is named %r, not %r" % (name, tree["name"], tree_name))
        if columns != len(headers) or tree["headers"] != headers:
            found.append("%s: %d columns headed %r, not %r" % (name, columns, tree["headers"], headers))
        if tree["count"] != (tree["rows"] + 1) * columns:
            found.append("%s: %d children for %d rows of %d columns and a header row" %
                         (name, tree["count"], tree["rows"], columns))
        for index, child in enumerate(tree["children"]):
            if child.get("index") != index:
                found.append("%s: child %d says it is child %r" % (name, index, child.get("index")))
            if index < columns:
                if index >= len(headers) or child.get("name") != headers[index]:
                    found.append("%s: header %d reads %r" % (name, index, child.get("name")))
                continue
            place = [index // columns - 1, index % columns]
            if [child.get("row"), child.get("column")] != place or child.get("position", place) != place:
                found.append("%s: child %d is placed at %r and %r, not %r" %
                             (name, index, [child.get("row"), child.get("column")], child.get("position"), place))
            elif (tree["cells"][place[0]][place[1]] or {}).get("name") != child.get("name"):
                found.append("%s: the cell at %r reads differently as child %d" % (name, place, index))
        if name == "bases listed":
            names = [child.get("name") for child in tree["children"][columns:]]
            if sorted(names) != sorted(BASES) or any(not n for n in names):
                found.append("%s: the cells read %r, not one per base" % (name, names))
    return found


def focused_cell_faults(steps, focused):
    """After each key that moved through the list, the focus and selection events name the base under the
    keyboard focus."""
    found = []
    by_name = {s["step"]: s for s in steps}
    if not focused:
        found.append("the scenario named no focused node")
    for name, expected in focused.items():
        events = [ev for ev in by_name.get(name, {}).get("events", []) if ev["source"]]
        for what, starts in (("focus", ("focus:", "object:state-changed:focused")),
                             ("selection", ("object:state-changed:selected",))):
            heard = [ev["source"] for ev in events if ev["type"].startswith(starts) and
                     (ev["type"] == "focus:" or ev["detail1"] == 1)]
            if not heard or any(h["name"] != expected or h["role"] != "table cell" for h in heard):
                found.append("%s: the %s events name %r, not the cell of %r" %
                             (name, what, [(h["role"], h["name"]) for h in heard], expected))
    return found
