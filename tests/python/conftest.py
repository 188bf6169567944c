import os
from pathlib import Path

import pytest

SOURCE_DIR = Path(os.environ.get("MINICC_SOURCE_DIR", Path(__file__).resolve().parents[2]))


@pytest.fixture(scope="session")
def minicc_parse() -> str:
    path = os.environ.get("MINICC_PARSE")
    if not path:
        pytest.fail("MINICC_PARSE names no minicc-parse (ctest sets it)")
    return path


@pytest.fixture(scope="session")
def minicc_format() -> str:
    path = os.environ.get("MINICC_FORMAT")
    if not path:
        pytest.fail("MINICC_FORMAT names no minicc-format (ctest sets it)")
    return path
