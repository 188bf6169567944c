import os
from pathlib import Path

import pytest

SOURCE_DIR = Path(os.environ.get("MINICC_SOURCE_DIR", Path(__file__).resolve().parents[2]))


def _program(variable: str, name: str) -> str:
    path = os.environ.get(variable)
    if not path:
        pytest.fail(f"{variable} names no {name} (ctest sets it)")
    return path


@pytest.fixture(scope="session")
def minicc_parse() -> str:
    return _program("MINICC_PARSE", "minicc-parse")


@pytest.fixture(scope="session")
def minicc_format() -> str:
    return _program("MINICC_FORMAT", "minicc-format")
