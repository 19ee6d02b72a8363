"""Link-time stand-ins for the C library that expose only what glibc 2.28 had.

A module linked on this machine binds each libc/libm function to its newest
symbol version (`exp@GLIBC_2.29`, `pthread_once@GLIBC_2.34`, `hypot@GLIBC_2.35`),
and a loader older than that version refuses the module. The wheels are
linked instead against stand-in libraries made here from the installed
libraries' own symbol tables: every symbol keeps its name, type, size and
binding, but carries only the newest of its versions that is not newer than
the floor, as its default. The linker then records those versions, which every
glibc since the floor provides (glibc keeps every old version of a symbol), and
a symbol that exists only in newer versions is an undefined reference at link
time instead of a failure at import on the user's machine.

On this machine the old versions are the same code as the new ones (a newer
version marks a changed interface, here the dropped `errno` wrappers of the
libm functions and the move of the threads functions into libc), so the
module's results keep their bits; the wheel's tests show it.

    python tools/wheel_glibc_stubs.py OUTPUT_DIR [--floor 2.28]

writes libc.so.6, libm.so.6 and ld-linux-x86-64.so.2 into OUTPUT_DIR, with
the linker scripts libc.so and libm.so that `-lc` and `-lm` find there
(`-L OUTPUT_DIR` ahead of the system's directories).
"""

import argparse
import pathlib
import re
import subprocess
import sys

# The libraries a module of ours links against, by the name the compiler
# driver resolves; the static remainder of libc stays the installed one.
LIBRARIES = ("libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2")
NONSHARED = "libc_nonshared.a"

SYMBOL = re.compile(
    r"^\s*\d+:\s+[0-9a-f]+\s+(?P<size>\d+|0x[0-9a-f]+)\s+(?P<type>\w+)\s+(?P<bind>\w+)\s+\w+\s+(?P<ndx>\w+)\s+"
    r"(?P<name>[^@\s]+)@@?(?P<version>GLIBC_[0-9.]+)(?:\s|$)")


def version_key(version):
    return tuple(int(part) for part in version.removeprefix("GLIBC_").split("."))


def installed(name):
    """The installed library the compiler driver links for `name`."""
    path = subprocess.run(["gcc", f"-print-file-name={name}"], capture_output=True, text=True,
                          check=True).stdout.strip()
    if not pathlib.Path(path).is_absolute():
        sys.exit(f"{name} not found by gcc")
    return pathlib.Path(path).resolve()


def exported(library, floor):
    """{name: (version, type, size, bind)}: each symbol at its newest version not above `floor`."""
    table = subprocess.run(["readelf", "--dyn-syms", "--wide", str(library)], capture_output=True,
                           text=True, check=True).stdout
    chosen = {}
    for line in table.splitlines():
        match = SYMBOL.match(line)
        if not match or match["ndx"] == "UND" or version_key(match["version"]) > floor:
            continue
        name, version = match["name"], match["version"]
        if name in chosen and version_key(chosen[name][0]) >= version_key(version):
            continue
        chosen[name] = (version, match["type"], int(match["size"], 0), match["bind"])
    return chosen


def assembly(symbols):
    lines = []
    for name, (_, kind, size, bind) in sorted(symbols.items()):
        lines.append(f".{'weak' if bind == 'WEAK' else 'globl'} {name}")
        if kind in ("FUNC", "IFUNC"):
            lines += [".text", f".type {name}, @function", f"{name}:", "ret"]
        elif kind == "OBJECT":
            lines += [".data", f".type {name}, @object", f".size {name}, {max(size, 1)}", f"{name}:",
                      f".zero {max(size, 1)}"]
        elif kind == "TLS":
            lines += [".section .tbss,\"awT\",@nobits", f".type {name}, @tls_object",
                      f".size {name}, {max(size, 1)}", f"{name}:", f".zero {max(size, 1)}"]
        else:
            lines += [".text", f"{name}:"]
    return "\n".join(lines) + "\n"


def version_script(symbols):
    by_version = {}
    for name, (version, *_) in symbols.items():
        by_version.setdefault(version, []).append(name)
    nodes = []
    for version in sorted(by_version, key=version_key):
        names = "".join(f"    {name};\n" for name in sorted(by_version[version]))
        nodes.append(f"{version} {{\n  global:\n{names}}};\n")
    return "".join(nodes)


def stub(library, soname, floor, out):
    symbols = exported(library, floor)
    source, script = out / f"{soname}.S", out / f"{soname}.map"
    source.write_text(assembly(symbols))
    script.write_text(version_script(symbols))
    subprocess.run(["gcc", "-shared", "-nostdlib", f"-Wl,-soname,{soname}", f"-Wl,--version-script={script}",
                    "-o", str(out / soname), str(source)], check=True)
    return len(symbols)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", type=pathlib.Path)
    parser.add_argument("--floor", default="2.28", help="the oldest glibc the module must load on")
    args = parser.parse_args()
    floor = version_key(args.floor)
    args.out.mkdir(parents=True, exist_ok=True)
    for soname in LIBRARIES:
        stub(installed(soname), soname, floor, args.out)
    loader = args.out / "ld-linux-x86-64.so.2"
    (args.out / "libc.so").write_text(
        f"GROUP ( {args.out / 'libc.so.6'} {installed(NONSHARED)} AS_NEEDED ( {loader} ) )\n")
    (args.out / "libm.so").write_text(f"GROUP ( {args.out / 'libm.so.6'} )\n")


if __name__ == "__main__":
    main()
