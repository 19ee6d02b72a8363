"""VSOP2013 planets from the coefficient block embedded in the module.

The block is checked byte for byte (size, hash, layout, counts) in the built
module and through the C++ reader, which is also run on small corrupt blocks.
States are checked against the published check values at J2000.0, against a
NumPy evaluation of the theory written straight from the raw block, against
ERFA's plan94 (another planetary theory) and against the JPL low-precision
planets, and for convergence as the amplitude threshold falls. Then the
refusals with their texts and precedence, and the batch forms."""

import hashlib
import math
import pathlib
import shutil
import subprocess
import warnings

import numpy as np
import pytest

import _orvex_native as ox
from cpp_checks import check_output
from test_planets import notes, raises

ROOT = pathlib.Path(__file__).resolve().parent.parent
BLOCK = ROOT / "src/core/ephemeris/vsop2013.bin"
BLOCK_SIZE = 4_495_560
BLOCK_SHA256 = "fc96185eaaf3699e7e9ccf3e7949b609b6204dd0df5014afeff419fa6dd85d05"

AU = 149597870700.0
AU_PER_DAY = 1731456.8368055555  # m/s
DEG = 0.017453292519943295
ARCSEC = DEG / 3600.0
NAN, INF = math.nan, math.inf
NAMES = ["mercury", "venus", "earth_moon", "mars", "jupiter", "saturn", "uranus", "neptune", "pluto"]
NAME_ERROR = ("invalid name: supported names are mercury, venus, earth_moon, mars, jupiter, saturn, uranus, "
              "neptune, and pluto")
THRESHOLD_ERROR = ("invalid threshold: must be at least 0.000000001; lower-threshold coefficients are not "
                   "embedded")
# Ecliptic of the series to the output frame, row by row.
ROTATION = np.array([[0.9999999999999684, 2.3076633339444787e-07, -1.0004940139786683e-07],
                     [-2.515213377596202e-07, 0.9174821327285749, -0.3977769929542964],
                     [0.0, 0.397776992954309, 0.9174821327286039]])


def vsop(name, threshold=1e-5):
    return ox.Planet.vsop2013(name, threshold)


# ---------------------------------------------------------------- the block


def test_module_image_carries_the_block():
    """The installed module holds the block's exact bytes."""
    source = BLOCK.read_bytes()
    assert len(source) == BLOCK_SIZE and hashlib.sha256(source).hexdigest() == BLOCK_SHA256
    image = pathlib.Path(ox.__file__).read_bytes()
    start = image.find(source[:64])
    assert start >= 0 and image.find(source[:64], start + 1) < 0
    assert hashlib.sha256(image[start:start + BLOCK_SIZE]).hexdigest() == BLOCK_SHA256


