"""The Debian packages as a user's machine gets them: what each holds and
needs, what lintian and desktop-file-validate say of them, the hardening of
every ELF file in them, and the installed program finding its toolkit in the
installed place only. Made from the normal build with cpack, once."""

import json
import re
import shutil
import subprocess
from pathlib import Path

import pytest

from harness import HOME_TOOLKITS, Program, _sanitized, build_dir
from test_install import LOADER_LINE, can_unshare

PANEL = "brel-cloudflare"


def project_version(build: Path) -> str:
    cache = (build / "CMakeCache.txt").read_text(errors="replace")
    return re.search(r"^CMAKE_PROJECT_VERSION:\w+=(.*)$", cache, re.M).group(1)


def field(deb: Path, name: str) -> str:
    return subprocess.run(["dpkg-deb", "-f", str(deb), name], check=True, capture_output=True,
                          text=True).stdout.strip()


def names(relation: str) -> set:
    return {d.split()[0] for d in re.split(r"[,|]", relation) if d.strip()}


def elf_files(root: Path) -> list:
    return [p for p in sorted(root.rglob("*"))
            if p.is_file() and not p.is_symlink() and p.read_bytes()[:4] == b"\x7fELF"]


@pytest.fixture(scope="module")
def packages(tmp_path_factory):
    """{package name: .deb path}, with every file of both unpacked under
    "root" (the /usr tree as installed) and by package under "by_package"."""
    build = build_dir()
    if _sanitized(build):
        pytest.skip("the packages are made from the normal build")
    if shutil.which("cpack") is None or shutil.which("dpkg-deb") is None:
        pytest.skip("needs cpack and dpkg-deb")
    if not (build / PANEL).exists() or not (build / "toolkit" / "vistrel.so").exists():
        pytest.skip("needs the panel and every toolkit built")
    out = tmp_path_factory.mktemp("debs")
    subprocess.run(["cpack", "-G", "DEB", "-B", str(out), "--config", str(build / "CPackConfig.cmake")],
                   check=True, cwd=build, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    debs = {field(d, "Package"): d for d in out.glob("*.deb")}
    root = out / "root"
    by_package = {}
    for name, deb in debs.items():
        subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True)
        subprocess.run(["dpkg-deb", "-x", str(deb), str(out / name)], check=True)
        by_package[name] = {"/" + str(p.relative_to(out / name)) for p in (out / name).rglob("*")
                            if not p.is_dir()}
    return {"debs": debs, "root": root, "files": by_package, "build": build}


def test_two_packages_split_console_and_desktop(packages):
    debs, files = packages["debs"], packages["files"]
    assert set(debs) == {"brel", "brel-desktop"}
    version = project_version(packages["build"]) + "-1"
    assert {field(d, "Version") for d in debs.values()} == {version}

    doc = "/usr/share/doc/{}/{}"
    assert files["brel"] == {
        f"/usr/bin/{PANEL}", "/usr/lib/brelkit/nocui.so", "/usr/lib/brelkit/konsel.so",
        f"/usr/share/man/man1/{PANEL}.1.gz",
        doc.format("brel", "copyright"), doc.format("brel", "changelog.Debian.gz"),
    }
    assert files["brel-desktop"] == {
        "/usr/lib/brelkit/vistrel.so", "/usr/share/applications/brel.desktop",
        "/usr/share/icons/hicolor/scalable/apps/brel.svg", "/usr/share/icons/hicolor/128x128/apps/brel.png",
        "/usr/share/lintian/overrides/brel-desktop",
        doc.format("brel-desktop", "copyright"), doc.format("brel-desktop", "changelog.Debian.gz"),
    }
    # The changelog's newest entry is this version; no maintainer scripts
    # (CPack's would run ldconfig for the plug-ins).
    for name, deb in debs.items():
        changelog = subprocess.run(["zcat", str(packages["root"] / doc.format(name, "changelog.Debian.gz")[1:])],
                                   check=True, capture_output=True, text=True).stdout
        assert changelog.startswith(f"brel ({version}) "), changelog.splitlines()[0]
        control = subprocess.run(f"dpkg-deb --ctrl-tarfile {deb} | tar t", shell=True, check=True,
                                 capture_output=True, text=True).stdout.split()
        assert sorted(control) == ["./control", "./md5sums"], control
        description = field(deb, "Description").splitlines()
        assert len(description) > 2 and all(len(line) <= 80 for line in description), description


def test_console_package_pulls_no_qt(packages):
    debs = packages["debs"]
    brel = field(debs["brel"], "Depends")
    assert {"libc6", "libstdc++6", "libcurl4", "libncursesw6", "libsimdjson14"} <= names(brel), brel
    assert names(field(debs["brel"], "Recommends")) == {"brel-desktop"}
    desktop = field(debs["brel-desktop"], "Depends")
    version = field(debs["brel"], "Version")
    assert f"brel (= {version})" in desktop
    assert {"libqt6widgets6", "qt6-qpa-plugins"} <= names(desktop), desktop
    assert names(field(debs["brel-desktop"], "Recommends")) == {"qt6-wayland"}

    # What a console-only install brings in, all the way down (Recommends
    # off, as `apt install --no-install-recommends` and the check below).
    if shutil.which("apt-cache") is None:
        pytest.skip("needs apt-cache for the whole dependency list")
    done = subprocess.run(
        ["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests", "--no-conflicts",
         "--no-breaks", "--no-replaces", "--no-enhances", "--no-pre-depends", *sorted(names(brel))],
        capture_output=True, text=True)
    if done.returncode != 0:
        pytest.skip(f"apt-cache knows no package lists here: {done.stderr.strip()[:200]}")
    pulled = {line.strip() for line in done.stdout.splitlines() if not line.startswith(" ")}
    assert len(pulled) > len(names(brel)), done.stdout
    graphical = sorted(p for p in pulled if re.search(r"qt|libx11|libxcb|libgl|mesa|wayland", p))
    assert graphical == [], graphical


