// Drives the web page in headless Chromium through one scenario and writes
// what it saw (canvas read-backs, put times, frame geometry, exit code,
// rendered audio) as JSON for the checks in run.py.
//
//   node driver.mjs SCENARIO URL OUT.json
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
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

// The program's own window: not a message box, not the frame shown while it loads.
const PROGRAM = '.vl-window:not(.vl-message):not(.vl-placeholder)';

async function load(page, address) {
  await page.goto(address, { waitUntil: 'load' });
  await page.waitForSelector(PROGRAM, { visible: true, timeout: 10000 });
}

// The window's frame and client canvas as laid out, in CSS pixels.
const geometry = (page) => page.evaluate(() => {
  const f = document.querySelector('.vl-window:not(.vl-message):not(.vl-placeholder)');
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
      opens: window.__vl.opens,
      starts: window.__vl.audio.map((a) => ({ when: a.when, called: a.called, currentTime: a.currentTime,
        frames: a.samples[0].length, rate: a.rate })),
      control: document.getElementById('vl-sound').textContent,
    }));
    const rendered = await page.evaluate(() => window.__vl.renderAudio());
    return { before, ...info, rendered, said: page.said };
  },

  // The test build without the frame strip and the backdrop: two boxes, one
  // at a time, the first answered with Enter, the second with a click, the
  // second when 22.5 ticks have fallen since the first came up (its step then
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
        const main = document.querySelector('.vl-window:not(.vl-message):not(.vl-placeholder)');
        return { count: boxes.length, caption: boxes[0].querySelector('.vl-title').textContent,
          text: boxes[0].querySelector('.vl-message-text').textContent,
          mainShown: !!main && getComputedStyle(main).display !== 'none',
          covered: getComputedStyle(boxes[0].parentElement).position === 'fixed' };
      });
      if (answer === 'enter') {
        await sleep(600);
        await page.keyboard.press('Enter');
      } else {
        // The pointer on OK beforehand, so that the click lands when it is meant to (a whole
        // click, found and aimed, takes a few tenths of a second on a busy machine).
        const ok = await (await page.waitForSelector('.vl-message .vl-ok', { visible: true, timeout: 5000 }))
          .boundingBox();
        await page.mouse.move(ok.x + ok.width / 2, ok.y + ok.height / 2);
        await page.evaluate(() => new Promise((r) => setTimeout(r, window.__vl.boxes[0].shown + 2250 - performance.now())));
        await page.mouse.down();
        await page.mouse.up();
      }
      await page.waitForFunction(() => !document.querySelector('.vl-message[data-vl-seen]'), { timeout: 5000 });
      seen.push(shown);
    }
    await page.waitForFunction(() => window.__vl.captures.length >= 30, { timeout: 10000 });
    const { captures, presents } = await log(page);
    const boxes = await page.evaluate(() => window.__vl.boxes);
    await page.keyboard.down('Alt');
    await page.keyboard.press('F4');
    await page.keyboard.up('Alt');
    return { seen, boxes, captures: captures.slice(0, 30), presents, exit: await exitCode(page), said: page.said };
  },
};

// ---- as a visitor ------------------------------------------------------------------------
// What follows reads the page only through the DevTools protocol's plain
// evaluation, which (unlike puppeteer's evaluate) gives the page no user
// activation: only the visitor's clicks, taps and keys do.
async function looker(page) {
  const cdp = await page.createCDPSession();
  const look = async (fn, ...args) => {
    const r = await cdp.send('Runtime.evaluate', { expression: `(${fn})(...${JSON.stringify(args)})`,
      returnByValue: true, awaitPromise: true, userGesture: false });
    if (r.exceptionDetails) throw new Error('in the page: ' + JSON.stringify(r.exceptionDetails).slice(0, 400));
    return r.result.value;
  };
  look.until = async (fn, what, ms = 10000, ...args) => {
    const end = Date.now() + ms;
    for (;;) {
      const v = await look(fn, ...args);
      if (v) return v;
      if (Date.now() > end) throw new Error('timed out waiting for ' + what);
      await sleep(50);
    }
  };
  look.cdp = cdp;
  return look;
}

