// Drives the web edition in headless Chromium (puppeteer-core, the system's
// /usr/bin/chromium; nothing is downloaded) and writes what it saw for
// web/tests/test_page.py to check against the terminal edition.
//
//   node page_driver.mjs session URL SESSION.json OUTDIR
//       the session's steps; OUTDIR gets screens.json (the 25 rows after each
//       step, null while the plot is shown), plot.idx (the canvas's pixels as
//       palette indices), the files as downloaded from the files panel
//       (download/), and checks.json: the panel on empty storage and while a
//       report is shown, the plot covering the screen, the files after a
//       reload, an uploaded catalogue in use, printing, Space giving up
//       printing, the small-window message, removing the stored files, copy
//       and paste, the way out of the screen by keyboard, a phone-sized
//       window (the key bar against the keyboard, the folded files panel),
//       and the page without its program's wasm or data.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch } from './chromium.mjs';

const KEYS = {
  Space: 'Space', Enter: 'Enter', Escape: 'Escape', Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft',
  Right: 'ArrowRight', PPage: 'PageUp', NPage: 'PageDown', BSpace: 'Backspace', Home: 'Home', End: 'End',
  F1: 'F1', F2: 'F2', F10: 'F10'
};
const PALETTE = [
  [0, 0, 0], [0, 0, 0xAA], [0, 0xAA, 0], [0, 0xAA, 0xAA], [0xAA, 0, 0], [0xAA, 0, 0xAA], [0xAA, 0xAA, 0],
  [0xAA, 0xAA, 0xAA], [0x55, 0x55, 0x55], [0x55, 0x55, 0xFF], [0x55, 0xFF, 0x55], [0x55, 0xFF, 0xFF],
  [0xFF, 0x55, 0x55], [0xFF, 0x55, 0xFF], [0xFF, 0xFF, 0x55], [0xFF, 0xFF, 0xFF]
];

const DESKTOP = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };

async function openPage(browser, url, viewport = DESKTOP) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const problems = [];
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.answer = true;  // to the page's questions
  page.on('dialog', (d) => (page.answer ? d.accept() : d.dismiss()));
  // The browser's print dialog is not opened in a test: what it would print is kept.
  await page.evaluateOnNewDocument(() => {
    window.__printed = [];
    window.print = () => { window.__printed.push(document.getElementById('print-view').textContent); };
  });
  await page.goto(url, { waitUntil: 'load' });
  await page.evaluate(() => window.tavik.ready);
  await page.evaluate(() => window.tavik.idle());
  page.problems = problems;
  return page;
}

const idle = (page) => page.evaluate(() => window.tavik.idle());
const screen = (page) => page.evaluate(() => window.tavik.screen());
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// Keys with modifiers held, e.g. chord(page, ['Control', 'Shift'], 'KeyC').
async function chord(page, modifiers, key) {
  for (const m of modifiers) await page.keyboard.down(m);
  await page.keyboard.press(key);
  for (const m of [...modifiers].reverse()) await page.keyboard.up(m);
}

const focusScreen = (page) => page.evaluate(() => document.querySelector('.xterm-helper-textarea').focus());
const screenFocused = (page) => page.evaluate(() => document.activeElement.classList.contains('xterm-helper-textarea'));
// The focused element, told by its id or its text.
const focusedControl = (page) => page.evaluate(() => {
  const e = document.activeElement;
  return { inFiles: !!e.closest('#files'), id: e.id, text: e.textContent };
});

// What goes to the program from now on, kept in window.__input.
const recordInput = (page) => page.evaluate(() => {
  window.__input = [];
  if (!window.__recording) window.tavik.onInput((d) => window.__input.push(d));
  window.__recording = true;
});
const takeInput = (page) => page.evaluate(() => window.__input.splice(0));

// The files panel as the user sees it: each file's name and its buttons, the notes.
const panel = (page) => page.evaluate(() => ({
  files: Array.from(document.querySelectorAll('#file-list li')).filter((li) => li.querySelector('.name')).map((li) => ({
    name: li.querySelector('.name').textContent,
    buttons: Array.from(li.querySelectorAll('button')).map((b) => b.textContent)
  })),
  text: document.getElementById('file-list').textContent,
  shown: document.getElementById('file-list').getClientRects().length > 0
}));

