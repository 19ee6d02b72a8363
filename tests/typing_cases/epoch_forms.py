"""A user's script with epochs in the forms a Python user holds them:
mypy --strict passes on it (tests/test_typing.py), and it runs."""

import datetime
from typing import Any, assert_type

import numpy as np
from numpy.typing import NDArray

import orvex_native as ox


class JulianDate:
    """Stands for astropy's Time (pass its .tdb or .tt): a two-part Julian date."""

    def __init__(self, jd1: Any, jd2: Any) -> None:
        self.jd1 = jd1
        self.jd2 = jd2


launch = ox.Epoch.from_iso("2026-11-01 00:00:00Z")
when = datetime.datetime(2026, 11, 1, 2, tzinfo=datetime.timezone(datetime.timedelta(hours=2)))
assert_type(ox.Epoch.from_datetime(when), ox.Epoch)
assert_type(ox.Epoch.from_datetime64(np.datetime64("2026-11-01")), ox.Epoch)
assert_type(launch.to_datetime(), datetime.datetime)
assert_type(launch.to_datetime64(), np.datetime64)
flight: datetime.timedelta = (launch + datetime.timedelta(days=250)) - launch
assert_type(launch - launch, datetime.timedelta)
assert_type(launch - 1.5, ox.Epoch)
assert_type(launch + np.timedelta64(3, "h"), ox.Epoch)

earth = ox.Planet.jpl_low_precision("earth")
at_launch: list[float] = earth.state(launch)
assert earth.state(when) == earth.state(datetime.date(2026, 11, 1)) == earth.state(np.datetime64("2026-11-01"))
assert earth.state(JulianDate(2451544.5, launch.mjd2000)) == at_launch == earth.state(launch.mjd2000)
period: float = earth.period(launch)

dates = np.arange("2026-11-01", "2027-03-01", dtype="datetime64[D]")
states: NDArray[np.float64] = earth.states(dates, workers=2)
assert states.shape == (120, 6)
assert np.array_equal(earth.states([launch, when, datetime.date(2026, 11, 1)])[1], at_launch)
assert np.array_equal(earth.elements_batch(JulianDate(np.full(2, 2451544.5), np.array([0.0, 1.0]))),
                      earth.elements_batch(np.array([0.0, 1.0])))
probe = ox.Planet.keplerian_from_state(when, at_launch, ox.MU_SUN, "probe")
print(f"{launch} + {flight.days} days; {states.shape[0]} states; {probe.name} from {when:%Y-%m-%d}")