// Rectangles as [x, y, width, height] in CSS pixels of the viewport.
const layout = (sel) => {
  const box = (e) => { if (!e) return null; const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; };
  const f = document.querySelector(sel);
  const shown = (e) => !!e && getComputedStyle(e).display !== 'none' && e.getClientRects().length > 0;
  return { frame: box(f), caption: box(f && f.querySelector('.vl-caption')),
    client: box(f && f.querySelector('.vl-client')), corner: box(f && f.querySelector('.vl-edge-rb')),
    buttons: f ? [...f.querySelectorAll('.vl-box')].map(box) : [],
    canvas: f ? [f.querySelector('.vl-client').width, f.querySelector('.vl-client').height] : null,
    maximised: !!f && f.classList.contains('vl-maximised'), minimised: !!f && f.classList.contains('vl-minimised'),
    bar: box(document.getElementById('vl-bar')), viewport: [innerWidth, innerHeight],
    client_area: [document.documentElement.clientWidth, document.documentElement.clientHeight],
    scroll: [scrollX, scrollY], page: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
    ratio: devicePixelRatio, presents: window.__vl ? window.__vl.presents.length : 0,
    sound: { text: document.getElementById('vl-sound').textContent, shown: shown(document.getElementById('vl-sound')),
      pressed: document.getElementById('vl-sound').getAttribute('aria-pressed') },
    again: shown(document.getElementById('vl-again')),
    loading: shown(f && f.querySelector('.vl-loading')) ? f.querySelector('.vl-loading').textContent : null };
};

const centre = (r) => [r[0] + r[2] / 2, r[1] + r[3] / 2];

async function visit(browser, viewport, { emulate = null, hookFirst = true } = {}) {
  const page = await browser.newPage();
  const said = [];
  page.on('console', (m) => said.push(m.text()));
  page.on('pageerror', (e) => said.push('page error: ' + e.message));
  if (emulate) await page.emulate(emulate);
  else await page.setViewport(viewport);
  if (hookFirst) await page.evaluateOnNewDocument(hook);
  page.said = said;
  page.look = await looker(page);
  return page;
}

async function arrive(page, address) {
  await page.goto(address, { waitUntil: 'load' });
  await page.look.until((sel) => {
    const f = document.querySelector(sel);
    return f && getComputedStyle(f).display !== 'none' && window.__vl.presents.length >= 2;
  }, 'the first picture', 10000, PROGRAM);
}

async function shoot(page, name) {
  if (process.env.VL_SHOTS) await page.screenshot({ path: join(process.env.VL_SHOTS, name + '.png') });
}