// Points over the terminal's screen not covered by the plot's canvas: the
// corners, the middles of the sides and the centre.
const uncoveredByPlot = (page) => page.evaluate(() => {
  const plot = document.getElementById('plot');
  const r = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
  const missed = [];
  for (const fx of [0.005, 0.5, 0.995]) {
    for (const fy of [0.005, 0.5, 0.995]) {
      const x = r.left + fx * r.width, y = r.top + fy * r.height;
      const hit = document.elementFromPoint(x, y);
      if (hit !== plot) missed.push([Math.round(x), Math.round(y), hit ? hit.tagName + '.' + hit.className : null]);
    }
  }
  return missed;
});

// The boxes of the page's parts and the window, for the narrow layout.
const layout = (page) => page.evaluate(() => {
  const box = (selector) => {
    const r = document.querySelector(selector).getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  };
  return {
    window: { width: window.innerWidth, height: window.innerHeight },
    scrollWidth: document.documentElement.scrollWidth, scrollHeight: document.documentElement.scrollHeight,
    screen: box('#screen .xterm-screen'), keyBar: box('#key-bar'), files: box('#files'),
    keyButtons: Array.from(document.querySelectorAll('#key-bar button')).map((b) => {
      const r = b.getBoundingClientRect();
      return { key: b.dataset.key, left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    }),
    folded: document.getElementById('files-toggle').getAttribute('aria-expanded') === 'false'
  };
});

// Drags the mouse over the first place `text` is on the screen.
async function selectOnScreen(page, text) {
  const rows = await screen(page);
  const row = rows.findIndex((r) => r.includes(text));
  if (row < 0) throw new Error('not on the screen: ' + text);
  const column = rows[row].indexOf(text);
  const r = await page.evaluate(() => {
    const b = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  const cellWidth = r.width / 80, cellHeight = r.height / 25, y = r.top + (row + 0.5) * cellHeight;
  await page.mouse.move(r.left + (column + 0.2) * cellWidth, y);
  await page.mouse.down();
  await page.mouse.move(r.left + (column + text.length - 0.2) * cellWidth, y, { steps: 5 });
  await page.mouse.up();
}

async function step(page, text) {
  if (text.startsWith('type:')) {
    await page.keyboard.type(text.slice(5));
  } else if (text.startsWith('paste:')) {
    await page.evaluate((pasted) => {
      const data = new DataTransfer();
      data.setData('text/plain', pasted);
      document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }, text.slice(6));
  } else {
    const [name, count] = text.split('*');
    if (!KEYS[name]) throw new Error('unknown key ' + name);
    for (let i = 0; i < Number(count || 1); i++) await page.keyboard.press(KEYS[name]);
  }
  await idle(page);
}

// The canvas's pixels as palette indices (255 for a colour not in it).
async function plotIndices(page) {
  const rgba = await page.evaluate(() => {
    const c = document.getElementById('plot');
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
  });
  const out = Buffer.alloc(rgba.length / 4);
  for (let i = 0; i < out.length; i++) {
    const r = rgba[4 * i], g = rgba[4 * i + 1], b = rgba[4 * i + 2];
    out[i] = PALETTE.findIndex((p) => p[0] === r && p[1] === g && p[2] === b);
    if (out[i] === undefined) out[i] = 255;
  }
  return out;
}

async function waitForFile(file, timeoutMs = 10000) {
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    if (fs.existsSync(file) && !fs.existsSync(file + '.crdownload')) return fs.readFileSync(file);
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('no download ' + file);
}

// Clicks the panel's button with `label` on the line of file `name`.
async function clickPanelButton(page, name, label) {
  const clicked = await page.evaluate((n, l) => {
    for (const li of document.querySelectorAll('#file-list li')) {
      const shown = li.querySelector('.name');
      if (!shown || shown.textContent !== n) continue;
      for (const b of li.querySelectorAll('button')) if (b.textContent === l) { b.click(); return true; }
    }
    return false;
  }, name, label);
  if (!clicked) throw new Error('no button ' + label + ' for ' + name);
}

async function session(url, sessionFile, outdir) {
  const steps = JSON.parse(fs.readFileSync(sessionFile, 'utf8')).steps;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tavik-chromium-'));
  const downloads = path.join(outdir, 'download');
  fs.mkdirSync(downloads, { recursive: true });
  const checks = {};
  const browser = await launch(profile);
  try {
    await browser.defaultBrowserContext().overridePermissions(new URL(url).origin,
        ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    let page = await openPage(browser, url);
    checks.focused = await screenFocused(page);
    checks.panelAtStart = await panel(page);
    checks.hints = await page.evaluate(() => document.getElementById('hints').textContent);
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });

    const screens = [await screen(page)];
    // The scratch report while a report is shown: in storage, in the panel.
    checks.scratch = { stored: 0, listed: 0 };
    for (const s of steps) {
      if (s === 'plot') {
        checks.plotShown = await page.evaluate(() => window.tavik.plotShown() && !document.getElementById('plot').hidden);
        if (!checks.uncoveredByPlot) checks.uncoveredByPlot = await uncoveredByPlot(page);
        fs.writeFileSync(path.join(outdir, 'plot.idx'), await plotIndices(page));
        continue;
      }
      await step(page, s);
      screens.push((await page.evaluate(() => window.tavik.plotShown())) ? null : await screen(page));
      if ((await page.evaluate(() => window.tavik.files())).includes('work.tmp')) checks.scratch.stored++;
      if ((await panel(page)).files.some((f) => f.name === 'work.tmp')) checks.scratch.listed++;
    }
    fs.writeFileSync(path.join(outdir, 'screens.json'), JSON.stringify(screens));
    checks.files = await page.evaluate(() => window.tavik.files());
    // Every stored file as the program wrote it.
    fs.mkdirSync(path.join(outdir, 'stored'), { recursive: true });
    for (const name of checks.files) {
      const bytes = await page.evaluate((n) => Array.from(window.tavik.file(n)), name);
      fs.writeFileSync(path.join(outdir, 'stored', name), Buffer.from(bytes));
    }

    // The files panel: the results file as it is and as UTF-8, the netlist,
    // the pictures.
    checks.panel = await panel(page);
    await clickPanelButton(page, 'Noname.res', 'CP866');
    await waitForFile(path.join(downloads, 'Noname.res'));
    await clickPanelButton(page, 'Noname.res', 'UTF-8');
    await waitForFile(path.join(downloads, 'Noname.res.utf8.txt'));
    await clickPanelButton(page, 'Noname.cir', 'UTF-8');
    await waitForFile(path.join(downloads, 'Noname.cir'));
    await clickPanelButton(page, 'Noname.pcx', 'Скачать');
    await waitForFile(path.join(downloads, 'Noname.pcx'));
    await clickPanelButton(page, 'Noname.png', 'Скачать');
    await waitForFile(path.join(downloads, 'Noname.png'));

    // A reload keeps what is stored.
    await page.close();
    page = await openPage(browser, url);
    checks.filesAfterReload = await page.evaluate(() => window.tavik.files());
    fs.writeFileSync(path.join(outdir, 'after_reload.res'),
                     Buffer.from(await page.evaluate(() => Array.from(window.tavik.file('Noname.res')))));
    checks.firstScreenAfterReload = await screen(page);

    // Without a network the page opens again from what the browser kept.
    await page.evaluate(() => navigator.serviceWorker.ready);
    // (The page's own network, as puppeteer's setOfflineMode would set it;
    // that also sets it on the program's worker, which refuses it.)
    const network = await page.createCDPSession();
    await network.send('Network.enable');
    const offline = (on) => network.send('Network.emulateNetworkConditions',
                                         { offline: on, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await offline(true);
    await page.reload({ waitUntil: 'load' });
    await page.evaluate(() => window.tavik.ready);
    await page.evaluate(() => window.tavik.idle());
    checks.offlineScreen = await screen(page);
    await offline(false);

    // Start-up again (the results file is there already: Enter keeps it), then an
    // uploaded catalogue of the user's own.
    for (const s of ['Space', 'Escape', 'Enter', 'Enter', 'Enter', 'Enter', 'Space']) await step(page, s);
    const upload = await page.$('#upload');
    await upload.uploadFile(process.env.TAVIK_UPLOAD_CATALOGUE);
    await page.waitForFunction(() => window.tavik.files().includes('tavik_b.dat'));
    checks.uploadStatus = await page.evaluate(() => document.getElementById('upload-status').textContent);
    checks.focusedAfterUpload = await page.evaluate(() => document.activeElement.classList.contains('xterm-helper-textarea'));
    for (const s of ['Down', 'Enter', 'Enter', 'Enter', 'Space']) await step(page, s);
    checks.catalogueScreen = await screen(page);
    for (const s of ['Enter', 'Escape']) await step(page, s);

    // Printing: the results file through the browser's print dialog.
    await page.evaluate(() => { window.__printed = []; });
    for (const s of ['Down*6', 'Enter']) await step(page, s);
    await new Promise((r) => setTimeout(r, 200));
    checks.printed = await page.evaluate(() => window.__printed);
    checks.resultsText = await page.evaluate(() => {
      const bytes = window.tavik.file('Noname.res');
      return Array.from(bytes);
    });
    checks.screenAfterPrint = await screen(page);
    // Space typed ahead with the choice (Enter and Space in one burst, as a
    // terminal delivers keys typed while the program is busy) gives printing
    // up before a line is sent.
    await page.evaluate(() => { window.__printed = []; });
    await step(page, 'Down*6');
    await step(page, 'paste:\r ');
    await new Promise((r) => setTimeout(r, 200));
    checks.printedAfterSpace = await page.evaluate(() => window.__printed);
    checks.screenAfterSpace = await screen(page);

    // A window too small for 80x25 cells, then large again.
    await page.setViewport({ width: 420, height: 240 });
    await page.waitForFunction(() => window.tavik.screen().join('').includes('слишком мало'));
    checks.smallScreen = await screen(page);
    await page.setViewport({ width: 1280, height: 800 });
    await page.waitForFunction(() => window.tavik.screen().join('').includes('ГЛАВНОЕ МЕНЮ'));
    checks.screenAfterSmall = await screen(page);

    // Removing the stored files: the question answered no keeps them, yes
    // removes them.
    page.answer = false;
    await page.click('#remove-all');
    await new Promise((r) => setTimeout(r, 200));
    checks.filesAfterNo = await page.evaluate(() => window.tavik.files());
    page.answer = true;
    await page.click('#remove-all');
    await page.waitForFunction(() => window.tavik.files().length === 0);
    checks.filesAfterRemove = await page.evaluate(() => window.tavik.files());
    checks.panelAfterRemove = await panel(page);

    // Copy: text selected with the mouse, Ctrl+C and Ctrl+Shift+C; neither
    // reaches the program, the selection stays.
    await recordInput(page);
    const menu = await screen(page);
    await selectOnScreen(page, 'ГЛАВНОЕ МЕНЮ');
    const copy = async (modifiers) => {
      await page.evaluate(() => navigator.clipboard.writeText('(nothing copied)'));
      await chord(page, modifiers, 'KeyC');
      await pause(100);
      return page.evaluate(async () => ({ clipboard: await navigator.clipboard.readText(), selection: window.tavik.selection() }));
    };
    checks.copied = [await copy(['Control']), await copy(['Control', 'Shift'])];
    await pause(100);
    checks.inputOfCopy = await takeInput(page);
    checks.screenChangedByCopy = JSON.stringify(await screen(page)) !== JSON.stringify(menu);

    // The way out of the screen: Shift+Tab to the files panel, and back.
    await focusScreen(page);
    await chord(page, ['Shift'], 'Tab');
    checks.focusOutOfScreen = await focusedControl(page);
    await chord(page, ['Shift'], 'Tab');
    checks.focusBackInScreen = await screenFocused(page);

    // With nothing selected Ctrl+C is the program's (a click clears the selection).
    await selectOnScreen(page, 'ГЛАВНОЕ МЕНЮ');
    const box = await page.$eval('#screen .xterm-screen', (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top]; });
    await page.mouse.click(box[0] + 3, box[1] + 3);
    await takeInput(page);
    await chord(page, ['Control'], 'KeyC');
    await pause(100);
    checks.ctrlCWithoutSelection = { input: await takeInput(page), selection: await page.evaluate(() => window.tavik.selection()) };
    checks.problems = page.problems;
    await page.close();

    // The language switch: the program and the page in English after a click,
    // and still after the next load; then Russian again for what follows.
    page = await openPage(browser, url);
    await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#lang')]);
    await page.evaluate(() => window.tavik.ready);
    await idle(page);
    checks.english = {
      screen: await screen(page),
      html: await page.evaluate(() => document.documentElement.lang),
      switch: await page.$eval('#lang', (b) => b.textContent),
      // The page's own words: its texts, labels and titles, the screen and the switch aside.
      words: await page.evaluate(() => {
        const desk = document.getElementById('desk').cloneNode(true);
        desk.querySelector('#screen').remove();
        desk.querySelector('#lang').remove();
        const labels = Array.from(desk.querySelectorAll('[aria-label], [title]'))
          .map((e) => (e.getAttribute('aria-label') || '') + ' ' + (e.getAttribute('title') || ''));
        return desk.textContent + ' ' + labels.join(' ');
      }),
    };
    checks.english.problems = page.problems;
    await page.close();
    page = await openPage(browser, url);
    checks.english.again = await screen(page);
    await page.evaluate(() => window.localStorage.removeItem('tavik-lang'));
    await page.close();

    // A phone-sized window, storage empty again: the start-up through the key
    // bar, paste into the name, the panel unfolded, and every key of the bar
    // against the same key pressed on a keyboard.
    page = await openPage(browser, url, PHONE);
    const phone = {};
    phone.layout = await layout(page);
    phone.screens = [await screen(page)];
    for (const key of ['Space', 'PageDown', 'PageDown', 'PageUp', 'End', 'Home', 'Escape']) {
      await page.tap('#key-bar button[data-key="' + key + '"]');
      await idle(page);
      phone.screens.push(await screen(page));
    }
    phone.focusAfterKeyBar = await focusedControl(page);
    await focusScreen(page);
    await page.evaluate(() => navigator.clipboard.writeText('Петров'));
    await chord(page, ['Control'], 'KeyV');
    await idle(page);
    await page.evaluate(() => navigator.clipboard.writeText('ич'));
    await chord(page, ['Control', 'Shift'], 'KeyV');
    await idle(page);
    phone.screenAfterPaste = await screen(page);
    await chord(page, ['Shift'], 'Tab');
    phone.focusOutOfScreen = await focusedControl(page);
    await page.tap('#files-toggle');
    await idle(page);
    await pause(200);
    phone.unfolded = { layout: await layout(page), panel: await panel(page), screen: await screen(page) };
    await page.tap('#files-toggle');
    await recordInput(page);
    phone.keys = [];
    for (const key of await page.$$eval('#key-bar button', (bs) => bs.map((b) => b.dataset.key))) {
      await focusScreen(page);
      await page.keyboard.press(key);
      await pause(50);
      const typed = (await takeInput(page)).join('');
      await page.tap('#key-bar button[data-key="' + key + '"]');
      await pause(50);
      phone.keys.push({ key, typed, bar: (await takeInput(page)).join('') });
    }
    phone.problems = page.problems;
    checks.phone = phone;

    // The page without its program's wasm, without its data and without its
    // script (the server answers 404 for tavik.wasm under without-wasm/, for
    // tavik.data under without-data/, for tavik.js under without-js/), each in
    // storage of its own: it says so on the screen.
    checks.without = {};
    for (const missing of ['wasm', 'data', 'js']) {
      const context = await browser.createBrowserContext();
      const broken = await context.newPage();
      await broken.goto(new URL('without-' + missing + '/', url).href, { waitUntil: 'load' });
      await broken.waitForFunction(() => window.tavik.screen().join('').includes('TAVIK:'), { timeout: 20000 });
      checks.without[missing] = await screen(broken);
      await context.close();
    }

    // Storage that cannot be read whole (it holds a kind of file the program
    // does not keep, a symbolic link): the page says so, the program runs,
    // and the storage is never written, which would remove what was not read.
    {
      const context = await browser.createBrowserContext();
      const other = await context.newPage();
      await other.goto(new URL('xterm.css', url).href);
      const storeOfOthers = (put) => other.evaluate((put) => new Promise((resolve, reject) => {
        const opening = indexedDB.open('/tavik', 21);
        opening.onupgradeneeded = () => opening.result.createObjectStore('FILE_DATA')
          .createIndex('timestamp', 'timestamp', { unique: false });
        opening.onerror = () => reject(opening.error);
        opening.onsuccess = () => {
          const db = opening.result;
          const store = db.transaction(['FILE_DATA'], 'readwrite').objectStore('FILE_DATA');
          if (put) store.put({ timestamp: new Date(0), mode: 0o120777 }, '/tavik/theirs.lnk');
          const keys = store.getAllKeys();
          keys.onsuccess = () => {
            resolve(keys.result);
            db.close();
          };
        };
      }), put);
      await storeOfOthers(true);
      const page = await context.newPage();
      await page.goto(url, { waitUntil: 'load' });
      await page.evaluate(() => window.tavik.ready);
      await page.evaluate(() => window.tavik.idle());
      // The start-up dialogue, which makes the results file.
      for (const s of ['Space', 'Escape', 'Enter', 'Enter', 'Enter', 'Enter', 'Space']) await step(page, s);
      await pause(300);
      checks.unreadStorage = {
        status: await page.evaluate(() => document.getElementById('upload-status').textContent),
        files: await page.evaluate(() => window.tavik.files()),
        screen: await screen(page)
      };
      await page.close();
      checks.unreadStorage.after = await storeOfOthers(false);
      await context.close();
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  fs.writeFileSync(path.join(outdir, 'checks.json'), JSON.stringify(checks, null, 1));
}

const [mode, url, ...rest] = process.argv.slice(2);
if (mode === 'session') await session(url, rest[0], rest[1]);
else {
  console.error('usage: node page_driver.mjs session URL SESSION.json OUTDIR');
  process.exit(2);
}
