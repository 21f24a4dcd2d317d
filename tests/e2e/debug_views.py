"""Driving the debug windows through nocui: presses, and what the mirror holds."""

import re

from harness import Sandbox, wait_until

DEBUG_TITLE = "brelhub/gui debug window"


class Views:
    """A program on nocui with its debug window open."""

    def __init__(self, program):
        self.program = program
        self.ui = program.client()

    def open_debug(self, count=1):
        self.ui.ok("debug")
        wait_until(lambda: len(self.ui.find(DEBUG_TITLE)) >= count, what="the debug window")
        # The tab's last widget: once it is there, every callback is set.
        wait_until(lambda: len(self.ui.find("load toolkit 'konsel'")) >= count, what="the debug tab")

    def press(self, name, index=-1):
        """Presses the button named name (the index-th of those so named)."""
        buttons = wait_until(lambda: [n["id"] for n in self.nodes(name) if n["kind"] == "Button"],
                             what=f"a button {name!r}")
        self.ui.event(buttons[index])

    def node(self, id_):
        return self.ui.node(id_)

    def nodes(self, name):
        return [n for n in self.ui.dump() if n["name"] == name]

    def wait_nodes(self, name, count):
        return wait_until(lambda: (lambda ns: ns if len(ns) >= count else None)(self.nodes(name)),
                          what=f"{count} widgets named {name!r}")

    def wait_choices(self, name, condition, what):
        """The newest widget named name once condition(its choices) holds."""
        def newest():
            ns = self.nodes(name)
            return ns[-1] if ns and condition(ns[-1].get("choices", [])) else None

        return wait_until(newest, what=what)

    def parent_chain(self, id_):
        """The names from id_ up to the root."""
        by_id = {n["id"]: n for n in self.ui.dump()}
        names = []
        while id_ in by_id and len(names) <= len(by_id):
            names.append(by_id[id_]["name"])
            if by_id[id_]["parent"] == id_:
                break
            id_ = by_id[id_]["parent"]
        return names

    def text_of(self, name, index=-1):
        return self.node(self.ui.wait_find(name)[index])["text"]

    def wait_text(self, name, pattern, index=-1):
        return wait_until(lambda: (lambda t: t if re.search(pattern, t) else None)(self.text_of(name, index)),
                          what=f"{name!r} to show {pattern!r}")


def start_views(tmp_path, program="gallery", args=()):
    sb = Sandbox(tmp_path)
    sb.place("nocui")
    p = sb.start(program, args=args)
    if program == "gallery":
        p.client().wait_find("load a second toolkit")
    return sb, Views(p)