const PHONE = { viewport: { width: 375, height: 667, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  userAgent: 'Mozilla/5.0 (Linux; Android 13) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120 Mobile Safari/537.36' };

Object.assign(scenarios, {
  // A phone: the first tap on the picture starts the sound; the caption
  // follows a finger one to one; the sound control turns it off and on.
  async touch(browser) {
    const page = await visit(browser, null, { emulate: PHONE });
    const look = page.look;
    await arrive(page, url);
    await sleep(500);
    const state = () => look(() => ({ contexts: window.__vl.live.map((c) => c.state), buffers: window.__vl.audio.length,
      control: document.getElementById('vl-sound').textContent,
      pressed: document.getElementById('vl-sound').getAttribute('aria-pressed') }));
    const before = await state();
    const at = await look(layout, PROGRAM);
    await page.touchscreen.tap(...centre(at.client));
    await sleep(1200);
    const tapped = await state();
    const caption = centre(at.caption);
    await page.touchscreen.touchStart(caption[0] - 60, caption[1]);
    for (let k = 1; k <= 6; ++k) await page.touchscreen.touchMove(caption[0] - 60 + 4 * k, caption[1] + 10 * k);
    await page.touchscreen.touchEnd();
    await sleep(800);
    const dragged = await look(layout, PROGRAM);
    const control = await look(() => { const r = document.getElementById('vl-sound').getBoundingClientRect();
      return [r.x, r.y, r.width, r.height]; });
    await page.touchscreen.tap(...centre(control));
    await sleep(500);
    const off = await state();
    await page.touchscreen.tap(...centre(control));
    await sleep(500);
    const on = await state();
    return { before, tapped, off, on, start: at, dragged, said: page.said };
  },

  // The window at several sizes of browser window: where it is placed, that
  // the page scrolls to what does not fit, and a picture of each.
  async fit(browser) {
    const seen = [];
    for (const [name, viewport, emulate] of [
      ['375x667', null, PHONE],
      ['1366x768', { width: 1366, height: 768, deviceScaleFactor: 1 }],
      ['1920x1080', { width: 1920, height: 1080, deviceScaleFactor: 1 }],
      ['700x500', { width: 700, height: 500, deviceScaleFactor: 1 }]]) {
      const page = await visit(browser, viewport, { emulate });
      await arrive(page, url);
      await sleep(300);
      await shoot(page, 'page-' + name);
      const placed = await page.look(layout, PROGRAM);
      await page.look(() => window.scrollTo(document.documentElement.scrollWidth, document.documentElement.scrollHeight));
      await sleep(100);
      const scrolled = await page.look(layout, PROGRAM);
      seen.push({ name, placed, scrolled });
      await page.close();
    }
    return { seen };
  },

  // The browser window changes under the window: maximised, it follows; in
  // its normal place it is kept on the desk; a drag cannot take its caption
  // off the desk.
  async follow(browser) {
    const page = await visit(browser, { width: 700, height: 500, deviceScaleFactor: 1 });
    const look = page.look;
    await arrive(page, url);
    const steps = [];
    const step = async (name) => {
      await sleep(400);
      steps.push({ name, ...(await look(layout, PROGRAM)) });
    };
    await step('start 700x500');
    let at = await look(layout, PROGRAM);
    await page.mouse.click(...centre(at.buttons[1]));
    await step('maximised 700x500');
    await page.setViewport({ width: 1920, height: 1080, deviceScaleFactor: 1 });
    await step('maximised 1920x1080');
    at = await look(layout, PROGRAM);
    await page.mouse.click(...centre(at.buttons[1]));
    await step('restored 1920x1080');
    at = await look(layout, PROGRAM);
    // To the far right and bottom, then the browser window narrows under it.
    let c = centre(at.caption);
    await page.mouse.move(c[0] - 60, c[1]);
    await page.mouse.down();
    await page.mouse.move(c[0] + 1200, c[1] + 250, { steps: 10 });
    await page.mouse.up();
    await step('dragged right');
    await page.setViewport({ width: 1366, height: 768, deviceScaleFactor: 1 });
    await step('narrowed to 1366x768');
    at = await look(layout, PROGRAM);
    c = centre(at.caption);
    await page.mouse.move(c[0] - 60, c[1]);
    await page.mouse.down();
    await page.mouse.move(c[0] - 3000, c[1] - 900, { steps: 10 });
    await page.mouse.up();
    await step('dragged up and left');
    return { steps, said: page.said };
  },

  // The pixel ratio changes while the page runs, as a page zoom changes it:
  // with the width in CSS pixels. (Chromium's emulation tells the page
  // nothing of a ratio that changes alone.)
  async ratio_change(browser) {
    const page = await visit(browser, { width: 1024, height: 1200, deviceScaleFactor: 1 });
    await arrive(page, url);
    const seen = [];
    for (const [ratio, width] of [[1.5, 1000], [2, 1010], [1.25, 1020]]) {
      await page.setViewport({ width, height: 1200, deviceScaleFactor: ratio });
      await sleep(400);
      const shot = await page.evaluate(() => window.__vl.captureAfter(2));
      seen.push({ ratio, shot, ...(await page.look(() => {
        const c = document.querySelector('.vl-client');
        const r = c.getBoundingClientRect();
        return { canvas: [c.width, c.height], device: [r.width * devicePixelRatio, r.height * devicePixelRatio],
          at: [r.x * devicePixelRatio, r.y * devicePixelRatio], ratio: devicePixelRatio };
      })) });
    }
    return { seen };
  },

  // The keys: the browser's own stay the browser's; only the focused window
  // takes any.
  async keys(browser) {
    const page = await visit(browser, VIEWPORT);
    const look = page.look;
    await page.evaluateOnNewDocument(() => {
      window.__keys = [];
      window.addEventListener('keydown', (e) => window.__keys.push(e));
    });
    await arrive(page, url);
    const at = await look(layout, PROGRAM);
    await page.mouse.click(...centre(at.caption));
    // (Not F5 or Alt+Left: the browser would reload or go back for real.)
    const browserKeys = [['F1'], ['F3'], ['F6'], ['F11'], ['F12'], ['Control', 'KeyL'], ['Control', 'KeyF'],
      ['Alt', 'KeyD'], ['F4']];
    for (const combo of browserKeys) {
      for (const k of combo) await page.keyboard.down(k);
      for (const k of combo.slice().reverse()) await page.keyboard.up(k);
    }
    await sleep(200);
    const pressed = await look(() => window.__keys.map((e) => ({ key: e.key, code: e.code, alt: e.altKey,
      ctrl: e.ctrlKey, prevented: e.defaultPrevented })));
    const focusedFirst = await look(() => document.activeElement && document.activeElement.className);
    // The desk beside the window takes the focus from it: Alt+F4 is then the browser's.
    await page.mouse.click(at.frame[0] + at.frame[2] + 40, at.frame[1] + 100);
    await page.keyboard.down('Alt');
    await page.keyboard.press('F4');
    await page.keyboard.up('Alt');
    await sleep(600);
    const unfocused = await look(() => ({ running: !document.getElementById('vl-status').dataset.exitCode,
      prevented: window.__keys[window.__keys.length - 1].defaultPrevented }));
    await page.mouse.click(...centre(at.caption));
    await page.keyboard.down('Alt');
    await page.keyboard.press('F4');
    await page.keyboard.up('Alt');
    return { pressed, focusedFirst, unfocused, exit: await exitCode(page), said: page.said };
  },

  // The window's, the client's and the buttons' names as assistive
  // technology reads them, normal and maximised; the favicon; the page text.
  async names(browser) {
    const page = await visit(browser, VIEWPORT);
    await arrive(page, url);
    const tree = async () => {
      const { nodes } = await page.look.cdp.send('Accessibility.getFullAXTree');
      return nodes.filter((n) => !n.ignored && n.role && n.name && n.name.value)
        .map((n) => ({ role: n.role.value, name: n.name.value }));
    };
    const normal = await tree();
    const at = await page.look(layout, PROGRAM);
    await page.mouse.click(...centre(at.buttons[1]));
    await sleep(300);
    const maximised = await tree();
    const icon = await page.look(async () => {
      const link = document.querySelector('link[rel~="icon"]');
      const r = await fetch(link.href);
      const b = new Uint8Array(await r.arrayBuffer());
      let s = '';
      for (const v of b) s += String.fromCharCode(v);
      return { href: link.getAttribute('href'), data: btoa(s) };
    });
    const about = await page.look(() => document.getElementById('vl-about').textContent);
    return { normal, maximised, icon, about };
  },

  // With less motion asked for, the window starts folded to its caption and
  // nothing moves until the visitor restores it.
  async reduced_motion(browser) {
    const page = await visit(browser, VIEWPORT);
    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    await page.goto(url, { waitUntil: 'load' });
    await page.look.until((sel) => document.querySelector(sel), 'the window', 10000, PROGRAM);
    await sleep(1500);
    const folded = await page.look(layout, PROGRAM);
    await sleep(1000);
    const later = await page.look(layout, PROGRAM);
    await page.mouse.click(...centre(folded.buttons[0]));
    await sleep(800);
    const restored = await page.look(layout, PROGRAM);
    const shot = await page.evaluate(() => window.__vl.captureAfter(2));
    return { folded, later, restored, shot };
  },

  // The loading on a slow link: the frame with "Loading..." where the
  // window comes, then the window in its place.
  async loading(browser) {
    const page = await visit(browser, { width: 1366, height: 768, deviceScaleFactor: 1 });
    await page.look.cdp.send('Network.enable');
    await page.look.cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 150,
      downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 });
    const going = page.goto(url, { waitUntil: 'load', timeout: 60000 });
    const placeholder = await page.look.until(() => {
      const f = document.querySelector('.vl-placeholder');
      return f && document.readyState !== 'loading' && f.getBoundingClientRect().width > 0;
    }, 'the loading frame', 30000).then(() => page.look(layout, '.vl-placeholder'));
    await shoot(page, 'page-loading');
    await going;
    await page.look.until((sel) => document.querySelector(sel) && window.__vl.presents.length >= 2,
      'the first picture', 30000, PROGRAM);
    const program = await page.look(layout, PROGRAM);
    const left = await page.look(() => document.querySelectorAll('.vl-placeholder').length);
    return { placeholder, program, left };
  },

  // Loading fails: the .wasm answered 404, the glue script blocked, the
  // page opened from file:// (URL is then the file's), JavaScript off.
  async failures(browser) {
    const seen = [];
    const problem = () => {
      const p = document.getElementById('vl-problem');
      const n = document.querySelector('noscript');
      const r = p.getBoundingClientRect();
      return { shown: !p.hidden && r.width > 0 && r.height > 0, inside: r.x >= 0 && r.y >= 0 &&
        r.right <= innerWidth && r.bottom <= innerHeight, text: p.innerText, body: document.body.innerText,
        windows: document.querySelectorAll('.vl-window').length, noscript: !!n };
    };
    for (const [name, block] of [['wasm-404', /vintalume\.wasm$/], ['js-blocked', /vintalume\.js$/]]) {
      const page = await visit(browser, VIEWPORT);
      await page.setRequestInterception(true);
      page.on('request', (r) => {
        if (!block.test(r.url())) r.continue();
        else if (name === 'wasm-404') r.respond({ status: 404, contentType: 'text/plain', body: 'not found' });
        else r.abort('blockedbyclient');
      });
      await page.goto(url, { waitUntil: 'load' });
      await page.look.until(() => !document.getElementById('vl-problem').hidden, 'the message', 10000)
        .catch(() => null);
      await sleep(200);
      await shoot(page, 'page-failed-' + name);
      seen.push({ name, ...(await page.look(problem)) });
      await page.close();
    }
    const file = await visit(browser, VIEWPORT);
    await file.goto(process.env.VL_FILE_URL, { waitUntil: 'load' });
    await sleep(500);
    await shoot(file, 'page-failed-file');
    seen.push({ name: 'file', ...(await file.look(problem)) });
    await file.close();
    const off = await visit(browser, VIEWPORT, { hookFirst: false });
    await off.setJavaScriptEnabled(false);
    await off.goto(url, { waitUntil: 'load' });
    await shoot(off, 'page-failed-noscript');
    const { nodes } = await off.look.cdp.send('Accessibility.getFullAXTree');
    seen.push({ name: 'noscript', text: nodes.filter((n) => n.role && n.role.value === 'StaticText')
      .map((n) => n.name.value).join(' ') });
    await off.close();
    return { seen };
  },

  // Closed with its close box: the page says so, the sound control goes,
  // and "Start again" starts the program again without a reload.
  async again(browser) {
    const page = await visit(browser, VIEWPORT);
    const look = page.look;
    await arrive(page, url);
    const navigations = await look(() => performance.getEntriesByType('navigation').length);
    let at = await look(layout, PROGRAM);
    await page.mouse.click(...centre(at.buttons[2]));
    const first = await exitCode(page);
    await sleep(300);
    await shoot(page, 'page-closed');
    const closed = await look(layout, PROGRAM);
    const button = await look(() => { const r = document.getElementById('vl-again').getBoundingClientRect();
      return [r.x, r.y, r.width, r.height]; });
    const presents = await look(() => window.__vl.presents.length);
    await page.mouse.click(...centre(button));
    await look.until((n) => window.__vl.presents.length >= n + 2, 'a picture after the start', 10000, presents);
    const shot = await page.evaluate(() => window.__vl.captureAfter(3));
    const restarted = await look(layout, PROGRAM);
    const status = await look(() => document.getElementById('vl-status').textContent);
    const sameDocument = await look(() => performance.getEntriesByType('navigation').length) === navigations &&
      await look(() => !!window.__vl);
    at = await look(layout, PROGRAM);
    await page.mouse.click(...centre(at.buttons[2]));
    const second = await exitCode(page);
    return { first, closed, restarted, status, shot, sameDocument, second, said: page.said };
  },
});

