"""Installing: the files `cmake --install` puts under each prefix and the
installed program finding its toolkit where it was put (the Debian packages:
test_packaging.py)."""

import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

from harness import HOME_TOOLKITS, Program, build_dir

PANEL = "brel-cloudflare"
TOOLKITS = ("nocui", "konsel", "vistrel")

# prefix, where the toolkits go under it
LAYOUTS = [("/usr/local", "lib"), ("/usr", "lib/brelkit")]


def installed_program(build: Path) -> str:
    """The panel once it is built; until then the gallery, installed on request."""
    return PANEL if (build / PANEL).exists() else "gallery"


def built_toolkits(build: Path) -> list:
    return [t for t in TOOLKITS if (build / "toolkit" / f"{t}.so").exists()]


def install(build: Path, stage: Path, prefix: str) -> None:
    env = dict(os.environ, DESTDIR=str(stage))
    components = [[]]
    if installed_program(build) == "gallery":
        components.append(["--component", "gallery"])
    for extra in components:
        subprocess.run(
            ["cmake", "--install", str(build), "--prefix", prefix, *extra],
            env=env, check=True, stdout=subprocess.DEVNULL,
        )


def files_under(root: Path) -> set:
    return {str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir()}


@pytest.mark.parametrize("prefix, plugin_dir", LAYOUTS, ids=["usr-local", "usr"])
def test_install_layout(tmp_path, prefix, plugin_dir):
    build = build_dir()
    stage = tmp_path / "stage"
    install(build, stage, prefix)
    root = stage / prefix.lstrip("/")
    files = files_under(stage)
    program = installed_program(build)

    # Everything lands under the prefix: programs in bin/, plug-ins where the
    # loader looks, data under share/, nothing else.
    assert all(f.startswith(prefix.lstrip("/") + "/") for f in files), sorted(files)
    inside = files_under(root)
    assert {f for f in inside if f.startswith("bin/")} == {f"bin/{program}"}
    plugins = {f for f in inside if f.endswith(".so")}
    assert plugins == {f"{plugin_dir}/{t}.so" for t in built_toolkits(build)}
    assert all(f.startswith(("bin/", "share/")) or f in plugins for f in inside), sorted(inside)
    assert os.access(root / "bin" / program, os.X_OK)
    if "vistrel" in built_toolkits(build) and program == PANEL:
        # The desktop entry starts the installed panel and names an installed icon.
        entries = [f for f in inside if f.startswith("share/applications/") and f.endswith(".desktop")]
        assert entries, sorted(inside)
        for entry in entries:
            fields = dict(line.split("=", 1) for line in (root / entry).read_text().splitlines()
                          if "=" in line)
            assert fields["Exec"].split()[0] == PANEL
            assert any(re.fullmatch(rf"share/icons/hicolor/[^/]+/apps/{re.escape(fields['Icon'])}\.(svg|png)", f)
                       for f in inside), fields["Icon"]


def can_unshare(extra_setup: str = "true") -> bool:
    if os.geteuid() != 0 or shutil.which("unshare") is None:
        return False
    probe = subprocess.run(["unshare", "-m", "sh", "-c", extra_setup],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return probe.returncode == 0


def mount_over_prefix(prefix: str) -> str:
    """Shell commands that put the staged tree ($1) over prefix inside the
    private mount namespace. /usr/local is replaced by a bind mount; /usr is
    overlaid, since the system's libraries live there too."""
    staged = f'"$1"{prefix}'
    if prefix == "/usr":
        return f"mount -t overlay overlay -o lowerdir={staged}:/usr /usr"
    return f"mount --bind {staged} {prefix}"


LOADER_LINE = re.compile(r"^brel/gui (missing plugin|Found plugin) nocui ")


@pytest.mark.parametrize("prefix, plugin_dir", LAYOUTS, ids=["usr-local", "usr"])
def test_installed_program_finds_nocui(sandbox, tmp_path, prefix, plugin_dir):
    if not can_unshare():
        pytest.skip("needs root and a private mount namespace (unshare -m)")
    build = build_dir()
    stage = tmp_path / "stage"
    install(build, stage, prefix)
    if prefix == "/usr":
        probe_dir = tmp_path / "probe"
        probe_dir.mkdir()
        if not can_unshare(f"mount -t overlay overlay -o lowerdir={probe_dir}:/usr /usr"):
            pytest.skip("no overlay mounts here")

    # Run from the sandbox's working directory, with a HOME that holds no
    # checkout. The working directory's toolkit/ holds a nocui of its own,
    # which an installed program must not even look at: only the installed
    # plug-in can be found.
    shutil.copy(sandbox.built_toolkit("nocui"), sandbox.cwd / "toolkit" / "nocui.so")
    program_path = f"{prefix}/bin/{installed_program(build)}"
    script = f'{mount_over_prefix(prefix)} && cd "$2" && exec {program_path} --gui nocui'
    argv = ["unshare", "-m", "sh", "-c", script, "sh", str(stage), str(sandbox.cwd)]
    program = Program(sandbox, argv, sandbox.environment())
    sandbox.programs.append(program)
    program.client().connect()
    installed = f"{prefix}/{plugin_dir}/nocui.so"
    program.wait_for_line(f"brel/gui Found plugin nocui as filename {installed}")
    missing = [
        f"{sandbox.home}/{HOME_TOOLKITS}/nocui.so",
        *(["/usr/lib/brelkit/nocui.so"] if prefix == "/usr/local" else []),
    ]
    assert [line for line in program.lines() if LOADER_LINE.search(line)] == [
        *(f"brel/gui missing plugin nocui as filename {path}" for path in missing),
        f"brel/gui Found plugin nocui as filename {installed}",
    ]
    program.client().quit()
    assert program.wait_exit() == 0