@pytest.mark.build_tree
def test_reader_on_the_embedded_block_and_on_corrupt_blocks(tmp_path):
    copy = tmp_path / "block.bin"
    lines = check_output("vsop2013_reader", copy)
    assert hashlib.sha256(copy.read_bytes()).hexdigest() == BLOCK_SHA256
    range_error = "required dataset is unavailable: VSOP2013 embedded coefficient range"
    group_error = "required dataset is unavailable: VSOP2013 embedded coefficient group"
    missing_error = "required dataset is unavailable: VSOP2013 embedded coefficients"
    assert lines == [
        f"size {BLOCK_SIZE}",
        # groups, records, bytes, powers of a, lambda, k, h, q, p, records at 1e-5
        "body 1: 62 1434 57856 11,11,11,11,9,9 16",
        "body 2: 60 2044 82240 10,11,11,10,9,9 23",
        "body 3: 56 2993 120168 9,11,10,10,8,8 26",
        "body 4: 52 5843 234136 9,10,9,9,8,7 53",
        "body 5: 80 7592 304320 21,19,11,11,9,9 115",
        "body 6: 80 16679 667800 21,19,11,11,9,9 276",
        "body 7: 59 22626 905512 11,11,11,11,7,8 287",
        "body 8: 65 12926 517560 12,11,11,11,9,11 202",
        "body 9: 78 40133 1605944 13,13,13,13,13,13 860",
        f"total 592 268 112270 {BLOCK_SIZE}",  # groups, empty groups, records, bytes with the header
        "above every amplitude: ok 0,0,0,0,0,0,0,0,0 0,0,0,0,0,0,0,0,0,0,0 0,0,0,0,0,0,0,0,0,0 "
        "0,0,0,0,0,0,0,0,0,0 0,0,0,0,0,0,0,0 0,0,0,0,0,0,0,0",  # every power kept, empty
        "0 0.38709830988400001",  # Mercury's mean distance
        "0 6283.0758503532143",  # the Earth-Moon barycentre's mean motion
        "not constant: 3:5 3:6",  # only its q and p series open without a constant term
        "fields -69 28 -72 108 507851",  # sign-extended extremes of the 8-, 16- and 32-bit fields
        "smallest 112270 112269",  # hypot(S, C) >= threshold keeps the smallest amplitude
        # synthetic blocks
        "ok 1 2 1 1 1 1,0",  # repeated group appended; empty group lengthens
        "ok 1 1 1 1 1 1,0",  # the small term falls below the threshold
        "ok 1 1 1 1 1 1",
        range_error, range_error,  # truncated: whichever body is read
        range_error,  # a trailing piece shorter than a group header
        range_error,  # another body's record count runs past the end
        range_error, range_error,  # header only; less than a header
        group_error, group_error, group_error, group_error,  # body 0, 10; variable 0, 7
        missing_error,  # body 1 lacks variable 6
        "ok 1 1 1 1 1 1",
        missing_error,  # a body without any group
        THRESHOLD_ERROR,  # the threshold before the name
        "threshold must be finite",
        "vsop2013 venus, threshold=0.000000001",
        "packed sums exact 1",
    ]



def llvm_tool(name):
    """An LLVM program (clang, llvm-nm, ...) on the PATH, of the newest numbered release or plain."""
    for candidate in (*(f"{name}-{release}" for release in range(30, 13, -1)), name):
        if shutil.which(candidate):
            return candidate
    pytest.skip(f"needs {name}")


# A C translation unit that reads the block as the module's C++ does
# (ephemeris/vsop2013_block.hpp), with the platform's symbol names.
BLOCK_READER = """
extern const unsigned char orvex_vsop2013_block_begin[] __attribute__((visibility("hidden")));
extern const unsigned long long orvex_vsop2013_block_size __attribute__((visibility("hidden")));
const unsigned char* block(void) { return orvex_vsop2013_block_begin; }
unsigned long long block_size(void) { return orvex_vsop2013_block_size; }
"""


