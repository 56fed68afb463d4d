"""End to end: main-menu entry " Печать " with the real binary in tmux.

Two printers:
- a printer device named by TAVIK_PRINTER (a plain file stands in for it):
  the results file arrives byte for byte, CP866 with CR LF;
- the system's print service: a private CUPS scheduler started for this test
  (its own configuration, spool and socket in a temporary folder; the machine's
  own scheduler and settings are left alone) with a cups-pdf queue as the
  default destination.  cupsdisable and cupsenable drive the stopped and ready
  states; the document as the scheduler received it (kept in its spool) must
  hold the results file's lines in UTF-8, and the queue must produce a PDF of
  at least one page.

The print-service tests need root (the scheduler runs its backend as root)
and the Debian packages cups, cups-filters, printer-driver-cups-pdf and
poppler-utils (scripts/setup-print-test installs them); without them they are
skipped with a message saying why.

Run: /usr/bin/python3 tests/e2e/test_print.py <tavik binary> <source dir>
"""

import glob
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as h  # noqa: E402

BINARY = None
SOURCE_DIR = None

NOT_SELECTED = "Принтер не подключен ....Отказ - ПРОБЕЛ"
PRINT_TITLE = "Печать"
HEADER_NAME = "      ВАШЕ ИМЯ     : Неизвестный"


def cp866_to_utf8(data):
    """Decodes with iconv's CP866 table, not with the program's own codec."""
    return subprocess.run(["iconv", "-f", "CP866", "-t", "UTF-8"], input=data,
                          stdout=subprocess.PIPE, check=True).stdout.decode("utf-8")


def register_with_defaults(session):
    """From start-up to the main menu: the About box (Space), the help viewer
    (Esc), registration with the three defaults and its Space prompt."""
    session.wait_for_about()
    session.keys("Space")
    session.wait_for("ESC - Выход", absent=(h.ABOUT_LINES[0],))
    session.keys("Escape")
    session.wait_for("Регистрация", "ФАЙЛ ОТЧЕТА")
    session.keys("Enter", "Enter", "Enter")
    session.wait_for("Noname", "Нажмите <")
    session.keys("Space")
    session.wait_for_menu(highlighted=1)


def results_file(session):
    path = os.path.join(session.workdir, "Noname.res")
    with open(path, "rb") as f:
        return f.read()