// The page's first picture: the first put that is not the white client.
// On the slow link (VL_SLOW=1) the page loads as over a slow 4G connection:
// 1.6 Mbit/s down, 150 ms each way round.
async function firstFrame(browser) {
  const page = await visit(browser, { width: 1366, height: 768, deviceScaleFactor: 1 });
  if (process.env.VL_SLOW) {
    await page.look.cdp.send('Network.enable');
    await page.look.cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await page.look.cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 150,
      downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 });
  }
  await page.goto(url, { waitUntil: 'load', timeout: 60000 });
  await page.look.until(() => window.__vl.presents.length >= 3, 'three pictures', 30000);
  return page.look(() => ({
    presents: window.__vl.presents.slice(0, 3),
    nav: performance.getEntriesByType('navigation')[0].toJSON(),
    resources: performance.getEntriesByType('resource').map((r) => ({ name: r.name, start: r.startTime,
      end: r.responseEnd, transfer: r.transferSize, body: r.decodedBodySize })),
  }));
}
scenarios.first_frame = firstFrame;

// The CPU time of every process of the browser over VL_CPU_SECONDS (30)
// with the page (or the picture page) at 1366 x 768 and ratio VL_RATIO (1),
// after a few seconds to settle. Reads /proc: Linux only.
scenarios.cpu = async (browser) => {
  const ratio = Number(process.env.VL_RATIO || 1), seconds = Number(process.env.VL_CPU_SECONDS || 30);
  const page = await visit(browser, { width: 1366, height: 768, deviceScaleFactor: ratio }, { hookFirst: false });
  await page.goto(url, { waitUntil: 'load' });
  await sleep(4000);
  const root = browser.process().pid;
  const tree = () => {
    const stat = {};
    for (const name of readdirSync('/proc')) {
      if (!/^[0-9]+$/.test(name)) continue;
      try {
        const text = readFileSync('/proc/' + name + '/stat', 'utf8');
        const f = text.slice(text.lastIndexOf(')') + 2).split(' ');
        const type = /--type=([a-z-]+)/.exec(readFileSync('/proc/' + name + '/cmdline', 'utf8'));
        stat[name] = { ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]),
          kind: type ? type[1] : text.slice(text.indexOf('(') + 1, text.lastIndexOf(')')) };
      } catch (e) { /* gone */ }
    }
    const inside = new Set([String(root)]);
    for (let grew = true; grew;) {
      grew = false;
      for (const [pid, s] of Object.entries(stat))
        if (!inside.has(pid) && inside.has(String(s.ppid))) { inside.add(pid); grew = true; }
    }
    const out = {};
    for (const pid of inside) if (stat[pid]) out[pid] = stat[pid];
    return out;
  };
  const before = tree();
  const t0 = Date.now();
  await sleep(seconds * 1000);
  const after = tree();
  const wall = (Date.now() - t0) / 1000;
  const hz = 100;  // USER_HZ on Linux
  const processes = Object.entries(after).map(([pid, s]) => ({ pid, kind: s.kind,
    seconds: (s.ticks - (before[pid] ? before[pid].ticks : 0)) / hz }));
  return { ratio, wall, processes, total: processes.reduce((a, p) => a + p.seconds, 0) };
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