def test_lintian_finds_no_error_and_no_warning(packages):
    if shutil.which("lintian") is None:
        pytest.skip("needs lintian")
    out = subprocess.run(["lintian", "--fail-on", "error,warning", *map(str, packages["debs"].values())],
                         capture_output=True, text=True)
    tags = [line for line in out.stdout.splitlines() if re.match(r"[EW]: ", line)]
    assert out.returncode == 0 and tags == [], out.stdout + out.stderr


def test_desktop_entry_matches_the_window(packages):
    entry = packages["root"] / "usr/share/applications/brel.desktop"
    fields = dict(line.split("=", 1) for line in entry.read_text().splitlines() if "=" in line)
    # vistrel's windows have the class brel (WM_CLASS brel, brel).
    assert fields["StartupWMClass"] == "brel"
    main = {"AudioVideo", "Audio", "Video", "Development", "Education", "Game", "Graphics", "Network",
            "Office", "Science", "Settings", "System", "Utility"}
    assert [c for c in fields["Categories"].split(";") if c in main] == ["Network"]
    if shutil.which("desktop-file-validate") is None:
        pytest.skip("needs desktop-file-validate")
    out = subprocess.run(["desktop-file-validate", str(entry)], capture_output=True, text=True)
    assert out.returncode == 0 and out.stdout == "", out.stdout + out.stderr


def readelf(*args) -> str:
    return subprocess.run(["readelf", "-W", *args], check=True, capture_output=True, text=True).stdout


def test_every_elf_file_is_hardened(packages):
    if shutil.which("readelf") is None:
        pytest.skip("needs readelf")
    cache = (packages["build"] / "CMakeCache.txt").read_text(errors="replace")
    if re.search(r"^CMAKE_BUILD_TYPE:\w+=Debug$", cache, re.M):
        pytest.skip("a Debug build has no _FORTIFY_SOURCE (it needs the optimiser)")
    files = elf_files(packages["root"])
    assert {f.name for f in files} == {PANEL, "nocui.so", "konsel.so", "vistrel.so"}
    for f in files:
        dynamic = readelf("-d", str(f))
        symbols = readelf("--dyn-syms", str(f))
        what = {
            "full RELRO": "GNU_RELRO" in readelf("-l", str(f)) and re.search(r"\(FLAGS\)\s+.*BIND_NOW", dynamic),
            "PIE": f.suffix == ".so" or re.search(r"\(FLAGS_1\)\s+Flags:.*\bPIE\b", dynamic),
            "stack protector": "__stack_chk_fail" in symbols,
            "fortified functions": re.search(r"\b__\w+_chk\b", symbols.replace("__stack_chk_fail", "")),
        }
        assert [k for k, v in what.items() if not v] == [], f

    # Stack clash protection leaves no mark in the file: every compile of
    # the build had the flags.
    commands = json.loads((packages["build"] / "compile_commands.json").read_text())
    flags = ["-fstack-protector-strong", "-fstack-clash-protection", "-D_FORTIFY_SOURCE=2"]
    lacking = [c["file"] for c in commands if not all(flag in c["command"] for flag in flags)]
    assert lacking == []


def test_manual_page_renders_without_warnings(packages):
    if shutil.which("man") is None:
        pytest.skip("needs man")
    page = packages["root"] / f"usr/share/man/man1/{PANEL}.1.gz"
    out = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", str(page)],
                         capture_output=True, text=True, env={"LC_ALL": "C.UTF-8", "MANWIDTH": "80",
                                                              "PATH": "/usr/bin:/bin"})
    assert out.returncode == 0 and out.stderr == "", out.stderr
    text = subprocess.run(["man", "-l", str(page)], capture_output=True, text=True,
                          env={"LC_ALL": "C.UTF-8", "MANWIDTH": "80", "PATH": "/usr/bin:/bin", "MANPAGER": "cat"}
                          ).stdout
    for option in ("--gui GUI", "--version, -V", "--help, -h"):
        assert option in text, option


def test_installed_packages_load_only_installed_toolkits(packages, sandbox):
    """Both packages unpacked over /usr in a private mount namespace; the
    program started from a folder whose toolkit/ holds a nocui of its own
    loads the installed one."""
    probe = sandbox.root / "probe"
    probe.mkdir()
    if not can_unshare(f"mount -t overlay overlay -o lowerdir={probe}:/usr /usr"):
        pytest.skip("needs root and overlay mounts in a private mount namespace")
    shutil.copy(sandbox.built_toolkit("nocui"), sandbox.cwd / "toolkit" / "nocui.so")
    staged = packages["root"] / "usr"
    script = f'mount -t overlay overlay -o lowerdir="$1":/usr /usr && cd "$2" && exec /usr/bin/{PANEL} --gui nocui'
    argv = ["unshare", "-m", "sh", "-c", script, "sh", str(staged), str(sandbox.cwd)]
    program = Program(sandbox, argv, sandbox.environment())
    sandbox.programs.append(program)
    program.client().connect()
    installed = "/usr/lib/brelkit/nocui.so"
    program.wait_for_line(f"brel/gui Found plugin nocui as filename {installed}")
    assert [line for line in program.lines() if LOADER_LINE.search(line)] == [
        f"brel/gui missing plugin nocui as filename {sandbox.home}/{HOME_TOOLKITS}/nocui.so",
        f"brel/gui Found plugin nocui as filename {installed}",
    ]
    program.client().quit()
    assert program.wait_exit() == 0
