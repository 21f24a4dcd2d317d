"""A password entry's value stays out of every record, answer and log."""

import json
import re

from conftest import load_toolkit, place_nocuitwo, start_gallery
from harness import wait_until

SECRET = "hunter2-ÿ-säkret"  # characters of more than one byte, too


def test_password_value_is_masked_everywhere(sandbox):
    place_nocuitwo(sandbox)
    gallery = start_gallery(sandbox, toolkits=("nocui", "nocuitwo"))
    ui = gallery.client()
    entry = ui.wait_id("password entry")
    ui.set(entry, SECRET)
    gallery.wait_for_line(f"gallery: password entry changed, characters = {len(SECRET)}")

    node = ui.node(entry)
    assert node["password"] is True
    assert node["S"] == "*" * len(SECRET)

    # A plug-in loaded now is sent the entry with its value in the record.
    load_toolkit(gallery, "nocuitwo")

    def entry_records():
        records = [
            r
            for t in ("nocui", "nocuitwo")
            for r in gallery.actions(t)
            if r["WidgetId"] == entry and r["ActionType"] == "Add"
        ]
        return records if len(records) == 2 else None

    replayed = wait_until(entry_records, what="the entry's record to reach nocuitwo")[1]
    assert replayed["Password"] is True
    assert replayed["S"] == "*" * len(SECRET)

    texts = {
        "dump": ui.command("dump"),
        "stderr": gallery.stderr(),
        "stdout": gallery.stdout(),
    }
    for t in ("nocui", "nocuitwo"):
        if gallery.actions_path(t).exists():
            texts[f"{t} actions"] = gallery.actions_path(t).read_text(errors="replace")
    for where, text in texts.items():
        for form in {SECRET, json.dumps(SECRET)[1:-1]}:
            assert form not in text, f"the secret is in the {where}"
