"""Loading a toolkit while another one is connected."""

import itertools

from conftest import load_toolkit, nocuitwo_settings_or_skip, place_nocuitwo, start_gallery
from harness import wait_until

CHANGES = ["SetText", "AddText", "Hide", "Disable", "SetText", "AddText", "Show", "Enable"]


def kinds(records):
    return [r["ActionType"] for r in records]


def after(records, predicate):
    """The records after the last one that satisfies predicate (all if none does)."""
    last = max((i for i, r in enumerate(records) if predicate(r)), default=-1)
    return records[last + 1 :]


def test_loading_a_loaded_toolkit_again_does_nothing(gallery):
    load_toolkit(gallery, "nocui")
    gallery.wait_for_line("brel/gui initPlugin() SKIPPING nocui as you can't load it twice")
    assert gallery.stays_running()
    lines = gallery.lines()
    tail = lines[lines.index("gallery: loading toolkit nocui") + 1 :]
    assert [line for line in tail if line.startswith("brel/gui")] == [
        "brel/gui initPlugin() SKIPPING nocui as you can't load it twice"
    ]
    records = gallery.actions()
    assert kinds(records).count("InitToolkit") == 1
    added = [r["WidgetId"] for r in records if r["ActionType"] == "Add"]
    assert len(added) == len(set(added)), "the tree was sent again"


def test_second_toolkit_gets_the_tree_then_every_later_record(sandbox):
    place_nocuitwo(sandbox)
    gallery = start_gallery(sandbox, toolkits=("nocui", "nocuitwo"))
    ui = gallery.client()
    load_toolkit(gallery, "nocuitwo")
    nocuitwo_settings_or_skip(gallery)
    # No wait for the replay: the records of the changes must follow it
    # whenever they are made.
    change = ui.wait_id("change other widgets")
    ui.event(change)
    gallery.wait_for_line("gallery: changed other widgets, round = 1")
    ui.event(change)
    gallery.wait_for_line("gallery: changed other widgets, round = 2")

    def records():
        first = gallery.actions()
        second = gallery.actions("nocuitwo")
        new = [after(r, lambda r: r["ActionType"] == "Add") for r in (first, second)]
        return (first, second) if min(map(len, new)) >= len(CHANGES) else None

    first, second = wait_until(records, what="the changes in both actions files")

    assert second[0]["ActionType"] == "InitToolkit"
    replay = list(itertools.takewhile(lambda r: r["ActionType"] == "Add", second[1:]))
    first_adds = [r["WidgetId"] for r in first if r["ActionType"] == "Add"]
    assert sorted(r["WidgetId"] for r in replay) == sorted(first_adds)
    seen = set()
    for r in replay:
        assert r["WidgetId"] == 0 or r["ParentId"] in seen, f"{r} before its parent"
        seen.add(r["WidgetId"])
    # The tree as it is now, not as it was built: the typed name is in it.
    entry = next(r for r in replay if r["Name"] == "toolkit to load")
    assert entry["S"] == "nocuitwo"

    later = second[1 + len(replay) :]
    assert kinds(later) == CHANGES
    assert later == first[len(first) - len(later) :]
    assert kinds(first).count("InitToolkit") == 1
