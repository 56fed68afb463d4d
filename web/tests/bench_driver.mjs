// The web edition's benchmark in headless Chromium (for bench_web.py; not a
// test): the page beside a bare page that is xterm.js alone doing the
// page's drawing, each loaded the same way in the same browser.
//
//   node bench_driver.mjs PAGE_URL ROOT ROOT_URL RUNS
//
// First the page is run once through the benchmark's keys with every write
// to its terminal recorded: the first frame (what the program wrote before
// it first waited for a key) and, for each key, what it answered.  ROOT (a
// folder served at ROOT_URL, holding xterm.js and xterm.css) then gets the
// bare page, from bare_page.html, with the page's terminal options.  Then
// RUNS rounds, each loading both pages in a fresh browser (no cache, no
// storage), in an order that turns each round, with the CPU as it is and throttled 4x; each load gives the first
// complete screen (from navigation) and key to repainted screen for each key
// (from the key event), both at the point after the browser has painted the
// frame that shows the bytes.  Prints the figures as JSON.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch } from './chromium.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
// The start-up dialogue, moves in the main menu, a dialogue opened, paged
// and left, help opened and left.
const KEYS = ['Space', 'Escape', 'Enter', 'Enter', 'Enter', 'Space', 'ArrowDown', 'ArrowUp', 'ArrowDown',
              'ArrowUp', 'ArrowDown', 'ArrowUp', 'Enter', 'PageDown', 'PageUp', 'Escape', 'F1', 'PageDown',
              'Escape'];
const THROTTLING = [1, 4];

async function withBrowser(work) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tavik-chromium-'));
  const browser = await launch(profile);
  try {
    return await work(browser);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

async function freshPage(browser, throttling) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.setCacheEnabled(false);
  const problems = [];
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.problems = problems;
  if (throttling > 1) {
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttling });
  }
  return page;
}

// Every write to the page's terminal, each with the key it answers (-1: the
// first frame), and the terminal's options.
async function record(url) {
  return withBrowser(async (browser) => {
    const page = await freshPage(browser, 1);
    await page.evaluateOnNewDocument(() => {
      window.__writes = [];
      window.__key = -1;
      let terminal;
      Object.defineProperty(globalThis, 'Terminal', {
        configurable: true,
        get() { return terminal; },
        set(value) {
          terminal = value;
          const write = value.prototype.write;
          value.prototype.write = function (data, callback) {
            if (data.length) window.__writes.push([window.__key, data]);
            return write.call(this, data, callback);
          };
        }
      });
    });
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    await page.evaluate(() => window.tavik.ready);
    await page.evaluate(() => window.tavik.idle());
    const screens = [await page.evaluate(() => window.tavik.screen())];
    for (let i = 0; i < KEYS.length; i++) {
      await page.evaluate((k) => { window.__key = k; }, i);
      await page.keyboard.press(KEYS[i]);
      await page.evaluate(() => window.tavik.idle());
      screens.push(await page.evaluate(() => window.tavik.screen()));
    }
    const writes = await page.evaluate(() => window.__writes);
    const joined = (key) => writes.filter((w) => w[0] === key).map((w) => w[1]).join('');
    const options = await page.evaluate(() => window.tavik.terminalOptions());
    if (page.problems.length) throw new Error(page.problems.join('; '));
    return {
      first: joined(-1), keys: KEYS.map((k, i) => joined(i)), writes: writes.length, screens,
      options
    };
  });
}

function writeBarePage(root, name, recording) {
  const dir = path.join(root, name);
  fs.mkdirSync(dir, { recursive: true });
  const recorded = { options: recording.options, first: recording.first, keys: recording.keys };
  // Inside a script element: no "</" may end it early.
  const json = JSON.stringify(recorded).replace(/</g, '\\u003c');
  const html = fs.readFileSync(path.join(HERE, 'bare_page.html'), 'utf8')
    .replace('href="xterm.css"', 'href="../xterm.css"').replace('src="xterm.js"', 'src="../xterm.js"')
    .replace('@RECORDED@', () => json);
  fs.writeFileSync(path.join(dir, 'index.html'), html);
}

// In the page: the measure of the key just given, once it is there (each
// page measures every key once), taken out.
function keyMeasure() {
  return new Promise((resolve) => {
    const take = () => {
      const all = performance.getEntriesByName('tavik-key-to-screen');
      if (!all.length) return false;
      performance.clearMeasures('tavik-key-to-screen');
      resolve(all[0].duration);
      return true;
    };
    if (take()) return;
    const observer = new PerformanceObserver(() => { if (take()) observer.disconnect(); });
    observer.observe({ entryTypes: ['measure'] });
  });
}

// One load: the first complete screen, then each key to its repainted screen.
async function measure(url, throttling) {
  return withBrowser(async (browser) => {
    const page = await freshPage(browser, throttling);
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    await page.evaluate(() => window.tavik.ready);
    const first = await page.evaluate(() => performance.getEntriesByName('tavik-first-screen')[0].startTime);
    await page.evaluate(() => window.tavik.idle());
    const keys = [];
    for (const key of KEYS) {
      await page.keyboard.press(key);
      keys.push(await page.evaluate(keyMeasure));
      await page.evaluate(() => window.tavik.idle());
    }
    const screen = await page.evaluate(() => window.tavik.screen());
    const heap = (await page.metrics()).JSHeapTotalSize;
    if (page.problems.length) throw new Error(page.problems.join('; '));
    return { first, keys, screen, heap };
  });
}

async function main() {
  const [pageUrl, root, rootUrl, runs] = process.argv.slice(2);
  const recording = await record(pageUrl);
  writeBarePage(root, 'bare', recording);
  const variants = { page: pageUrl, bare: rootUrl + 'bare/' };
  const figures = {
    writes: recording.writes, keys: KEYS,
    firstFrameBytes: Buffer.byteLength(recording.first), keyBytes: recording.keys.map((k) => Buffer.byteLength(k)),
    peakHeapBytes: 0, variants: {}
  };
  const names = Object.keys(variants);
  for (const name of names) {
    figures.variants[name] = {};
    for (const t of THROTTLING) figures.variants[name][t] = { firstScreenMs: [], keyToRepaintMs: [] };
  }
  const lastScreen = JSON.stringify(recording.screens[recording.screens.length - 1]);
  for (let run = 0; run < Number(runs); run++) {
    for (const t of THROTTLING) {
      for (let i = 0; i < names.length; i++) {
        const name = names[(run + i) % names.length];
        const m = await measure(variants[name], t);
        // Each page must have ended on the screen the program drew.
        if (JSON.stringify(m.screen) !== lastScreen) throw new Error(name + ' ended on another screen');
        figures.variants[name][t].firstScreenMs.push(m.first);
        figures.variants[name][t].keyToRepaintMs.push(...m.keys);
        if (name === 'page') figures.peakHeapBytes = Math.max(figures.peakHeapBytes, m.heap);
      }
    }
  }
  process.stdout.write(JSON.stringify(figures) + '\n');
}

await main();
