// Headless Chromium for the page's tests and benchmark: the system's
// /usr/bin/chromium (or TAVIK_CHROMIUM) through puppeteer-core; nothing is
// downloaded.
import puppeteer from 'puppeteer-core';

const CHROMIUM = process.env.TAVIK_CHROMIUM || '/usr/bin/chromium';

export async function launch(profile) {
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
           '--disable-background-networking', '--disable-component-update']
  });
}
