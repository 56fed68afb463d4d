"""ngspice as the circuit tests run it: a deck in batch mode that must run
cleanly, and the noise analysis of a deck at one frequency."""
import os
import re
import subprocess


def run_deck(deck_text, workdir, name="deck.cir", timeout=60):
    """ngspice -b on the deck written to workdir/name; its standard output.
    Any warning or error fails the test: a deck that ngspice only half
    understands would be measured wrongly."""
    path = os.path.join(workdir, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(deck_text)
    run = subprocess.run(["ngspice", "-b", path], capture_output=True, text=True, timeout=timeout, cwd=workdir)
    output = run.stdout + run.stderr
    if run.returncode != 0 or re.search(r"warning|error", output, re.IGNORECASE):
        raise AssertionError("ngspice did not run %s cleanly:\n%s" % (name, output[-3000:]))
    return run.stdout


def output_noise(deck_text, node, frequency, workdir, name="noise.cir"):
    """The deck's .ac replaced by a .noise analysis at `frequency` with the
    output at v(node): each resistor's output noise (V/sqrt(Hz)) by its name
    in lower case ("rs", "rl", ...)."""
    deck = re.sub(r"^\.ac .*$", ".noise v(%s) V1 lin 1 %r %r 1" % (node, frequency, frequency), deck_text,
                  flags=re.M)
    deck = re.sub(r"^\.print .*$", ".control\nrun\nsetplot noise1\nprint all\nquit 0\n.endc", deck, flags=re.M)
    stdout = run_deck(deck, workdir, name)
    return {m.group(1): float(m.group(2))
            for m in re.finditer(r"^onoise_(r[a-z0-9]+) = ([-+0-9.eE]+)$", stdout, flags=re.M)}