@pytest.mark.build_tree
@pytest.mark.run_once
@pytest.mark.parametrize("target, section, hidden", [
    ("x86_64-linux-gnu", ".rodata.orvex_vsop2013", "HIDDEN"),
    ("aarch64-linux-gnu", ".rodata.orvex_vsop2013", "HIDDEN"),
    ("arm64-apple-macos11", "__TEXT,__const", "private external"),
    ("x86_64-apple-macos10.15", "__TEXT,__const", "private external"),
    ("x86_64-pc-windows-msvc", ".rdata", None),
    ("x86_64-w64-mingw32", ".rdata", None),
])
def test_block_assembles_for_each_object_format(tmp_path, target, section, hidden):
    """The block's assembly source in ELF, Mach-O and COFF: the symbols a C
    reader of the target refers to are defined, hidden where the format can,
    and the section holds the block's bytes, then its size."""
    clang, nm, objcopy = llvm_tool("clang"), llvm_tool("llvm-nm"), llvm_tool("llvm-objcopy")
    source = ROOT / "src/core/ephemeris/vsop2013_block.S"
    block = tmp_path / "block.o"
    reader = tmp_path / "reader.o"
    subprocess.run([clang, f"--target={target}", "-c", f"-Wa,-I{source.parent}", str(source), "-o", str(block)],
                   check=True, capture_output=True)
    subprocess.run([clang, f"--target={target}", "-x", "c", "-c", "-", "-o", str(reader)], input=BLOCK_READER,
                   text=True, check=True, capture_output=True)

    def symbols(obj, *options):
        lines = subprocess.run([nm, *options, str(obj)], check=True, capture_output=True, text=True).stdout
        return [line.split() for line in lines.splitlines() if line.strip()]

    wanted = {fields[0] for fields in symbols(reader, "--undefined-only", "-P")}
    defined = {fields[0]: int(fields[2], 16) for fields in symbols(block, "--defined-only", "--extern-only", "-P")}
    assert len(wanted) == 2 and set(defined) == wanted
    [begin] = [name for name in wanted if name.endswith("_begin")]
    [size] = [name for name in wanted if name.endswith("_size")]
    assert (defined[begin], defined[size]) == (0, BLOCK_SIZE)
    if hidden == "private external":
        listing = subprocess.run([nm, "-m", str(block)], check=True, capture_output=True, text=True).stdout
        assert all(f"private external {name}" in listing for name in wanted)
    elif hidden:
        readelf = llvm_tool("llvm-readelf")
        listing = subprocess.run([readelf, "-s", str(block)], check=True, capture_output=True, text=True).stdout
        rows = [line.split() for line in listing.splitlines()]
        assert {row[7] for row in rows if len(row) == 8 and row[7] in wanted and row[5] == hidden} == wanted

    contents = tmp_path / "section.bin"
    subprocess.run([objcopy, f"--dump-section={section}={contents}", str(block), str(tmp_path / "rest.o")],
                   check=True, capture_output=True)
    data = contents.read_bytes()
    assert len(data) == BLOCK_SIZE + 8 and data[:BLOCK_SIZE] == BLOCK.read_bytes()
    assert int.from_bytes(data[BLOCK_SIZE:], "little") == BLOCK_SIZE

# ---------------------------------------------------------------- static methods and names


def test_static_methods():
    assert ox.Planet.vsop2013_available() is True
    bodies = ox.Planet.vsop2013_supported_bodies()
    assert bodies == NAMES and all(type(b) is str for b in bodies)
    bodies.clear()
    assert ox.Planet.vsop2013_supported_bodies() == NAMES
    assert ox.Planet.vsop2013_minimum_threshold() == 1e-9
    assert type(ox.Planet.vsop2013_minimum_threshold()) is float


@pytest.mark.parametrize("name, threshold, text", [
    ("Earth_Moon", 1e-5, "vsop2013 earth_moon, threshold=0.00001"),
    ("MARS", 1e-9, "vsop2013 mars, threshold=0.000000001"),
    ("Mars", 1, "vsop2013 mars, threshold=1"),
    ("pluto", 2.5e-7, "vsop2013 pluto, threshold=0.00000025"),
    ("neptune", 100.0, "vsop2013 neptune, threshold=100"),
    ("venus", 1e300, "vsop2013 venus, threshold=1" + "0" * 300),
])
def test_names(name, threshold, text):
    p = ox.Planet.vsop2013(name, threshold)
    assert type(p) is ox.Planet and p.name == text


def test_default_threshold_and_keywords():
    assert ox.Planet.vsop2013("mars").name == ox.Planet.vsop2013(threshold=1e-5, name="mars").name
    assert ox.Planet.vsop2013("mars", np.float64(1e-6)).name == "vsop2013 mars, threshold=0.000001"


