import pytest

from sandbox_server import SandboxServer


@pytest.fixture(scope="module")
def sandbox():
    """One sandbox for the whole module: the tests use names of their own."""
    server = SandboxServer()
    yield server
    server.close()
