"""vistrel loaded into the running panel lays the main window out as when it
was loaded first: every widget in the same place, shown or hidden alike, so
the pads and margins the panel set reached it. Under a virtual X display;
labelled qt (Qt is not built with the sanitizers)."""

import os

import pytest

from harness import wait_until
from panel_harness import LAST_WIDGET, PANEL, cf  # noqa: F401
from test_panel_records import config_line


def test_vistrel_loaded_late_lays_the_main_window_out_as_when_loaded_first(sandbox, cf):
    from test_panel_vistrel import panel_geometry
    from xdisplay import Display, missing_tools

    if missing_tools():
        pytest.skip(f"missing {missing_tools()}")
    if not sandbox.built_toolkit("vistrel").exists():
        pytest.skip("vistrel is not built")
    sandbox.place("nocui")
    sandbox.place("vistrel")
    config = sandbox.home / ".config" / "brel" / "cloudflare"
    config.parent.mkdir(parents=True, exist_ok=True)
    config.write_text(config_line(cf))
    config.chmod(0o600)
    runtime = sandbox.root / "runtime"
    runtime.mkdir(mode=0o700)
    displays = [Display(), Display()]
    try:
        programs, geometries = [], []
        for display, gui in zip(displays, ("vistrel", "nocui")):
            geometry = panel_geometry(sandbox.root / f"geometry-{gui}.tsv")
            env = {**display.env(), "VISTREL_GEOMETRY": str(geometry.path), "XDG_RUNTIME_DIR": str(runtime),
                   **cf.env(with_credentials=False)}
            if "ASAN_OPTIONS" in os.environ:  # LeakSanitizer's exit check and Qt's threads do not mix
                env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"
            toolkits = ("nocui",) if gui == "nocui" else ()
            programs.append(sandbox.start(PANEL, gui=gui, env=env, toolkits=toolkits))
            geometries.append(geometry)
        first, late = geometries
        first.wait("Dump all Widgets", shown=False, program=programs[0])
        ui = programs[1].client()
        ui.wait_find(LAST_WIDGET)
        ui.event(ui.wait_id("Load 'vistrel'"))
        late.wait("Dump all Widgets", shown=False, program=programs[1])

        def places(g):
            return sorted((w.id, w.kind, w.shown, w.x, w.y, w.w, w.h, w.name) for w in g.widgets())

        try:
            wait_until(lambda: places(late) == places(first) or None, what="the same places in both")
        except AssertionError:
            assert places(late) == places(first)  # shows where they differ
    finally:
        for d in displays:
            d.close()