@pytest.mark.parametrize("name, threshold, cls, text", [
    ("earth", 1e-5, ValueError, NAME_ERROR),
    (" mars", 1e-5, ValueError, NAME_ERROR),
    ("mars ", 1e-5, ValueError, NAME_ERROR),
    ("", 1e-5, ValueError, NAME_ERROR),
    ("earth_moon\x00", 1e-5, ValueError, NAME_ERROR),
    ("mars", 0.0, ValueError, THRESHOLD_ERROR),
    ("mars", -1.0, ValueError, THRESHOLD_ERROR),
    ("mars", 9.99e-10, ValueError, THRESHOLD_ERROR),
    ("mars", NAN, ValueError, "threshold must be finite"),
    ("mars", INF, ValueError, "threshold must be finite"),
    ("mars", -INF, ValueError, "threshold must be finite"),
    ("earth", 0.0, ValueError, THRESHOLD_ERROR),  # the threshold is checked first
    ("earth", NAN, ValueError, "threshold must be finite"),
])
def test_refusals(name, threshold, cls, text):
    raises(cls, text, lambda: ox.Planet.vsop2013(name, threshold))


def test_argument_conversion_errors():
    for kwargs, param in [({"name": None}, "name"), ({"name": 3}, "name"),
                          ({"name": "mars", "threshold": "small"}, "threshold"),
                          ({"name": "mars", "threshold": None}, "threshold")]:
        with pytest.raises(TypeError) as info:
            ox.Planet.vsop2013(**kwargs)
        assert f"while processing '{param}'" in notes(info)
    with pytest.raises(TypeError, match="missing 1 required positional argument: 'name'"):
        ox.Planet.vsop2013()


# ---------------------------------------------------------------- states


@pytest.mark.parametrize("name, position, velocity", [
    ("earth_moon", (-0.17716, 0.88740, 0.38473), (-29.787, -5.027, -2.179)),
    ("mars", (1.39069, 0.00145, -0.03693), None),
    ("jupiter", (4.00120, 2.73682, 1.07575), None),
])
def test_check_values_at_j2000(name, position, velocity):
    s = vsop(name).state(0.5)
    assert isinstance(s, list) and len(s) == 6
    assert np.array(s[:3]) / AU == pytest.approx(position, abs=5e-6)
    if velocity is not None:
        assert np.array(s[3:]) / 1e3 == pytest.approx(velocity, abs=5e-4)


def test_earth_moon_orbit_plane_is_the_ecliptic_at_j2000():
    """At 1e-5 the barycentre's q and p series are all dropped but for terms
    that vanish at J2000.0: the state lies in the ecliptic, and the output
    frame's z is exactly R32 Y."""
    s = np.array(vsop("earth_moon").state(0.5))
    for v, scale in [(s[:3], AU), (s[3:], AU_PER_DAY)]:
        ecliptic = np.linalg.solve(ROTATION, v / scale)
        assert abs(ecliptic[2]) < 1e-15 * np.linalg.norm(ecliptic)
    mars = np.linalg.solve(ROTATION, np.array(vsop("mars").state(0.5)[:3]) / AU)
    assert abs(mars[2]) > 1e-3 * np.linalg.norm(mars)


# The theory written out in NumPy from the raw block: all 17 products per
# phase, the same solver and formulas.
PHI0 = np.array([4.402608631669, 3.176134461576, 1.753470369433, 6.203500014141, 4.09136000305, 1.713740719173,
                 5.598641292287, 2.805136360408, 2.32698973462, 0.599546107035, 0.874018510107, 5.481225395663,
                 5.311897933164, 0.0, 5.19846640063, 1.62790513602, 2.35555563875])
PHI1 = np.array([26087.90314068555, 10213.28554743445, 6283.075850353215, 3340.612434145457, 1731.170452721855,
                 1704.450855027201, 1428.948917844273, 1364.75651362999, 1361.923207632842, 529.690961562325,
                 213.299086108488, 74.781659030778, 38.132972226125, 0.3595362285049309, 77713.7714481804,
                 84334.6615717837, 83286.9142477147])
