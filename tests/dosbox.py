"""Runs MS-DOS programs under DOSBox for the DOS build's tests: headless, hermetic, and with
each command's exit code captured.

    result = dosbox.run(["HELLO 42 > OUT.TXT", "KEYS abc{Enter}", "HELLO /line"],
                        drive_c=work_dir, drive_d=build_dir)
    result.codes        # [42, 0, 0]: one exit code per command
    result.log          # DOSBox's own output, for a failure message

Drives: C: is `drive_c` (the commands start there, in its root), D: is `drive_d` (the build
folder with the .COM programs, on the PATH), E: holds the harness's batch file and codes,
and further drives can hold floppy images (`images`). Each run has a fresh configuration and a
temporary HOME, so no user configuration is read; the display and sound are SDL's dummy
drivers, so no display is needed.

DOSBox caches directory contents per run: a file the host changes while DOSBox runs may not
be seen. Read results back after run() returns.
"""

import os
import struct
import subprocess
import tempfile
import time
from dataclasses import dataclass

DOSBOX = os.environ.get("DOSBOX", "dosbox")


@dataclass
class Result:
    codes: list  # exit code of each command, in order (None if it was never reached)
    log: str  # DOSBox's standard output and error
    seconds: float  # wall time of the DOSBox process
    returncode: int  # DOSBox's own exit status


def _quote(path):
    return '"' + os.path.abspath(path) + '"'


def _code_ladder(index):
    """Batch lines that append 'index code' to E:\\CODES.TXT for the current errorlevel.

    'if errorlevel N' means 'the code is N or more', so a binary search of 8 tests finds the
    exact code; each node of the search has a label of its own (8 characters at most, as DOS
    compares no more)."""
    lines = []
    done = "d%d" % index

    def node(low, high):
        if low == high:
            lines.append("echo %d %d >>E:\\CODES.TXT" % (index, low))
            lines.append("goto %s" % done)
            return
        middle = (low + high + 1) // 2
        label = "n%d_%d" % (index, middle)
        lines.append("if errorlevel %d goto %s" % (middle, label))
        node(low, middle - 1)
        lines.append(":" + label)
        node(middle, high)

    node(0, 255)
    lines.append(":" + done)
    return lines


def batch(commands, capture_codes=True):
    """The text of the batch file that runs `commands` from C:\\ and records their codes."""
    if capture_codes and len(commands) > 99:
        raise ValueError("at most 99 commands per run")
    lines = ["@echo off", "C:", "cd \\"]
    for index, command in enumerate(commands):
        lines.append(command)
        if capture_codes:
            lines.extend(_code_ladder(index))
    return "\r\n".join(lines) + "\r\n"


def config(mounts, autoexec, memsize=16, cycles="max"):
    """A complete DOSBox configuration: no sound, no MIDI, and `autoexec` after the mounts."""
    mount_lines = []
    for letter, kind, path, options in mounts:
        if kind == "dir":
            mount_lines.append(("mount %s %s %s" % (letter, _quote(path), options)).rstrip())
        else:
            mount_lines.append(("imgmount %s %s %s" % (letter, _quote(path), options)).rstrip())
    return "\n".join([
        "[sdl]", "fullscreen=false", "output=surface", "autolock=false",
        "[dosbox]", "machine=svga_s3", "memsize=%d" % memsize,
        "[cpu]", "core=auto", "cputype=auto", "cycles=%s" % cycles,
        "[mixer]", "nosound=true",
        "[midi]", "mpu401=none", "mididevice=none",
        "[sblaster]", "sbtype=none",
        "[gus]", "gus=false",
        "[speaker]", "pcspeaker=false", "tandy=off", "disney=false",
        "[joystick]", "joysticktype=none",
        "[serial]", "serial1=disabled", "serial2=disabled", "serial3=disabled",
        "serial4=disabled",
        "[dos]", "xms=true", "ems=true", "umb=true", "keyboardlayout=none",
        "[ipx]", "ipx=false",
        "[autoexec]",
    ] + mount_lines + autoexec) + "\n"


def run(commands, drive_c, drive_d=None, images=(), capture_codes=True, timeout=120,
        memsize=16, cycles="max"):
    """Runs `commands` (DOS command lines) in one DOSBox run, from C:\\.

    images: (letter, path, imgmount options) triples, e.g. ("A", "floppy.img", "-t floppy").
    Raises subprocess.TimeoutExpired (after killing DOSBox) when the run outlives
    `timeout` seconds, e.g. because a program waits for a key nobody typed. cycles: DOSBox's
    cycles setting ("fixed N" runs N emulated cycles a millisecond, for timing)."""
    with tempfile.TemporaryDirectory(prefix="dosbox-") as work:
        home = os.path.join(work, "home")
        scratch = os.path.join(work, "scratch")
        os.mkdir(home)
        os.mkdir(scratch)
        with open(os.path.join(scratch, "RUN.BAT"), "w", newline="") as f:
            f.write(batch(commands, capture_codes))
        mounts = [("c", "dir", drive_c, "")]
        if drive_d is not None:
            mounts.append(("d", "dir", drive_d, ""))
        mounts.append(("e", "dir", scratch, ""))
        for letter, path, options in images:
            mounts.append((letter.lower(), "image", path, options))
        path = "Z:\\;D:\\" if drive_d is not None else "Z:\\"
        conf_path = os.path.join(work, "dosbox.conf")
        with open(conf_path, "w") as f:
            f.write(config(mounts, ["set PATH=" + path, "call E:\\RUN.BAT", "exit"],
                           memsize=memsize, cycles=cycles))
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "SDL_VIDEODRIVER": "dummy",
            "SDL_AUDIODRIVER": "dummy",
            "LANG": "C",
        }
        started = time.monotonic()
        process = subprocess.run(
            [DOSBOX, "-conf", conf_path, "-noconsole", "-exit"], env=env, cwd=work,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            timeout=timeout)
        seconds = time.monotonic() - started
        codes = [None] * len(commands)
        codes_path = os.path.join(scratch, "CODES.TXT")
        if os.path.exists(codes_path):
            with open(codes_path) as f:
                for line in f:
                    index, code = line.split()
                    codes[int(index)] = int(code)
        return Result(codes=codes, log=process.stdout.decode("latin-1"), seconds=seconds,
                      returncode=process.returncode)


def read_text(path):
    """A file a DOS program wrote, as text: code page 437 bytes, CR LF line ends kept."""
    with open(path, "rb") as f:
        return f.read().decode("cp437")


def make_floppy(path, read_only=False):
    """An empty 1.44 MB FAT12 floppy image at `path`; with read_only, the host file is made
    read-only (mode 0444)."""
    sectors, per_fat, root_entries = 2880, 9, 224
    boot = bytearray(512)
    boot[0:3] = b"\xEB\x3C\x90"
    boot[3:11] = b"BBSJOIN "
    boot[11:36] = struct.pack("<HBHBHHBHHHII", 512, 1, 1, 2, root_entries, sectors, 0xF0,
                              per_fat, 18, 2, 0, 0)
    boot[36:62] = struct.pack("<BBBI11s8s", 0, 0, 0x29, 0x12345678, b"NO NAME    ",
                              b"FAT12   ")
    boot[510:512] = b"\x55\xAA"
    image = bytearray(sectors * 512)
    image[0:512] = boot
    for copy in range(2):
        start = 512 * (1 + copy * per_fat)
        image[start:start + 3] = b"\xF0\xFF\xFF"
    if os.path.exists(path):
        os.chmod(path, 0o644)
    with open(path, "wb") as f:
        f.write(image)
    if read_only:
        os.chmod(path, 0o444)
