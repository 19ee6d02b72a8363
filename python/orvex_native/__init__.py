"""orvex_native: numerical astrodynamics with a C++ core.

Everything lives in the compiled module ``_orvex_native``; this package
re-exports it.
"""

import _orvex_native
from _orvex_native import *  # noqa: F401,F403

__all__ = list(_orvex_native.__all__)
