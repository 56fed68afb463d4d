"""End to end: `tavik batch` run as a script would run it -- no terminal, the
document on standard input or in a file, the shipped catalogues.  The reports
come out as the results file has them (checked with iconv's CP866 table), a
Y-parameter sweep as a Touchstone file that an independent reader
(scikit-rf) takes, and bad documents and bad usage give their exit codes.

Run: /usr/bin/python3 tests/e2e/test_batch.py <tavik binary> <source dir>
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as h  # noqa: E402

BINARY = None
SOURCE_DIR = None

try:
    import skrf.io.touchstone as touchstone
except Exception:  # pragma: no cover - the package is in scripts/setup
    touchstone = None


cp866 = h.cp866


class BatchTests(unittest.TestCase):
    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="tavik-batch-")
        for name in ("tavik_b.dat", "tavik_p.dat"):
            shutil.copy(os.path.join(SOURCE_DIR, "data", name), self.workdir)

    def tearDown(self):
        shutil.rmtree(self.workdir, ignore_errors=True)

    def batch(self, *args, document=None):
        """The binary with no terminal at all: pipes only, TERM unset."""
        env = {k: v for k, v in os.environ.items() if k not in ("TERM", "DISPLAY", "WAYLAND_DISPLAY")}
        return subprocess.run([BINARY, "batch", *args], cwd=self.workdir, env=env,
                              input=None if document is None else json.dumps(document).encode(),
                              stdin=subprocess.DEVNULL if document is None else None,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)

    def test_report_in_utf8_and_in_cp866_of_the_results_file(self):
        import test_yparams
        document = {"calculation": "y-parameters", "kind": "bipolar", "F": 10, "transistor": "КТ368А"}
        utf8 = self.batch("-", document=document)
        self.assertEqual(utf8.returncode, 0, utf8.stderr)
        self.assertEqual(utf8.stderr, b"")
        self.assertEqual(utf8.stdout.decode("utf-8"), "".join(line + "\n" for line in test_yparams.KT368))
        raw = self.batch("--cp866", "-", document=document)
        self.assertEqual(raw.stdout, cp866("".join(line + "\r\n" for line in test_yparams.KT368)))

    def test_sweep_is_a_touchstone_file_an_rf_tool_reads(self):
        if touchstone is None:
            self.skipTest("scikit-rf is not installed")
        sweep = {"calculation": "y-parameters", "kind": "bipolar", "transistor": "КТ315Б",
                 "F": {"from": 1, "to": 30, "step": 0.5}}
        run = self.batch("-", document=sweep)
        self.assertEqual(run.returncode, 0, run.stderr)
        path = os.path.join(self.workdir, "kt315.s2p")
        with open(path, "wb") as f:
            f.write(run.stdout)
        with open(path) as fid:
            t = touchstone.Touchstone(fid)
        self.assertEqual((t.frequency_unit, t.parameter, t.format, t.resistance, t.rank),
                         ("mhz", "y", "ri", "1", 2))
        frequencies, y = t.get_sparameter_arrays()
        self.assertEqual(len(frequencies), 59)
        for i, f in enumerate(frequencies):
            self.assertAlmostEqual(f, (1 + 0.5 * i) * 1e6, delta=1e-3)
        # Each point holds the values of the calculation at that one frequency.
        for i in (0, 17, 58):
            single = dict(sweep, F=1 + 0.5 * i)
            results = json.loads(self.batch("--json", "-", document=single).stdout)["results"]
            value = {k: results[k]["value"] for k in ("g11", "b11", "g21", "b21", "g12", "b12", "g22", "b22")}
            self.assertEqual(y[i][0][0], complex(value["g11"], value["b11"]))
            self.assertEqual(y[i][1][0], complex(value["g21"], value["b21"]))
            self.assertEqual(y[i][0][1], complex(value["g12"], value["b12"]))
            self.assertEqual(y[i][1][1], complex(value["g22"], value["b22"]))

    def test_filter_document_file_with_csv_and_plot(self):
        with open(os.path.join(self.workdir, "filter.json"), "w") as f:
            json.dump({"calculation": "filter"}, f)
        run = self.batch("--csv", "--plot", "response.png", "filter.json")
        self.assertEqual(run.returncode, 0, run.stderr)
        rows = run.stdout.decode().splitlines()
        self.assertEqual(rows[0], "f_kHz,Se_dB")
        self.assertEqual(len(rows), 23)
        with open(os.path.join(self.workdir, "response.png"), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

    def test_a_file_size_limit_is_a_failure_told_not_a_killed_process(self):
        import resource

        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, resource.RLIM_INFINITY))
        run = subprocess.run([BINARY, "batch", "--plot", "response.pcx", "-"], cwd=self.workdir,
                             input=json.dumps({"calculation": "filter"}).encode(), preexec_fn=small_files,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertIn("--plot response.pcx", run.stderr.decode())
        self.assertEqual(run.stdout, b"")
        self.assertFalse(os.path.exists(os.path.join(self.workdir, "response.pcx")))

    def sanitized(self):
        with open(BINARY, "rb") as f:
            return b"__asan_init" in f.read()

    def test_running_out_of_memory_is_told_not_an_abort(self):
        if self.sanitized():
            self.skipTest("the address sanitizer cannot run under a small address-space limit")
        import resource

        def small_memory():
            resource.setrlimit(resource.RLIMIT_AS, (120 << 20, resource.RLIM_INFINITY))
        document = json.dumps([{"calculation": "filter"}] * 30000).encode()
        run = subprocess.run([BINARY, "batch", "-"], cwd=self.workdir, input=document, preexec_fn=small_memory,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertEqual(run.stderr.decode(), "tavik batch: out of memory\n")
        self.assertEqual(run.stdout, b"")

    def test_limits_on_memory_and_threads_are_told_not_an_abort(self):
        # Whatever runs out first -- memory while the document is read or run,
        # or a thread that cannot be started -- the run says so on one line,
        # exits 1 and leaves nothing behind.
        import resource
        told = ("tavik batch: out of memory\n",
                "tavik batch: cannot start a thread for the calculations: Resource temporarily unavailable\n")
        path = os.path.join(self.workdir, "many.json")
        with open(path, "w") as f:
            json.dump([{"calculation": "filter"}] * 30000, f)
        wide = os.path.join(self.workdir, "wide.json")
        with open(wide, "w") as f:
            json.dump([{"calculation": "filter", "n": [1.5] * 2000000}], f)

        def limited(megabytes):
            return lambda: resource.setrlimit(resource.RLIMIT_AS, (megabytes << 20, resource.RLIM_INFINITY))
        if not self.sanitized():  # the address sanitizer cannot run under a small address-space limit
            for document in (path, wide):
                for megabytes in range(100, 601, 50):
                    with self.subTest(document=os.path.basename(document), megabytes=megabytes):
                        run = subprocess.run([BINARY, "batch", "--plot", "p.png", document], cwd=self.workdir,
                                             preexec_fn=limited(megabytes), stdin=subprocess.DEVNULL,
                                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
                        self.assertNotIn(run.returncode, (0, -6, -11, 134), run.stderr)
                        if run.returncode == 1 and document == path:
                            self.assertIn(run.stderr.decode(), told)
                        self.assertEqual(run.stdout, b"")
                        self.assertEqual(sorted(os.listdir(self.workdir)),
                                         ["many.json", "tavik_b.dat", "tavik_p.dat", "wide.json"])

        # Three processes for the user: the worker threads cannot all start.
        # (Root is not held to the limit: the run is made as nobody.)
        hundred = os.path.join(self.workdir, "hundred.json")
        with open(hundred, "w") as f:
            json.dump([{"calculation": "filter"}] * 100, f)
        os.chmod(self.workdir, 0o777)

        def few_processes():
            if os.getuid() == 0:
                os.setgroups([])
                os.setgid(65534)
                os.setuid(65534)
            resource.setrlimit(resource.RLIMIT_NPROC, (3, 3))
        run = subprocess.run([BINARY, "batch", hundred], cwd=self.workdir, preexec_fn=few_processes,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertEqual(run.stderr.decode(), told[1])
        self.assertEqual(run.stdout, b"")

    def test_a_failed_run_leaves_no_picture_and_no_half_output(self):
        document = json.dumps({"calculation": "filter"}).encode()
        # Standard output on a full disk: the picture is not put in place.
        with open("/dev/full", "wb") as full:
            run = subprocess.run([BINARY, "batch", "--plot", "response.png", "-"], cwd=self.workdir,
                                 input=document, stdout=full, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertIn("cannot write the output", run.stderr.decode())
        self.assertEqual(sorted(os.listdir(self.workdir)), ["tavik_b.dat", "tavik_p.dat"])

        # Standard output into a file that fills (a file-size limit): the file
        # is left as it was before the run.
        import resource

        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (8000, resource.RLIM_INFINITY))
        out_path = os.path.join(self.workdir, "out.txt")
        with open(out_path, "wb") as f:
            f.write(b"earlier lines\n")
        two = json.dumps([{"calculation": "filter"}, {"calculation": "filter"}]).encode()
        with open(out_path, "ab") as out:
            run = subprocess.run([BINARY, "batch", "-"], cwd=self.workdir, input=two, stdout=out,
                                 stderr=subprocess.PIPE, preexec_fn=small_files, timeout=60)
        self.assertEqual(run.returncode, 1, run.stderr)
        with open(out_path, "rb") as f:
            self.assertEqual(f.read(), b"earlier lines\n")

    def test_an_error_told_into_the_output_file_stays_there(self):
        # >out 2>&1: standard error writes into the same file as the output;
        # the failed run's message is what the file keeps.
        bad = os.path.join(self.workdir, "bad.json")
        with open(bad, "w") as f:
            f.write('{"calculation": "no such"}')
        out_path = os.path.join(self.workdir, "out.txt")
        for mode in ("r+b", "ab"):  # > at the end of the file, and >>
            with self.subTest(mode=mode):
                with open(out_path, "wb") as f:
                    f.write(b"earlier\n")
                with open(out_path, mode) as out:
                    if mode == "r+b":
                        out.seek(0, os.SEEK_END)
                    run = subprocess.run([BINARY, "batch", bad], cwd=self.workdir, stdout=out, stderr=out,
                                         stdin=subprocess.DEVNULL, timeout=60)
                self.assertEqual(run.returncode, 1)
                with open(out_path, "rb") as f:
                    text = f.read().decode()
                self.assertTrue(text.startswith("earlier\ntavik batch: "), text)
                self.assertIn("no such", text)

    def test_a_closed_pipe_ends_the_output_and_leaves_no_temporary_file(self):
        # The reader has gone before the output comes (as head -c 10 does
        # after its bytes): told, exit 1, no picture, no netlist, nothing left.
        document = json.dumps({"calculation": "filter"}).encode()
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            run = subprocess.run([BINARY, "batch", "--plot", "p.png", "--spice", "f.cir", "-"], cwd=self.workdir,
                                 input=document, stdout=write_end, stderr=subprocess.PIPE, timeout=60)
        finally:
            os.close(write_end)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertEqual(run.stderr.decode(),
                         "tavik batch: cannot write the output: standard output was closed before its end\n")
        self.assertEqual(sorted(os.listdir(self.workdir)), ["tavik_b.dat", "tavik_p.dat"])

    def measured(self, args, document):
        """Runs the binary on a document file under GNU time (its peak memory
        counts from its own start, not from the fork of this test): (exit code,
        output bytes, seconds, peak memory in bytes)."""
        path = os.path.join(self.workdir, "scale.json")
        with open(path, "w") as f:
            json.dump(document, f, ensure_ascii=False)
        out_path = os.path.join(self.workdir, "scale.out")
        with open(out_path, "wb") as out:
            run = subprocess.run(["/usr/bin/time", "-f", "%M %e", BINARY, "batch", *args, path], cwd=self.workdir,
                                 stdout=out, stderr=subprocess.PIPE, timeout=300)
        peak_kb, seconds = run.stderr.decode().strip().splitlines()[-1].split()
        size = os.path.getsize(out_path)
        os.remove(out_path)
        return run.returncode, size, float(seconds), int(peak_kb) * 1024

    def test_a_sweep_at_its_limit_and_many_calculations_stay_within_the_output_size(self):
        # Peak memory no more than the output plus 50 MB, whatever the format;
        # the limit sweep in about a second -- bounded here only against work
        # that grows faster than the points (its speed is scripts/bench's), with
        # room for a machine loaded by other builds.
        if self.sanitized():
            self.skipTest("the address sanitizer's own memory and speed are not the program's")
        if not os.path.exists("/usr/bin/time"):
            self.skipTest("no /usr/bin/time (package time, in scripts/setup)")
        sweep = {"calculation": "y-parameters", "kind": "bipolar", "transistor": {},
                 "F": {"from": 0.01, "to": 1000, "step": 0.01}}
        for args in ([], ["--cp866"], ["--json"]):
            with self.subTest(document="sweep", args=args):
                code, size, seconds, peak = self.measured(args, sweep)
                self.assertEqual(code, 0)
                self.assertGreater(size, 10 << 20)
                self.assertLessEqual(peak, size + (50 << 20), "peak %d MB for %d MB of output" % (peak >> 20, size >> 20))
                self.assertLess(seconds, 30.0)
        many = [{"calculation": "y-parameters", "kind": "bipolar", "F": 10 + i % 100, "transistor": "КТ368А"}
                for i in range(100000)]
        code, size, seconds, peak = self.measured(["--cp866"], many)
        self.assertEqual(code, 0)
        self.assertLessEqual(peak, size + (50 << 20), "peak %d MB for %d MB of output" % (peak >> 20, size >> 20))

    def test_exit_codes(self):
        bad_value = self.batch("-", document={"calculation": "filter", "Se": 200})
        self.assertEqual(bad_value.returncode, 1)
        self.assertEqual(bad_value.stdout, b"")
        self.assertIn("calculation 1 (filter): Se = 200 dB is out of range; allowed: 20 to 100 dB",
                      bad_value.stderr.decode())
        malformed = subprocess.run([BINARY, "batch", "-"], cwd=self.workdir, input=b"{\"calculation\":",
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(malformed.returncode, 1)
        self.assertIn("malformed JSON", malformed.stderr.decode())
        self.assertEqual(self.batch().returncode, 2)
        self.assertEqual(self.batch("--json", "--cp866", "x.json").returncode, 2)
        self.assertEqual(self.batch("--help").returncode, 0)


if __name__ == "__main__":
    h.main(globals(), needs_tmux=False)
