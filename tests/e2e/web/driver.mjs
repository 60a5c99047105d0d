// Drives the web page in headless Chromium through one scenario and writes
// what it saw (canvas read-backs, put times, frame geometry, exit code,
// rendered audio) as JSON for the checks in run_web_e2e.py.
//
//   node driver.mjs SCENARIO URL OUT.json
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));
const hook = readFileSync(join(here, 'hook.js'), 'utf8');
const [scenarioName, url, outPath] = process.argv.slice(2);
const VIEWPORT = { width: 1024, height: 800, deviceScaleFactor: 1 };

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function open(browser, { captureEvery = 0 } = {}) {
  const page = await browser.newPage();
  const said = [];
  page.on('console', (m) => said.push(m.text()));
  page.on('pageerror', (e) => said.push('page error: ' + e.message));
  await page.setViewport(VIEWPORT);
  await page.evaluateOnNewDocument(hook + `;window.__vl.captureEvery = ${captureEvery};`);
  page.said = said;
  return page;
}

async function load(page, address) {
  await page.goto(address, { waitUntil: 'load' });
  await page.waitForSelector('.vl-window', { visible: true, timeout: 10000 });
}

// The window's frame and client canvas as laid out, in CSS pixels.
const geometry = (page) => page.evaluate(() => {
  const f = document.querySelector('.vl-window:not(.vl-message)');
  if (!f) return null;
  const c = f.querySelector('.vl-client');
  const fr = f.getBoundingClientRect(), cr = c.getBoundingClientRect();
  return { frame: [fr.x, fr.y, fr.width, fr.height], client: [cr.x, cr.y, cr.width, cr.height],
    canvas: [c.width, c.height], clientShown: getComputedStyle(c).display !== 'none',
    minimised: f.classList.contains('vl-minimised'), maximised: f.classList.contains('vl-maximised'),
    desk: [document.getElementById('vl-desk').clientWidth, document.getElementById('vl-desk').clientHeight],
    presents: window.__vl.presents.length };
});

const captureAfter = (page, n) => page.evaluate((k) => window.__vl.captureAfter(k), n);
const log = (page) => page.evaluate(() => ({ presents: window.__vl.presents, captures: window.__vl.captures }));

async function click(page, selector) {
  const e = await page.waitForSelector(selector, { visible: true, timeout: 5000 });
  await e.click();
}

async function exitCode(page) {
  await page.waitForSelector('#vl-status[data-exit-code]', { timeout: 10000 });
  return page.evaluate(() => ({
    code: Number(document.getElementById('vl-status').dataset.exitCode),
    text: document.getElementById('vl-status').textContent,
    windows: document.querySelectorAll('.vl-window').length,
  }));
}

