"""Start-up time with hostile files at the configuration path: from the
program's start to the library's toolkit choice, which comes right after the
configuration file is read. Usage: python3 bench/config_file_startup.py build"""
import os, subprocess, sys, time, tempfile, random
build = os.path.abspath(sys.argv[1])
def run(content, mode=0o600, kind="file"):
    home = tempfile.mkdtemp()
    p = os.path.join(home, ".config/brel"); os.makedirs(p)
    f = os.path.join(p, "cloudflare")
    if kind == "file":
        open(f, "wb").write(content); os.chmod(f, mode)
    elif kind == "fifo": os.mkfifo(f)
    elif kind == "link": os.symlink(content, f)
    elif kind == "dir": os.mkdir(f)
    elif kind == "sparse":
        with open(f, "wb") as h: h.truncate(1 << 30)
        os.chmod(f, 0o600)
    err = open(os.path.join(home, "err"), "wb")
    t0 = time.monotonic()
    pr = subprocess.Popen([build + "/brel-cloudflare", "--gui", "none"], env={"HOME": home, "PATH": "/usr/bin"},
                          stdout=subprocess.DEVNULL, stderr=err, cwd=build)
    path = os.path.join(home, "err")
    while b"New.Default() try toolkit" not in open(path, "rb").read():
        time.sleep(0.002)
    t = time.monotonic() - t0
    pr.kill(); pr.wait()
    return t
rnd = random.Random(1)
cases = [
    ("no file", None, "none"),
    ("1 MiB of line feeds", b"\n" * (1 << 20), "file"),
    ("1 MiB of binary", bytes(rnd.getrandbits(8) for _ in range(1 << 20)), "file"),
    ("10 MB line", b"x" * 10_000_000, "file"),
    ("1 GB sparse", None, "sparse"),
    ("FIFO", None, "fifo"),
    ("/dev/zero link", "/dev/zero", "link"),
    ("/dev/urandom link", "/dev/urandom", "link"),
    ("directory", None, "dir"),
    ("mode 0644", b"example.com z k e\n", "file"),
]
for name, content, kind in cases:
    if kind == "none":
        home = tempfile.mkdtemp()
        t0 = time.monotonic()
        err = open(os.path.join(home, "err"), "wb")
        pr = subprocess.Popen([build + "/brel-cloudflare", "--gui", "none"], env={"HOME": home, "PATH": "/usr/bin"},
                              stdout=subprocess.DEVNULL, stderr=err, cwd=build)
        while b"New.Default() try toolkit" not in open(os.path.join(home, "err"), "rb").read():
            time.sleep(0.002)
        t = time.monotonic() - t0
        pr.kill(); pr.wait()
    else:
        t = run(content, 0o644 if name == "mode 0644" else 0o600, kind)
    print(f"| {name} | {t*1000:.0f} ms |")