def wait_for_path(pattern, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = sorted(glob.glob(pattern, recursive=True))
        if found:
            return found
        time.sleep(0.1)
    raise AssertionError("waited %.0f s for %s (%s)" % (timeout, what, pattern))


class DevicePrinterTests(unittest.TestCase):
    def test_results_file_goes_to_the_named_device_in_cp866(self):
        with tempfile.TemporaryDirectory(prefix="tavik-lp-") as folder:
            device = os.path.join(folder, "lp0")
            open(device, "wb").close()
            with h.TmuxSession(BINARY, env={"TAVIK_PRINTER": device}) as s:
                register_with_defaults(s)
                s.choose_menu_item(7)
                s.wait_for_menu(highlighted=1)
                with open(device, "rb") as f:
                    printed = f.read()
                self.assertEqual(printed, results_file(s))
                text = cp866_to_utf8(printed)
                self.assertTrue(text.startswith(HEADER_NAME + "\r\n"), text)
                self.assertEqual(text.count("\r\n"), 5, "the five header lines")

    def test_device_that_is_not_there_waits_until_space(self):
        with h.TmuxSession(BINARY, env={"TAVIK_PRINTER": "/nonexistent/lp0"}) as s:
            register_with_defaults(s)
            s.choose_menu_item(7)
            screen = s.wait_for(NOT_SELECTED, PRINT_TITLE)
            self.assertEqual(screen.text(6, 7, len(NOT_SELECTED)), NOT_SELECTED)
            s.keys("Space")
            s.wait_for_menu(highlighted=1)
            self.assertFalse(os.path.exists("/nonexistent/lp0"))


class PrivateScheduler:
    """A CUPS scheduler of our own: configuration, spool, logs and socket in a
    temporary folder, a cups-pdf queue as its default destination."""

    TOOLS = ("cupsd", "lpadmin", "lpinfo", "cupsenable", "cupsdisable", "lpstat", "cancel", "pdfinfo", "iconv")

    def __init__(self):
        self.base = None
        self.process = None
        self.queue = "tavik%s" % uuid.uuid4().hex[:8]
        self.pdf_conf = "/etc/cups/cups-pdf-%s.conf" % self.queue

    @classmethod
    def missing(cls):
        """Why this machine cannot run the scheduler; None when it can."""
        if os.geteuid() != 0:
            return "needs root: the print service runs its cups-pdf backend as root"
        absent = [t for t in cls.TOOLS if shutil.which(t) is None and
                  not os.path.exists(os.path.join("/usr/sbin", t))]
        if absent:
            return "missing %s (scripts/setup-print-test installs cups, cups-filters, " \
                   "printer-driver-cups-pdf and poppler-utils)" % ", ".join(absent)
        if not os.path.exists("/usr/lib/cups/backend/cups-pdf"):
            return "missing the cups-pdf backend (package printer-driver-cups-pdf)"
        return None

    def path(self, *parts):
        return os.path.join(self.base, *parts)

    @property
    def socket_path(self):
        return self.path("cups.sock")

    def env(self):
        """The environment that points the print-service clients at us and at
        nothing of the machine's own (no lpoptions, no client.conf)."""
        env = {k: v for k, v in os.environ.items() if k not in ("PRINTER", "LPDEST", "TAVIK_PRINTER")}
        env.update({"CUPS_SERVER": self.socket_path, "CUPS_SERVERROOT": self.path("etc"),
                    "HOME": self.path("home")})
        return env

    def run(self, *args, check=True):
        tool = shutil.which(args[0]) or os.path.join("/usr/sbin", args[0])
        result = subprocess.run([tool] + list(args[1:]), env=self.env(), stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, timeout=60)
        if check and result.returncode != 0:
            raise AssertionError("%s failed (%d): %s\n%s" % (" ".join(args), result.returncode,
                                                           result.stdout, self.log()))
        return result.stdout

    def start(self):
        self.base = tempfile.mkdtemp(prefix="tavik-cups-")
        # The filters run as user lp and must reach the spooled documents.
        os.chmod(self.base, 0o755)
        for d in ("etc/ppd", "etc/ssl", "spool/tmp", "cache", "state/certs", "log", "pdf", "home"):
            os.makedirs(self.path(d), exist_ok=True)
        os.chmod(self.path("pdf"), 0o777)
        with open(self.path("etc", "cups-files.conf"), "w") as f:
            f.write("\n".join([
                "ServerRoot " + self.path("etc"),
                "RequestRoot " + self.path("spool"),
                "TempDir " + self.path("spool", "tmp"),
                "CacheDir " + self.path("cache"),
                "StateDir " + self.path("state"),
                "ErrorLog " + self.path("log", "error_log"),
                "AccessLog " + self.path("log", "access_log"),
                "PageLog " + self.path("log", "page_log"),
                "ServerBin /usr/lib/cups",
                "DataDir /usr/share/cups",
                "User lp",
                "Group lp",
                "SystemGroup root",
                "FileDevice No",
                ""]))
        with open(self.path("etc", "cupsd.conf"), "w") as f:
            f.write("\n".join([
                "Listen " + self.socket_path,
                "LogLevel debug",
                "Browsing No",
                "DefaultAuthType None",
                "PreserveJobFiles Yes",
                "PreserveJobHistory Yes",
                "WebInterface No",
                "<Location />",
                "  Order allow,deny",
                "  Allow all",
                "</Location>",
                "<Policy default>",
                "  <Limit All>",
                "    Order deny,allow",
                "  </Limit>",
                "</Policy>",
                ""]))
        # cups-pdf reads the settings of queue NAME from /etc/cups/cups-pdf-NAME.conf
        # when its device is cups-pdf:/NAME, so the machine's own file stays as it is.
        with open(self.pdf_conf, "w") as f:
            f.write("\n".join([
                "Out " + self.path("pdf"),
                "AnonDirName " + self.path("pdf"),
                "Spool " + self.path("spool", "cups-pdf"),
                "Log " + self.path("log"),
                "Grp root",
                "UserUMask 0000",
                "LogType 7",
                ""]))
        self.start_daemon()

        models = self.run("lpinfo", "-m")
        model = next((line.split()[0] for line in models.splitlines() if "CUPS-PDF_opt.ppd" in line), None)
        if model is None:
            model = next((line.split()[0] for line in models.splitlines() if "CUPS-PDF" in line), None)
        if model is None:
            raise AssertionError("no cups-pdf model among:\n" + models)
        self.model = model
        self.add_queue()

    def add_queue(self):
        self.run("lpadmin", "-p", self.queue, "-E", "-v", "cups-pdf:/" + self.queue, "-m", self.model)
        self.run("lpadmin", "-d", self.queue)

    def restart(self):
        """After a kill: the scheduler again, with its queue (a killed cupsd
        may not have saved it)."""
        self.start_daemon()
        if self.queue not in self.run("lpstat", "-p", check=False):
            self.add_queue()

    def start_daemon(self):
        """Starts cupsd on the configuration made by start() (again after a kill)."""
        cupsd = shutil.which("cupsd") or "/usr/sbin/cupsd"
        if os.path.exists(self.socket_path):
            os.remove(self.socket_path)
        with open(self.path("log", "cupsd.out"), "a") as out:
            self.process = subprocess.Popen(
                [cupsd, "-f", "-c", self.path("etc", "cupsd.conf"), "-s", self.path("etc", "cups-files.conf")],
                env=self.env(), stdout=subprocess.DEVNULL, stderr=out, start_new_session=True)
        self._wait_for_socket()

    def _wait_for_socket(self, timeout=15.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise AssertionError("cupsd ended at once (%d):\n%s" % (self.process.returncode, self.log()))
            if os.path.exists(self.socket_path):
                try:
                    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
                        probe.connect(self.socket_path)
                    return
                except OSError:
                    pass
            time.sleep(0.1)
        raise AssertionError("cupsd did not open its socket:\n" + self.log())

    def stop(self):
        if self.process is not None:
            if self.process.poll() is None:
                os.killpg(self.process.pid, signal.SIGTERM)
                try:
                    self.process.wait(timeout=15)
                except subprocess.TimeoutExpired:
                    os.killpg(self.process.pid, signal.SIGKILL)
                    self.process.wait()
            self.process = None
        if os.path.exists(self.pdf_conf):
            os.remove(self.pdf_conf)
        if self.base:
            shutil.rmtree(self.base, ignore_errors=True)
            self.base = None

    def log(self):
        out = []
        for name in ("cupsd.out", "error_log"):
            try:
                with open(self.path("log", name), errors="replace") as f:
                    out.append("--- %s (last lines)\n%s" % (name, "".join(f.readlines()[-60:])))
            except OSError:
                pass
        return "\n".join(out)

    def spooled_documents(self):
        return sorted(glob.glob(self.path("spool", "d*-001")))

    def wait_for_completed_job(self, timeout=60.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.run("lpstat", "-o", self.queue, check=False).strip():
                completed = self.run("lpstat", "-W", "completed", "-o", self.queue, check=False)
                if completed.strip():
                    return completed
            time.sleep(0.2)
        raise AssertionError("the job did not complete: %s\n%s" % (
            self.run("lpstat", "-W", "all", "-l", "-o", check=False), self.log()))


class PrintServiceTests(unittest.TestCase):
    scheduler = None

    @classmethod
    def setUpClass(cls):
        why = PrivateScheduler.missing()
        if why:
            print("print-service tests skipped: " + why, file=sys.stderr)
            raise unittest.SkipTest(why)
        cls.scheduler = PrivateScheduler()
        try:
            cls.scheduler.start()
        except BaseException:
            cls.scheduler.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.scheduler:
            cls.scheduler.stop()

    def session(self):
        env = self.scheduler.env()
        return h.TmuxSession(BINARY, env={k: env[k] for k in ("CUPS_SERVER", "CUPS_SERVERROOT", "HOME")})

    def test_stopped_queue_waits_then_prints_when_resumed(self):
        sched = self.scheduler
        sched.run("cupsdisable", sched.queue)
        earlier = set(sched.spooled_documents())  # of the other tests
        with self.session() as s:
            register_with_defaults(s)

            # Stopped: the dialog waits, and Space gives up with nothing sent.
            s.choose_menu_item(7)
            screen = s.wait_for(NOT_SELECTED, PRINT_TITLE, colours=True)
            self.assertEqual(screen.text(6, 7, len(NOT_SELECTED)), NOT_SELECTED)
            self.assertTrue(screen.has_colours(6, 7, len(NOT_SELECTED), h.WHITE, h.RED))
            s.keys("Space")
            s.wait_for_menu(highlighted=1)
            self.assertEqual(set(sched.spooled_documents()) - earlier, set())

            # Stopped again, then resumed while the dialog waits: printing
            # starts without a key.
            s.choose_menu_item(7)
            s.wait_for(NOT_SELECTED, PRINT_TITLE)
            time.sleep(0.5)
            sched.run("cupsenable", sched.queue)
            s.wait_for_menu(highlighted=1, timeout=20)
            sched.wait_for_completed_job()

            documents = sorted(set(sched.spooled_documents()) - earlier)
            self.assertEqual(len(documents), 1, documents)
            with open(documents[0], "rb") as f:
                spooled = f.read().decode("utf-8")
            expected = cp866_to_utf8(results_file(s)).replace("\r\n", "\n")
            self.assertEqual(spooled, expected)
            self.assertTrue(spooled.startswith(HEADER_NAME + "\n"), spooled)

            pdfs = wait_for_path(sched.path("pdf", "**", "*.pdf"), 60, "the PDF of the queue")
            info = subprocess.run(["pdfinfo", pdfs[0]], stdout=subprocess.PIPE, text=True, check=True).stdout
            pages = [int(line.split()[1]) for line in info.splitlines() if line.startswith("Pages:")]
            self.assertTrue(pages and pages[0] >= 1, info)

            s.choose_menu_item(9)
            self.assertEqual(s.exit_code(), 0)

    def big_results_file(self, s):
        """Many lines after the header, appended to the registered file
        itself: far more than a socket holds, so that sending takes a while."""
        with open(os.path.join(s.workdir, "Noname.res"), "ab") as f:
            f.write(("      строка отчета %s\r\n" % ("x" * 60)).encode("cp866") * 200000)

    def wait_for_job(self, timeout=20.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.scheduler.run("lpstat", "-o", self.scheduler.queue, check=False).strip():
                return
            time.sleep(0.05)
        raise AssertionError("no job appeared: " + self.scheduler.log())

    def test_a_stopped_print_service_during_a_job_answers_esc(self):
        sched = self.scheduler
        with self.session() as s:
            register_with_defaults(s)
            self.big_results_file(s)
            before = set(glob.glob(sched.path("pdf", "**", "*.pdf"), recursive=True))
            s.choose_menu_item(7)
            s.wait_for("Результаты выводятся", PRINT_TITLE)
            self.wait_for_job()
            os.kill(sched.process.pid, signal.SIGSTOP)
            try:
                time.sleep(1.0)  # the program now waits on the stopped service
                start = time.monotonic()
                s.keys("Escape")
                s.wait_for("Задание отменяется", PRINT_TITLE, timeout=2)
                answered = time.monotonic() - start
                # tmux's own round trips are in this figure; the program's part is
                # a few hundredths of a second.
                self.assertLess(answered, 1.0)
                time.sleep(0.5)
            finally:
                os.kill(sched.process.pid, signal.SIGCONT)
            # The service back: the job is cancelled, and nothing is printed.
            s.wait_for_menu(highlighted=1, timeout=10)
            deadline = time.monotonic() + 10
            while sched.run("lpstat", "-o", sched.queue, check=False).strip() and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assertEqual(sched.run("lpstat", "-o", sched.queue, check=False).strip(), "")
            time.sleep(1.0)
            after = set(glob.glob(sched.path("pdf", "**", "*.pdf"), recursive=True))
            self.assertEqual(after - before, set(), "a printout given up was printed")

            # Stopped and staying stopped: a second Esc stops waiting for the
            # cancel, and the box says so.
            s.choose_menu_item(7)
            s.wait_for("Результаты выводятся", PRINT_TITLE)
            self.wait_for_job()
            os.kill(sched.process.pid, signal.SIGSTOP)
            try:
                time.sleep(0.5)
                s.keys("Escape")
                s.wait_for("Задание отменяется", timeout=2)
                s.keys("Escape")
                s.wait_for("Печать прервана", "задание не удалось отменить", "служба печати не ответила на отмену",
                           timeout=2)
                s.keys("Space")
                s.wait_for_menu(highlighted=1, timeout=2)
            finally:
                os.kill(sched.process.pid, signal.SIGCONT)
            sched.run("cancel", "-a", sched.queue, check=False)
            s.choose_menu_item(9)
            self.assertEqual(s.exit_code(), 0)

    def test_a_print_service_that_dies_mid_job_is_told_with_the_real_reason(self):
        sched = self.scheduler
        with self.session() as s:
            register_with_defaults(s)
            self.big_results_file(s)
            s.choose_menu_item(7)
            s.wait_for("Результаты выводятся", PRINT_TITLE)
            self.wait_for_job()
            os.killpg(sched.process.pid, signal.SIGKILL)
            sched.process.wait()
            try:
                box = s.wait_for("Печать не удалась", "служба печати", timeout=30)
                self.assertNotIn("successful-ok", "\n".join(box.rows))
                self.assertTrue("связь прервана" in box or "нет связи" in box, box.dump())
                s.keys("Space")
                s.wait_for_menu(highlighted=1)
            finally:
                sched.restart()
            s.choose_menu_item(9)
            self.assertEqual(s.exit_code(), 0)


if __name__ == "__main__":
    h.main(globals())
