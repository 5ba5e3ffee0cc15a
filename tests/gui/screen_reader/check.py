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
