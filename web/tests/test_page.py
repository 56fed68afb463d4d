"""The web edition in a real browser against the terminal edition.

One session of keys (session.json) is run twice: by the terminal edition in
tmux and by the page in headless Chromium (page_driver.mjs).  The screens after
every step, the results file and the netlist (downloaded from the files panel,
each as what it is), the plot's pixels on the canvas and in the pictures must
be the same.  Then, in the page: the panel's files and notes, the plot
covering the screen, a reload keeps the stored files, an uploaded catalogue is
the one used, printing goes to the browser's print dialog and Space gives it
up, a window smaller than 80x25 cells says so, the stored files can be
removed, copy and paste, the way out of the screen by keyboard, a
phone-sized window with its key bar, a page whose program does not load
saying so, and storage not read whole told and never written.

Run: /usr/bin/python3 web/tests/test_page.py <tavik binary> <source dir>
(the web edition built into <source dir>/web/dist by scripts/build-web).
"""

import functools
import http.server
import json
import re
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
BINARY = None
SOURCE_DIR = None

RESULTS = "Noname.res"


def load_harness():
    sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
    import tmux_harness  # noqa: E402
    return tmux_harness


def session_steps():
    with open(os.path.join(HERE, "session.json"), encoding="utf-8") as f:
        return json.load(f)["steps"]


def run_in_terminal(workdir_out):
    """The steps in the terminal edition; the screens after each (None while
    the plot is shown), and its files copied to workdir_out."""
    h = load_harness()
    screens = []
    with h.TmuxSession(BINARY) as s:
        for name in ("tavik_b.dat", "tavik_p.dat", "tavik.hlp"):
            shutil.copy(os.path.join(SOURCE_DIR, "data", name), s.workdir)
        s.wait_for_about()
        screens.append([row.rstrip() for row in rows(s.capture())])
        steps = session_steps()
        for index, step in enumerate(steps):
            if step == "plot":
                continue
            if step.startswith("type:") or step.startswith("paste:"):
                s.type(step.split(":", 1)[1])
            else:
                name, _, count = step.partition("*")
                for _ in range(int(count or 1)):
                    s.keys(name)
            s.settle(0.25)
            showing_plot = index + 1 < len(steps) and steps[index + 1] == "plot"
            screens.append(None if showing_plot else [row.rstrip() for row in rows(s.capture())])
        for name in os.listdir(s.workdir):
            if name.startswith("Noname."):
                shutil.copy(os.path.join(s.workdir, name), workdir_out)
    return screens


def rows(capture):
    return [capture.row(r) for r in range(1, 26)]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    """web/dist; under without-wasm/, without-data/ and without-js/ the same
    page with no tavik.wasm, no tavik.data, no tavik.js."""
    MISSING = {"/without-wasm/": "tavik.wasm", "/without-data/": "tavik.data", "/without-js/": "tavik.js"}

    def do_GET(self):
        for prefix, missing in self.MISSING.items():
            if self.path.startswith(prefix):
                if self.path.split("?")[0].endswith("/" + missing):
                    self.send_error(404)
                    return
                self.path = self.path[len(prefix) - 1:]
        super().do_GET()

    def log_message(self, *args):
        pass


class PageTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="tavik-web-test-")
        cls.native = os.path.join(cls.out, "native")
        cls.page = os.path.join(cls.out, "page")
        os.makedirs(cls.native)
        os.makedirs(cls.page)
        cls.native_screens = run_in_terminal(cls.native)

        # A catalogue of the user's own: the first transistor renamed.
        with open(os.path.join(SOURCE_DIR, "data", "tavik_b.dat"), "rb") as f:
            catalogue = f.read()
        old, new = "КТ315Б".encode("cp866"), "КТ999Б".encode("cp866")
        assert old in catalogue
        cls.upload = os.path.join(cls.out, "tavik_b.dat")
        with open(cls.upload, "wb") as f:
            f.write(catalogue.replace(old, new, 1))

        handler = functools.partial(QuietHandler, directory=os.path.join(SOURCE_DIR, "web", "dist"))
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        try:
            url = "http://127.0.0.1:%d/" % server.server_address[1]
            env = dict(os.environ, TAVIK_UPLOAD_CATALOGUE=cls.upload)
            subprocess.run(["node", os.path.join(HERE, "page_driver.mjs"), "session", url,
                            os.path.join(HERE, "session.json"), cls.page],
                           cwd=os.path.join(SOURCE_DIR, "web"), env=env, check=True, timeout=600)
        finally:
            server.shutdown()
            server.server_close()
        with open(os.path.join(cls.page, "checks.json"), encoding="utf-8") as f:
            cls.checks = json.load(f)
        with open(os.path.join(cls.page, "screens.json"), encoding="utf-8") as f:
            cls.page_screens = json.load(f)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, ignore_errors=True)

    def native_file(self, name):
        with open(os.path.join(self.native, name), "rb") as f:
            return f.read()

    def page_file(self, *parts):
        with open(os.path.join(self.page, *parts), "rb") as f:
            return f.read()

    def test_every_screen_of_the_session_is_the_terminal_editions(self):
        steps = ["(start)"] + [s for s in session_steps() if s != "plot"]
        self.assertEqual(len(self.page_screens), len(self.native_screens))
        for index, (page, native) in enumerate(zip(self.page_screens, self.native_screens)):
            if page is None or native is None:
                continue
            self.assertEqual([row.rstrip() for row in page], native,
                             "screen after step %d (%s)" % (index, steps[index]))

    def test_results_file_downloaded_is_the_terminal_editions_byte_for_byte(self):
        native = self.native_file(RESULTS)
        self.assertGreater(len(native), 5000)
        self.assertIn("Иванов".encode("cp866"), native)  # typed, with Backspace mending it
        self.assertIn("РТ-41".encode("cp866"), native)   # pasted
        self.assertEqual(self.page_file("download", RESULTS), native)
        self.assertEqual(self.page_file("download", "Noname.res.utf8.txt").decode("utf-8"), native.decode("cp866"))

    def test_plot_on_the_canvas_and_in_the_pictures_is_the_native_pcx(self):
        from PIL import Image
        self.assertTrue(self.checks["plotShown"])
        native_pcx = self.native_file("Noname.pcx")
        self.assertEqual(self.page_file("download", "Noname.pcx"), native_pcx)
        with Image.open(os.path.join(self.native, "Noname.pcx")) as im:
            pixels = bytes(im.getdata())
        self.assertEqual(self.page_file("plot.idx"), pixels)
        # The PNG comes from the browser's encoder: other bytes, the same picture.
        with Image.open(os.path.join(self.page, "download", "Noname.png")) as im:
            rgb = im.convert("RGB")
            with Image.open(os.path.join(self.native, "Noname.pcx")) as pcx:
                self.assertEqual(list(rgb.getdata()), list(pcx.convert("RGB").getdata()))

    def test_the_plot_covers_the_whole_screen(self):
        self.assertEqual(self.checks["uncoveredByPlot"], [], "points of the screen beside the plot")

    def test_the_filter_netlist_is_the_terminal_editions_and_downloads_as_utf8(self):
        native = self.native_file("Noname.cir")
        self.assertEqual(self.page_file("stored", "Noname.cir"), native)
        for sign in ("Π", "Ω"):
            self.assertIn(sign, native.decode("utf-8"))
        self.assertEqual(self.page_file("download", "Noname.cir"), native)

    def test_the_panel_offers_each_file_as_what_it_is(self):
        buttons = {f["name"]: f["buttons"] for f in self.checks["panel"]["files"]}
        self.assertEqual(buttons, {
            RESULTS: ["CP866", "UTF-8"],  # as it is, and converted
            "Noname.cir": ["UTF-8"],       # UTF-8 already: as it is only
            "Noname.pcx": ["Скачать"],
            "Noname.png": ["Скачать"],
        })

    def test_the_panel_hides_the_scratch_report_and_tells_when_it_is_empty(self):
        scratch = self.checks["scratch"]
        self.assertGreater(scratch["stored"], 0, "no step showed a report from work.tmp")
        self.assertEqual(scratch["listed"], 0)
        for seen in (self.checks["panelAtStart"], self.checks["panelAfterRemove"]):
            self.assertTrue(seen["shown"])
            self.assertEqual(seen["files"], [])
            self.assertEqual(seen["text"], "Пока нет файлов.")

    def test_a_reload_keeps_the_stored_files(self):
        self.assertIn(RESULTS, self.checks["filesAfterReload"])
        self.assertIn("Noname.pcx", self.checks["filesAfterReload"])
        self.assertEqual(self.page_file("after_reload.res"), self.native_file(RESULTS))
        self.assertIn("О программе", "\n".join(self.checks["firstScreenAfterReload"]))

    def test_the_page_opens_again_without_a_network(self):
        self.assertIn("О программе", "\n".join(self.checks["offlineScreen"]))

    def test_an_uploaded_catalogue_takes_precedence_over_the_shipped_one(self):
        self.assertIn("tavik_b.dat загружен", self.checks["uploadStatus"])
        self.assertTrue(self.checks["focusedAfterUpload"])
        catalogue = "\n".join(self.checks["catalogueScreen"])
        self.assertIn("КТ999Б", catalogue)
        self.assertNotIn("КТ315Б", catalogue)

    def test_printing_goes_to_the_print_dialog_and_space_gives_it_up(self):
        results = bytes(self.checks["resultsText"]).decode("cp866").replace("\r\n", "\n")
        self.assertEqual(self.checks["printed"], [results])
        self.assertIn("ГЛАВНОЕ МЕНЮ", "\n".join(self.checks["screenAfterPrint"]))
        self.assertEqual(self.checks["printedAfterSpace"], [])
        self.assertIn("ГЛАВНОЕ МЕНЮ", "\n".join(self.checks["screenAfterSpace"]))

    def test_a_window_smaller_than_the_screen_says_so_and_the_screen_comes_back(self):
        small = " ".join(row.strip() for row in self.checks["smallScreen"])
        self.assertIn("Окно терминала слишком мало: нужно 80×25, сейчас", small)
        self.assertIn("Увеличьте окно.", small)
        self.assertIn("ГЛАВНОЕ МЕНЮ", "\n".join(self.checks["screenAfterSmall"]))

    def test_the_language_switch_makes_the_program_and_the_page_english_and_is_kept(self):
        english = self.checks["english"]
        about = "\n".join(english["screen"])
        self.assertIn("About", about)
        self.assertIn("TAVIK - the noise figure and", about)
        self.assertEqual(english["again"], english["screen"])
        self.assertEqual((english["html"], english["switch"]), ("en", "Русский"))
        self.assertIsNone(re.search("[\u0400-\u04ff]", english["words"] + about), english["words"])
        self.assertEqual(english["problems"], [])

    def test_focus_storage_removal_and_no_errors(self):
        self.assertTrue(self.checks["focused"])
        self.assertEqual(set(self.checks["files"]), {RESULTS, "Noname.pcx", "Noname.png", "Noname.cir"})
        self.assertIn(RESULTS, self.checks["filesAfterNo"])
        self.assertEqual(self.checks["filesAfterRemove"], [])
        self.assertEqual(self.checks["problems"], [])
        self.assertEqual(self.checks["phone"]["problems"], [])

    def test_copy_keeps_the_selection_and_paste_types_into_the_program(self):
        for modifiers, copied in zip(("Ctrl+C", "Ctrl+Shift+C"), self.checks["copied"]):
            self.assertIn("ГЛАВНОЕ МЕНЮ", copied["selection"], modifiers)
            self.assertEqual(copied["clipboard"], copied["selection"], modifiers)
        self.assertEqual(self.checks["inputOfCopy"], [])
        self.assertFalse(self.checks["screenChangedByCopy"])
        # Nothing selected: Ctrl+C is the program's, as in a terminal.
        self.assertEqual(self.checks["ctrlCWithoutSelection"], {"input": ["\x03"], "selection": ""})
        # Ctrl+V, then Ctrl+Shift+V, into the name asked at start-up.
        self.assertIn("Петрович", "\n".join(self.checks["phone"]["screenAfterPaste"]))
        hints = self.checks["hints"]
        for told in ("Ctrl+C", "Ctrl+Shift+C", "Ctrl+V", "Ctrl+Shift+V"):
            self.assertIn(told, hints)

    def test_the_keyboard_leaves_the_screen_by_shift_tab_and_comes_back(self):
        self.assertIn("Shift+Tab", self.checks["hints"])
        self.assertTrue(self.checks["focusOutOfScreen"]["inFiles"], self.checks["focusOutOfScreen"])
        self.assertTrue(self.checks["focusBackInScreen"])
        # With the panel folded: to its toggle.
        self.assertEqual(self.checks["phone"]["focusOutOfScreen"]["id"], "files-toggle")

    def test_a_program_that_does_not_load_is_told_on_the_screen(self):
        for missing, told in (("wasm", "(tavik.wasm: 404 Not Found)."), ("data", "/without-data/tavik.data)."),
                              ("js", "(tavik.js).")):
            screen = "".join(row.rstrip() for row in self.checks["without"][missing])
            self.assertTrue(screen.startswith("TAVIK: программа не загрузилась ("), screen)
            self.assertTrue(screen.endswith(told), screen)

    def test_storage_not_read_whole_is_told_and_never_written(self):
        unread = self.checks["unreadStorage"]
        self.assertEqual(unread["status"], "Хранилище браузера не прочитано: файлы этого сеанса не сохранятся.")
        # The program ran all the same, its files in the page's memory only.
        self.assertIn(RESULTS, unread["files"])
        self.assertIn("ГЛАВНОЕ МЕНЮ", "".join(unread["screen"]))
        self.assertEqual(unread["after"], ["/tavik/theirs.lnk"])

    def assert_inside(self, box, outer, what):
        self.assertTrue(box["left"] >= 0 and box["top"] >= 0 and box["right"] <= outer["width"]
                        and box["bottom"] <= outer["height"], "%s %s outside the window %s" % (what, box, outer))

    def test_a_phone_sized_window_has_the_whole_screen_a_key_bar_and_a_folded_panel(self):
        phone = self.checks["phone"]
        for seen in (phone["layout"], phone["unfolded"]["layout"]):
            window = seen["window"]
            self.assertEqual(window, {"width": 390, "height": 844})
            self.assertLessEqual(seen["scrollWidth"], window["width"])
            self.assert_inside(seen["screen"], window, "the screen")
            self.assert_inside(seen["keyBar"], window, "the key bar")
            for b in seen["keyButtons"]:
                self.assert_inside(b, window, b["key"])
                self.assertGreaterEqual(b["bottom"] - b["top"], 32, b["key"])  # a finger's size
            self.assertGreaterEqual(seen["keyBar"]["top"], seen["screen"]["bottom"])
            self.assertGreaterEqual(seen["files"]["top"], seen["keyBar"]["bottom"])
        self.assertTrue(phone["layout"]["folded"])
        self.assertFalse(phone["unfolded"]["layout"]["folded"])
        self.assertTrue(phone["unfolded"]["panel"]["shown"])
        self.assertIn("Пока нет файлов.", phone["unfolded"]["panel"]["text"])
        # The start-up of the session through the key bar: the terminal
        # edition's screens, so 80x25 and the keys reached the program; the
        # panel unfolded leaves the screen as it was.
        self.assertEqual([[row.rstrip() for row in s] for s in phone["screens"]], self.native_screens[:8])
        self.assertEqual(phone["unfolded"]["screen"], phone["screenAfterPaste"])
        self.assertFalse(phone["focusAfterKeyBar"]["inFiles"])

    def test_every_key_of_the_key_bar_sends_what_the_keyboard_sends(self):
        keys = self.checks["phone"]["keys"]
        self.assertEqual(len(keys), 12)
        for k in keys:
            self.assertNotEqual(k["typed"], "", k["key"])
            self.assertEqual(k["bar"], k["typed"], k["key"])


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv[1])
    SOURCE_DIR = os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