GM = [4.912547451450812e-11, 7.243452486162703e-10, 8.997011603631609e-10, 9.549535105779258e-11,
      2.825345842083778e-07, 8.459715185680659e-08, 1.2920249167819694e-08, 1.5243589007842763e-08,
      2.1886997654259697e-12]
GM_SUN = 0.0002959122083684144
RECORD = np.dtype([("m1", "i1", 9), ("m15", "i1", 3), ("m10", "<i2", 4), ("m14", "<i4"), ("S", "<f8"),
                   ("C", "<f8")])


def raw_series(body, threshold):
    data = BLOCK.read_bytes()
    series = [[] for _ in range(6)]
    pos = 24
    while pos < len(data):
        b, variable, power = np.frombuffer(data, "u1", 3, pos).tolist()
        n = int(np.frombuffer(data, "<u4", 1, pos + 4)[0])
        records = np.frombuffer(data, RECORD, n, pos + 8)
        pos += 8 + 40 * n
        if b != body:
            continue
        m = np.concatenate([records["m1"], records["m10"], records["m14"][:, None], records["m15"]], axis=1)
        keep = np.hypot(records["S"], records["C"]) >= threshold
        while len(series[variable - 1]) <= power:
            series[variable - 1].append(None)
        series[variable - 1][power] = (m[keep].astype(float), records["S"][keep], records["C"][keep])
    return series


def numpy_state(series, body, t):
    T = (t - 0.5) / 365250.0
    phi = PHI1 * T + PHI0
    a, lam, k, h, q, p = [np.polyval([np.sum(S * np.sin(m @ phi) + C * np.cos(m @ phi)) for m, S, C in powers[::-1]],
                                     T) for powers in series]
    beta = math.sqrt(1 - (k * k + h * h)) + 1
    L = lam % (2 * math.pi)
    F = L
    for _ in range(50):
        F -= (F - L + h * math.cos(F) - k * math.sin(F)) / (1 - h * math.sin(F) - k * math.cos(F))
    eta = math.sqrt(1 - (q * q + p * p))
    Q, P = q / eta, p / eta
    D = P * P + Q * Q + 1
    sF, cF = math.sin(F), math.cos(F)
    chi = (h * cF - k * sF) / beta
    n = math.sqrt((GM[body - 1] + GM_SUN) / a ** 3)
    rho = n / (1 - h * sF - k * cF)
    nu = (n - rho) / beta
    plane = np.array([[a * (cF - k - h * chi), a * (sF - h + k * chi)], [a * (-sF * rho - h * nu), a * (cF * rho + k * nu)]])
    G = P * P - Q * Q
    orient = np.array([[1 - G, 2 * P * Q], [2 * P * Q, 1 + G], [-2 * P, 2 * Q]]) / D
    return np.concatenate([ROTATION @ orient @ plane[0] * AU, ROTATION @ orient @ plane[1] * AU_PER_DAY])


@pytest.mark.parametrize("name, threshold", [("mercury", 1e-7), ("earth_moon", 1e-9), ("saturn", 1e-6),
                                             ("pluto", 1e-7)])
def test_agrees_with_a_numpy_evaluation_of_the_raw_block(name, threshold):
    body = NAMES.index(name) + 1
    series = raw_series(body, threshold)
    p = vsop(name, threshold)
    for t in [0.5, -200000.0, 7300.25, 365000.0]:
        ours, ref = np.array(p.state(t)), numpy_state(series, body, t)
        assert np.linalg.norm(ours[:3] - ref[:3]) < 1e-11 * np.linalg.norm(ref[:3])
        assert np.linalg.norm(ours[3:] - ref[3:]) < 1e-10 * np.linalg.norm(ref[3:])


# plan94's published largest errors over 1800-2050 (against DE200): ecliptic
# longitude and latitude in arcseconds, distance in km.
PLAN94_ERRORS = {"mercury": (4, 1, 300), "venus": (5, 1, 800), "earth_moon": (6, 1, 1000),
                 "mars": (17, 1, 7700), "jupiter": (71, 5, 76000), "saturn": (81, 13, 267000),
                 "uranus": (86, 7, 712000), "neptune": (11, 1, 253000)}


