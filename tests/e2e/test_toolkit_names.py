"""A toolkit name is a path piece: only plain names are loaded."""

import shutil

from conftest import load_toolkit


def test_a_name_that_climbs_out_of_the_search_places_is_refused(gallery, sandbox):
    # Where toolkit/../../x/planted.so leads from the working directory.
    planted = sandbox.root / "x" / "planted.so"
    planted.parent.mkdir()
    shutil.copy(sandbox.built_toolkit("nocui"), planted)
    load_toolkit(gallery, "../../x/planted")
    gallery.wait_for_line(
        'brel/gui LoadToolkit() REFUSING toolkit name "../../x/planted" as it is not a plain name '
        "(letters, digits, - and _ only)"
    )
    assert not [line for line in gallery.lines() if "planted.so" in line or "Found plugin ../" in line]
    assert gallery.running()