const scenarios = {
  // Real time: twelve seconds of the running page.
  async run(browser) {
    const page = await open(browser, { captureEvery: 15 });
    await load(page, url);
    await sleep(12000);
    return { ...(await log(page)), said: page.said };
  },

  // Virtual time: the page's clock and timers advance only as the budget
  // allows, so the run is the same whatever the machine's load.
  async virtual(browser) {
    const page = await open(browser, { captureEvery: 15 });
    await load(page, url);
    const cdp = await page.createCDPSession();
    const expired = new Promise((r) => cdp.once('Emulation.virtualTimeBudgetExpired', r));
    await cdp.send('Emulation.setVirtualTimePolicy', { policy: 'advance', budget: 33000 });
    await expired;
    return { ...(await log(page)), said: page.said };
  },

  // Sizing edge, maximise, restore, minimise, restore: the frame's geometry
  // and the picture after each.
  async placement(browser) {
    const page = await open(browser);
    await load(page, url);
    const steps = [];
    const step = async (name) => {
      if (process.env.VL_DEBUG) console.error('step', name, JSON.stringify(await geometry(page)));
      const shot = await captureAfter(page, 3);
      steps.push({ name, geometry: await geometry(page), shot });
      if (process.env.VL_DEBUG) console.error('  then', JSON.stringify(steps[steps.length - 1].geometry));
    };
    await step('start');
    const corner = await (await page.$('.vl-edge-rb')).boundingBox();
    const x = corner.x + corner.width / 2, y = corner.y + corner.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 60, y - 200, { steps: 8 });
    await page.mouse.move(x + 96, y - 311, { steps: 4 });
    await page.mouse.up();
    await step('resized');
    await click(page, '.vl-max');
    await step('maximised');
    await click(page, '.vl-max');
    await step('unmaximised');
    await click(page, '.vl-min');
    await sleep(300);
    const folded = await geometry(page);
    await sleep(700);
    steps.push({ name: 'minimised', geometry: folded, later: await geometry(page) });
    await click(page, '.vl-min');
    await step('restored');
    return { steps, viewport: VIEWPORT, said: page.said };
  },

  // The client canvas on screens of several pixel ratios: its size in device
  // pixels, and the picture read back. The screen is tall enough for the whole
  // window at every ratio (at 1.5 a program pixel is two device pixels, 4/3 of
  // a page pixel), so the window keeps the size it asks for.
  async pixel_ratio(browser) {
    const seen = [];
    for (const ratio of [1, 1.25, 1.5, 2, 3]) {
      const page = await browser.newPage();
      await page.setViewport({ ...VIEWPORT, height: 1200, deviceScaleFactor: ratio });
      await page.evaluateOnNewDocument(hook);
      await load(page, url);
      const shot = await captureAfter(page, 3);
      seen.push({ ratio, shot, ...(await page.evaluate(() => {
        const c = document.querySelector('.vl-client');
        const r = c.getBoundingClientRect();
        return { canvas: [c.width, c.height], device: [r.width * devicePixelRatio, r.height * devicePixelRatio],
          rendering: getComputedStyle(c).imageRendering };
      })) });
      await page.close();
    }
    return { seen };
  },

  async close_box(browser) {
    const page = await open(browser);
    await load(page, url);
    await captureAfter(page, 2);
    await click(page, '.vl-close');
    return { ...(await exitCode(page)), said: page.said };
  },

  async alt_f4(browser) {
    const page = await open(browser);
    await load(page, url);
    await captureAfter(page, 2);
    await page.keyboard.down('Alt');
    await page.keyboard.press('F4');
    await page.keyboard.up('Alt');
    return { ...(await exitCode(page)), said: page.said };
  },

  // The sound control starts the loop; three seconds of what the page
  // scheduled are then rendered offline.
  async audio(browser) {
    const page = await open(browser);
    await load(page, url);
    await sleep(700);
    // A browser may let a page play before any gesture; then there is nothing to start.
    const before = await page.evaluate(() => ({ buffers: window.__vl.audio.length,
      states: window.__vl.live.map((c) => c.state) }));
    await click(page, '#vl-sound');
    await page.waitForFunction(() => document.getElementById('vl-sound').getAttribute('aria-pressed') === 'true',
      { timeout: 5000 });
    await sleep(3000);
    const info = await page.evaluate(() => ({
      contexts: window.__vl.contexts,
      starts: window.__vl.audio.map((a) => ({ when: a.when, called: a.called, currentTime: a.currentTime,
        frames: a.samples[0].length, rate: a.rate })),
      control: document.getElementById('vl-sound').textContent,
    }));
    const rendered = await page.evaluate(() => window.__vl.renderAudio());
    return { before, ...info, rendered, said: page.said };
  },

  // The test build without the frame strip and the backdrop: two boxes, one
  // at a time, the first answered with Enter, the second with a click, the
  // second when 23 ticks have fallen since the first came up (its step then
  // tells the ticks under the boxes from none). Then the first 30 puts.
  async boxes(browser) {
    const page = await open(browser, { captureEvery: 1 });
    await page.goto(url, { waitUntil: 'load' });
    const seen = [];
    for (const answer of ['enter', 'click']) {
      await page.waitForFunction(() => document.querySelector('.vl-message:not([data-vl-seen])'), { timeout: 10000 });
      const shown = await page.evaluate(() => {
        const boxes = [...document.querySelectorAll('.vl-message')];
        boxes.forEach((b) => { b.dataset.vlSeen = '1'; });
        const main = document.querySelector('.vl-window:not(.vl-message)');
        return { count: boxes.length, caption: boxes[0].querySelector('.vl-title').textContent,
          text: boxes[0].querySelector('.vl-message-text').textContent, t: performance.now(),
          mainShown: !!main && getComputedStyle(main).display !== 'none',
          covered: getComputedStyle(boxes[0].parentElement).position === 'fixed' };
      });
      if (answer === 'enter') await sleep(600);
      else await page.evaluate((t) => new Promise((r) => setTimeout(r, t + 2250 - performance.now())), seen[0].t);
      if (answer === 'enter') await page.keyboard.press('Enter');
      else await click(page, '.vl-message .vl-ok');
      await page.waitForFunction(() => !document.querySelector('.vl-message[data-vl-seen]'), { timeout: 5000 });
      seen.push({ ...shown, answered: await page.evaluate(() => performance.now()) });
    }
    await page.waitForFunction(() => window.__vl.captures.length >= 30, { timeout: 10000 });
    const { captures, presents } = await log(page);
    await page.keyboard.down('Alt');
    await page.keyboard.press('F4');
    await page.keyboard.up('Alt');
    return { seen, captures: captures.slice(0, 30), presents, exit: await exitCode(page), said: page.said };
  },
};

// The page's first picture: the first put that is not the white client.
async function firstFrame(browser) {
  const page = await open(browser);
  await load(page, url);
  await captureAfter(page, 3);
  return page.evaluate(() => ({
    presents: window.__vl.presents.slice(0, 3),
    nav: performance.getEntriesByType('navigation')[0].toJSON(),
  }));
}
scenarios.first_frame = firstFrame;

// A picture of the page with the sound on, as PNG at OUT.
scenarios.screenshot = async (browser) => {
  const page = await open(browser);
  await load(page, url);
  await click(page, '#vl-sound');
  await sleep(1500);
  await page.screenshot({ path: outPath, clip: { x: 0, y: 0, width: 520, height: 800 } });
  return null;
};

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  // Chromium's sandbox refuses to start as root, which is how CI runs; anyone else keeps it.
  args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
    '--autoplay-policy=document-user-activation-required', '--disable-gpu',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding'],
});
try {
  const scenario = scenarios[scenarioName];
  if (!scenario) throw new Error('no scenario ' + scenarioName);
  const result = await scenario(browser);
  if (result !== null) writeFileSync(outPath, JSON.stringify(result));
} finally {
  await browser.close();
}