def ecliptic_coordinates(positions):
    """Longitude, latitude (radians) and distance of ecliptic positions."""
    r = np.linalg.norm(positions, axis=1)
    return np.arctan2(positions[:, 1], positions[:, 0]), np.arcsin(positions[:, 2] / r), r


def angle_difference(a, b):
    return np.abs(np.angle(np.exp(1j * (a - b))))


@pytest.mark.parametrize("index, name", list(enumerate(NAMES[:8])))
def test_agrees_with_erfa_plan94(index, name):
    erfa = pytest.importorskip("erfa")
    eps = 84381.406 * ARCSEC
    to_ecliptic = np.array([[1, 0, 0], [0, math.cos(eps), math.sin(eps)], [0, -math.sin(eps), math.cos(eps)]])
    p = vsop(name, 1e-7)

    def both(first, last):
        t = np.linspace(first, last, 1201)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")  # plan94 warns at the ends of 1000-3000
            theirs = erfa.plan94(2451544.5, t, index + 1)["p"] * AU
        return p.states(t)[:, :3], theirs

    # 1800-2050, where plan94's errors are published (against DE200, in
    # whole arcseconds): within twice them; the largest differences found
    # are 1.5 times them (Mars in longitude, Neptune in latitude).
    ours, theirs = both(-73048.0, 18263.0)
    lo, la, r = ecliptic_coordinates(ours @ to_ecliptic.T)
    lo2, la2, r2 = ecliptic_coordinates(theirs @ to_ecliptic.T)
    longitude, latitude, distance = PLAN94_ERRORS[name]
    assert angle_difference(lo, lo2).max() < 2 * longitude * ARCSEC
    assert np.abs(la - la2).max() < 2 * latitude * ARCSEC
    assert np.abs(r - r2).max() < 2 * distance * 1e3
    # 1000-3000, where plan94 claims 1.5 times those errors (2.1 arcminutes
    # for Saturn): under 2.5 arcminutes in direction; in distance 1e-4
    # relative, except for the giants, where plan94's own distance errors
    # reach 2.5e-4 (Uranus).
    ours, theirs = both(-365242.0, 365242.0)
    on, tn = np.linalg.norm(ours, axis=1), np.linalg.norm(theirs, axis=1)
    angle = np.arctan2(np.linalg.norm(np.cross(ours, theirs), axis=1), np.sum(ours * theirs, axis=1))
    assert angle.max() < 150 * ARCSEC
    assert np.abs(on / tn - 1.0).max() < (4e-4 if name in ("jupiter", "saturn", "uranus") else 1e-4)


# The JPL low-precision planets' own largest errors over 1800-2050 against
# this theory are up to 12 arcminutes (Saturn) and 3e6 km (Saturn, Uranus).
@pytest.mark.parametrize("name, jpl_name", list(zip(NAMES[:8], ["mercury", "venus", "earth", "mars", "jupiter",
                                                                 "saturn", "uranus", "neptune"])))
def test_agrees_with_jpl_low_precision_in_the_ecliptic(name, jpl_name):
    t = np.linspace(-73047.5, 18262.5, 1201)
    ours = np.linalg.solve(ROTATION, vsop(name, 1e-7).states(t)[:, :3].T).T
    theirs = ox.Planet.jpl_low_precision(jpl_name).states(t)[:, :3]
    lo, la, r = ecliptic_coordinates(ours)
    lo2, la2, r2 = ecliptic_coordinates(theirs)
    assert angle_difference(lo, lo2).max() < 15 * 60 * ARCSEC
    assert np.abs(la - la2).max() < 60 * ARCSEC
    assert np.abs(r - r2).max() < 4e9


