"""Reading in several Python threads at once: each thread gets its own
model, or its own error, with its own line and transcript."""

import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import quenmark
from conftest import cpp_model, generate, write_model

BAD = {
    "short.model": ("$$$$$$\nNODE\n1\n2 2\n1\n1 1 2 pos\n1 0\n2 0 0   \n",
                    "Error!-->Node row holds 1 of 2 values (line 7)"),
    "type.model": ("$$$$$$\nNODE\n1\n3 2\n1\n1 1 2 pos\n1 0 0\n2 1 0\n3 0 1\n"
                   "$$$$$$\nELEM_ARY_UNS\n1\nTRIANGLE\n1\n1 1 3 CORNER\n1 3\n1 1 2 3\n",
                   "Error!-->Not Implimented (Elem Type:TRIANGLE)"),
    "view.model": ("$$$$$$\nNODE\n1\n3 2\n1\n1 1 2 pos\n1 0 0\n2 1 0\n3 0 1\n"
                   "$$$$$$\nELEM_ARY_UNS\n1\nTRI\n1\n1 1 3 CORNER\n1 3\n1 1 2 3\n"
                   "$$$$$$\nVIEW\n1\nl\nVECTOR\n4\n1\n1\n",
                   "Error!-->The view block names element array 4, which the model does not "
                   "hold (line 23)"),
}


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    folder = tmp_path_factory.mktemp("threads")
    good = {generate(folder, "HEX", 20, 20, 10): None, generate(folder, "TET", 8, 8, 8): None,
            generate(folder, "TRI", 60, 40): None}
    for path in good:
        good[path] = cpp_model(path)
    bad = {write_model(folder, name, text): line for name, (text, line) in BAD.items()}
    return good, bad


def check_good(path, expected):
    model = quenmark.read(path)
    for (_, name, values), got in zip(expected["variables"], model.variables.values()):
        assert np.array_equal(values, got), name
    assert np.array_equal(expected["arrays"][0][2], model.arrays[0].connectivity)
    return "good"


def check_bad(path, line):
    with pytest.raises(quenmark.ModelError) as raised:
        quenmark.read(path, transcript=True)
    assert raised.value.line == line
    assert raised.value.path == str(path)
    # the node array's line, then its own error line, and nothing of the others
    transcript = raised.value.transcript.decode("cp932")
    assert transcript.startswith("\tCNodeAryクラスの生成")
    assert [l for l in transcript.splitlines() if l.startswith("Error!-->")] == [line]
    return "bad"


def test_reads_at_once_each_get_their_own_model_or_error(files):
    good, bad = files
    jobs = [(check_good, path, expected) for path, expected in good.items()]
    jobs += [(check_bad, path, line) for path, line in bad.items()]
    with ThreadPoolExecutor(max_workers=8) as pool:
        futures = [pool.submit(*job) for job in jobs * 8]
        results = [future.result() for future in futures]
    assert results.count("good") == 8 * len(good) and results.count("bad") == 8 * len(bad)


def test_other_threads_run_while_a_file_is_read(files):
    good, _ = files
    biggest = next(iter(good))
    reading = threading.Event()
    done = threading.Event()
    steps_while_reading = []

    def count():
        while not done.is_set():
            if reading.is_set():
                steps_while_reading.append(1)
            time.sleep(0)  # hands the GIL back

    # Without a switch interval to speak of, a thread waiting for the GIL
    # gets it only when the one holding it lets go: the counter runs while
    # the file is read only if the read lets go of the GIL.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    counter = threading.Thread(target=count)
    counter.start()
    try:
        for _ in range(3):
            reading.set()
            quenmark.read(biggest)
            reading.clear()
            time.sleep(0.01)
    finally:
        done.set()
        counter.join()
        sys.setswitchinterval(interval)
    assert steps_while_reading
