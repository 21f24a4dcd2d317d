"""vistrel's windows as a dock sees them: class brel, which the desktop
entry's StartupWMClass names, and the icon. Under a virtual X display;
labelled qt (Qt is not built with the sanitizers)."""

import os
import re

import pytest

from harness import wait_until


def test_windows_have_the_class_and_the_icon(sandbox):
    from xdisplay import Display, missing_tools

    if missing_tools() or not sandbox.built_toolkit("vistrel").exists():
        pytest.skip("needs vistrel and the display tools")
    display = Display()
    try:
        sandbox.place("vistrel")
        runtime = sandbox.root / "runtime"
        runtime.mkdir(mode=0o700)
        env = {**display.env(), "XDG_RUNTIME_DIR": str(runtime)}
        if "ASAN_OPTIONS" in os.environ:  # LeakSanitizer's exit check and Qt's threads do not mix
            env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"
        program = sandbox.start("gallery", gui="vistrel", env=env, toolkits=())
        def shown():
            program.check_running("the gallery's window")
            return [i for i in display.window_ids("gallery") if display.viewable(i)]

        ids = wait_until(shown, what="the gallery's window")
        props = display.tool("xprop", "-id", str(ids[0]), "WM_CLASS", "_NET_WM_ICON")
        assert re.search(r'^WM_CLASS\(STRING\) = "brel", "brel"$', props, re.M), props
        # xprop draws each size of the icon after "Icon (W x H):". (A 256 x
        # 256 one was too large for one X request: Qt left the property empty.)
        icon = re.search(r"Icon \((\d+) x (\d+)\):", props)
        assert icon and int(icon.group(1)) > 0 and int(icon.group(2)) > 0, props[:300]
    finally:
        display.close()