@pytest.mark.parametrize("name", ["earth_moon", "jupiter", "pluto"])
def test_error_shrinks_as_the_threshold_falls(name):
    t = np.linspace(-36525.0, 36525.0, 41)
    full = vsop(name, 1e-9).states(t)[:, :3]
    errors = [np.abs(vsop(name, th).states(t)[:, :3] - full).max() for th in [1e-4, 1e-5, 1e-6, 1e-7, 1e-8]]
    assert all(b < a for a, b in zip(errors, errors[1:])), errors
    assert errors[-1] < 1e-6 * np.abs(full).max()


def test_a_threshold_above_every_amplitude():
    p = vsop("mars", 1e300)
    overflow = "floating-point overflow in VSOP2013 evaluation"
    raises(OverflowError, overflow, lambda: p.state(0.5))
    raises(OverflowError, overflow, lambda: p.states(np.array([0.5, 1.0]), workers=2))
    raises(OverflowError, overflow, lambda: p.elements(0.5))  # the state's error first
    raises(ox.UnsupportedCapabilityError, f"{p.name} does not support central_mu", lambda: p.period(0.5))


@pytest.mark.parametrize("epoch", [1e12, -1e12, 1e300, 1.7e308, -1.7e308])
def test_far_epochs_fail_cleanly(epoch):
    with pytest.raises((ValueError, ox.ConvergenceError, OverflowError)):
        vsop("jupiter").state(epoch)


def test_providers_answers():
    p = vsop("saturn")
    finite = "epoch_mjd2000 must be finite"
    central = f"{p.name} does not support central_mu"
    assert (p.central_mu, p.body_mu, p.radius, p.safe_radius) == (None, None, None, None)
    assert p.has_acceleration() is False
    for epoch in [NAN, INF, -INF]:
        raises(ValueError, finite, lambda: p.state(epoch))
        raises(ValueError, finite, lambda: p.period(epoch))
        raises(ValueError, finite, lambda: p.elements(epoch, "modified_equinoctial"))
        raises(ox.UnsupportedCapabilityError, f"{p.name} does not support acceleration", lambda: p.acceleration(epoch))
    raises(ox.UnsupportedCapabilityError, central, lambda: p.period(0.0))
    for representation in ["classical_true", "classical_mean", "modified_equinoctial_retrograde"]:
        raises(ox.UnsupportedCapabilityError, central, lambda: p.elements(0.0, representation))
    raises(ValueError, finite, lambda: p.period_batch(np.array([NAN, 0.0]), workers=2))
    raises(ox.UnsupportedCapabilityError, central, lambda: p.period_batch(np.array([0.0, NAN])))
    raises(ox.UnsupportedCapabilityError, central, lambda: p.elements_batch(np.array([0.0, NAN]), workers=3))
    assert p.period_batch(np.array([])) == [] and p.elements_batch(np.array([])).shape == (0, 6)


@pytest.mark.parametrize("workers", [0, 1, 3])
def test_batches_equal_scalar_calls_bit_for_bit(workers):
    epochs = np.linspace(-400000.0, 400000.0, 257)
    for p in [vsop("earth_moon", 1e-9), vsop("pluto", 1e-6)]:
        states = p.states(epochs, workers=workers)
        assert states.shape == (257, 6) and states.dtype == np.float64
        assert states.tolist() == [p.state(t) for t in epochs]
        assert np.array_equal(p.states(epochs[::-3], workers=workers), states[::-3])
    epochs[[5, 9]] = [NAN, 1.7e308]
    raises(ValueError, "epoch_mjd2000 must be finite", lambda: p.states(epochs, workers=workers))


def test_planets_with_one_block_are_independent():
    a, b = vsop("uranus", 1e-6), vsop("uranus", 1e-6)
    t = np.linspace(0.0, 1000.0, 11)
    expected = a.states(t)
    del a
    assert np.array_equal(b.states(t, workers=2), expected)
