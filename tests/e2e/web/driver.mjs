// Drives the web page in one engine (VL_ENGINE: chromium, firefox or webkit)
// through one scenario and writes what it saw (canvas read-backs, put times,
// frame geometry, exit code, rendered audio, the accessibility checker's
// findings) as JSON for the checks in run.py. Chromium and Firefox (over
// WebDriver BiDi) are driven by puppeteer-core, WebKitGTK by its WebDriver
// (webkit.mjs). The page is served by the test's server (harness/web_pages.py), whose
// folders are the ways it is served: page/ with the test's watching script
// first in its head, test/ the test build, wasm-404/ and the others a fault.
//
//   node driver.mjs SCENARIO ADDRESS OUT.json
// ADDRESS is the test server's (the page's own for the measuring scenarios).
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { newWebKitPage } from './webkit.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [scenarioName, url, outPath] = process.argv.slice(2);
const ENGINE = process.env.VL_ENGINE || 'chromium';
const VIEWPORT = { width: 1024, height: 800, deviceScaleFactor: 1 };
const at = (mode, query = '') => `${url}/${mode}/${query}`;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- the engines -----------------------------------------------------------------------
// What a scenario may ask of a page besides its size: a phone (touch, ratio
// 2), less motion, no JavaScript. Firefox takes the last two as preferences at
// its start, WebKitGTK from the toolkit's settings and its own: a browser of
// their own for that page.
function firefoxPrefs({ reducedMotion = false, noScript = false } = {}) {
  return {
    // A page may play only after the visitor's activation, as Chromium is told below.
    'media.autoplay.default': 1, 'media.autoplay.blocking_policy': 0,
    // The page's timers in a tab the driver is not looking at are not slowed down.
    'dom.min_background_timeout_value': 4, 'dom.timeout.enable_budget_timer_throttling': false,
    'ui.prefersReducedMotion': reducedMotion ? 1 : 0,
    'javascript.enabled': !noScript,
  };
}

const launched = [];  // browsers, and WebKit's pages (each its own), closed at the end
async function launch(options = {}) {
  let b;
  if (ENGINE === 'chromium') {
    b = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: true,
      // Chromium's sandbox refuses to start as root, which is how CI runs; anyone else keeps it.
      args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
        '--autoplay-policy=document-user-activation-required', '--disable-gpu',
        '--disable-background-timer-throttling', '--disable-renderer-backgrounding'],
    });
  } else if (ENGINE === 'firefox') {
    b = await puppeteer.launch({ browser: 'firefox', protocol: 'webDriverBiDi', headless: true,
      executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr', extraPrefsFirefox: firefoxPrefs(options) });
  } else {
    throw new Error('no engine ' + ENGINE);
  }
  launched.push(b);
  return b;
}
let shared = null;

// The page's reads for the checks, with no activation of the visitor's: only
// the visitor's clicks, taps and keys give one (puppeteer's evaluate does, and
// hid a touch fault once).
function looker(page, cdp) {
  let look;
  if (ENGINE === 'chromium') {
    look = async (fn, ...args) => {
      const r = await cdp.send('Runtime.evaluate', { expression: `(${fn})(...${JSON.stringify(args)})`,
        returnByValue: true, awaitPromise: true, userGesture: false });
      if (r.exceptionDetails) throw new Error('in the page: ' + JSON.stringify(r.exceptionDetails).slice(0, 400));
      return r.result.value;
    };
  } else {
    // Firefox: WebDriver BiDi's own evaluation, with its user activation off.
    look = async (fn, ...args) => {
      const realm = page.mainFrame().mainRealm().realm;
      const r = await realm.evaluate(`Promise.resolve((${fn})(...${JSON.stringify(args)}))
        .then((v) => JSON.stringify(v === undefined ? null : v))`, true, { userActivation: false, resultOwnership: 'none' });
      if (r.type === 'exception') throw new Error('in the page: ' + JSON.stringify(r.exceptionDetails).slice(0, 400));
      return JSON.parse(r.result.value);
    };
  }
  return look;
}

function withUntil(look) {
  look.until = async (fn, what, ms = 10000, ...args) => {
    const end = Date.now() + ms * (ENGINE === 'chromium' ? 1 : 2);
    for (;;) {
      const v = await look(fn, ...args);
      if (v) return v;
      if (Date.now() > end) throw new Error('timed out waiting for ' + what);
      await sleep(50);
    }
  };
  return look;
}

const PHONE_UA = 'Mozilla/5.0 (Linux; Android 13) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120 Mobile Safari/537.36';

// A new page in the engine, `viewport` in CSS pixels at its ratio.
async function visit(viewport = VIEWPORT, { phone = false, reducedMotion = false, noScript = false } = {}) {
  // (MiniBrowser's window is no narrower than a viewport of 447: WebKit's phone is 450 wide.)
  if (phone) viewport = { width: ENGINE === 'webkit' ? 450 : 375, height: 667, deviceScaleFactor: 2, isMobile: true,
    hasTouch: true };
  let page;
  if (ENGINE === 'webkit') {
    const env = {};
    if (reducedMotion) {
      // WebKitGTK reads less motion from the toolkit's animations setting.
      const config = mkdtempSync(join(tmpdir(), 'vl-gtk-'));
      mkdirSync(join(config, 'gtk-3.0'));
      writeFileSync(join(config, 'gtk-3.0', 'settings.ini'), '[Settings]\ngtk-enable-animations=false\n');
      env.XDG_CONFIG_HOME = config;
    }
    page = await newWebKitPage({ ratio: viewport.deviceScaleFactor || 1, env, noScript });
    launched.push(page);
    await page.setViewport(viewport);
    page.look = withUntil(page.look.bind(page));
    return page;
  }
  let browser;
  if (ENGINE === 'firefox' && (reducedMotion || noScript)) browser = await launch({ reducedMotion, noScript });
  else browser = shared || (shared = await launch());
  page = await browser.newPage();
  const said = [];
  page.on('console', (m) => said.push(m.text()));
  page.on('pageerror', (e) => said.push('page error: ' + e.message));
  page.said = said;
  if (ENGINE === 'chromium') {
    if (phone) await page.emulate({ viewport, userAgent: PHONE_UA });
    else await page.setViewport(viewport);
    if (reducedMotion) await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    if (noScript) await page.setJavaScriptEnabled(false);
  } else {
    await page.setViewport(viewport);
  }
  const cdp = ENGINE === 'chromium' ? await page.createCDPSession() : null;
  page.cdp = cdp;
  page.look = withUntil(looker(page, cdp));
  return page;
}

// ---- reading the page --------------------------------------------------------------------
// The program's own window: not a message box, not the frame shown while it loads.
const PROGRAM = '.vl-window:not(.vl-message):not(.vl-placeholder)';

// Rectangles as [x, y, width, height] in CSS pixels of the viewport.
const layout = (sel) => {
  const box = (e) => { if (!e) return null; const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; };
  const f = document.querySelector(sel);
  const shown = (e) => !!e && getComputedStyle(e).display !== 'none' && e.getClientRects().length > 0;
  const c = f && f.querySelector('.vl-client');
  return { frame: box(f), caption: box(f && f.querySelector('.vl-caption')),
    client: box(c), corner: box(f && f.querySelector('.vl-edge-rb')),
    buttons: f ? [...f.querySelectorAll('.vl-box')].map(box) : [], menuButton: box(f && f.querySelector('.vl-sys')),
    canvas: c ? [c.width, c.height] : null, clientShown: shown(c),
    maximised: !!f && f.classList.contains('vl-maximised'), minimised: !!f && f.classList.contains('vl-minimised'),
    bar: box(document.getElementById('vl-bar')), viewport: [innerWidth, innerHeight],
    desk: [document.getElementById('vl-desk').clientWidth, document.getElementById('vl-desk').clientHeight],
    client_area: [document.documentElement.clientWidth, document.documentElement.clientHeight],
    scroll: [scrollX, scrollY], page: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
    ratio: devicePixelRatio, presents: window.__vl ? window.__vl.presents.length : 0,
    sound: { text: document.getElementById('vl-sound').textContent, shown: shown(document.getElementById('vl-sound')),
      pressed: document.getElementById('vl-sound').getAttribute('aria-pressed') },
    again: shown(document.getElementById('vl-again')), title: document.title,
    focused: document.activeElement ? (document.activeElement.getAttribute('aria-label') ||
      document.activeElement.className || document.activeElement.id || document.activeElement.tagName) : null,
    loading: shown(f && f.querySelector('.vl-loading')) ? f.querySelector('.vl-loading').textContent : null };
};
const centre = (r) => [r[0] + r[2] / 2, r[1] + r[3] / 2];
const rectOf = (sel) => { const e = document.querySelector(sel); if (!e) return null;
  const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; };
const record = () => ({ presents: window.__vl.presents, captures: window.__vl.captures, violations: window.__vl.violations });
const captureAfter = (page, n) => page.look((k) => window.__vl.captureAfter(k), n);

async function arrive(page, address, pictures = 2) {
  await page.goto(address, { waitUntil: 'load', timeout: 60000 });
  await page.look.until((sel, n) => {
    const f = document.querySelector(sel);
    return f && getComputedStyle(f).display !== 'none' && window.__vl && window.__vl.presents.length >= n;
  }, 'the first picture', 15000, PROGRAM, pictures);
}

async function click(page, selector) {
  const r = await page.look.until((sel) => {
    const e = document.querySelector(sel);
    if (!e || getComputedStyle(e).display === 'none') return null;
    const b = e.getBoundingClientRect();
    return b.width > 0 ? [b.x, b.y, b.width, b.height] : null;
  }, selector, 5000, selector);
  await page.mouse.click(...centre(r));
}

// Until the sound control reads `want` (a device may take a second to open
// again); the checks then say what it read.
async function pressedAs(page, want) {
  await page.look.until((w) => document.getElementById('vl-sound').getAttribute('aria-pressed') === w,
    'the sound control pressed ' + want, 5000, want).catch(() => null);
}

async function altF4(page) {
  await page.keyboard.down('Alt');
  await page.keyboard.press('F4');
  await page.keyboard.up('Alt');
}

async function exitCode(page) {
  await page.look.until(() => document.getElementById('vl-status').dataset.exitCode !== undefined, 'the exit code', 10000);
  return page.look(() => ({
    code: Number(document.getElementById('vl-status').dataset.exitCode),
    text: document.getElementById('vl-status').textContent,
    windows: document.querySelectorAll('.vl-window').length,
  }));
}

async function shoot(page, name) {
  if (process.env.VL_SHOTS) await page.screenshot({ path: join(process.env.VL_SHOTS, name + '.png') });
}

// The accessibility checker (axe-core, served beside the page) on the page as
// it stands: its violations, and the role and name it computes for each
// element that has one (its own reading of the accessible-name rules, the same
// in every engine).
async function audit(page) {
  await page.look(() => !!window.axe || new Promise((resolve, reject) => {
    const s = document.createElement('script');
    s.src = '/vl-axe.js';
    s.onload = () => resolve(true);
    s.onerror = () => reject(new Error('axe-core did not load'));
    document.head.appendChild(s);
  }));
  return page.look(async () => {
    const r = await window.axe.run(document, { resultTypes: ['violations'] });
    const violations = r.violations.map((v) => ({ id: v.id, impact: v.impact, help: v.help,
      nodes: v.nodes.map((n) => n.target.join(' ')).slice(0, 5) }));
    window.axe.setup(document);
    const named = [];
    for (const e of document.querySelectorAll('*')) {
      const role = window.axe.commons.aria.getRole(e);
      if (!role || window.axe.commons.dom.isHiddenForEveryone(e)) continue;
      const name = window.axe.commons.text.accessibleTextVirtual(window.axe.utils.getNodeFromTree(e));
      if (name) named.push({ role, name, pressed: e.getAttribute('aria-pressed') });
    }
    window.axe.teardown();
    return { violations, named };
  });
}

// ---- the scenarios -----------------------------------------------------------------------
const scenarios = {
  // Real time: twelve seconds of the running page.
  async run() {
    const page = await visit();
    await arrive(page, at('page', '?capture=15'));
    await sleep(12000);
    return { ...(await page.look(record)), said: page.said };
  },

  // Virtual time (Chromium's): the page's clock and timers advance only as
  // the budget allows, so the run is the same whatever the machine's load.
  async virtual() {
    const page = await visit();
    await arrive(page, at('page', '?capture=15'));
    const expired = new Promise((r) => page.cdp.once('Emulation.virtualTimeBudgetExpired', r));
    await page.cdp.send('Emulation.setVirtualTimePolicy', { policy: 'advance', budget: 33000 });
    await expired;
    return { ...(await page.look(record)), said: page.said };
  },

  // Sizing edge, maximise, restore, minimise, restore: the frame's geometry
  // and the picture after each.
  async placement() {
    const page = await visit();
    await arrive(page, at('page'));
    const steps = [];
    const step = async (name) => {
      const shot = await captureAfter(page, 3);
      steps.push({ name, geometry: await page.look(layout, PROGRAM), shot });
    };
    await step('start');
    const corner = (await page.look(layout, PROGRAM)).corner;
    const [x, y] = centre(corner);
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
    const folded = await page.look(layout, PROGRAM);
    await sleep(700);
    steps.push({ name: 'minimised', geometry: folded, later: await page.look(layout, PROGRAM) });
    await click(page, '.vl-min');
    await step('restored');
    return { steps, said: page.said };
  },

  // The client canvas on screens of several pixel ratios: its size in device
  // pixels, and the picture read back. The screen is tall enough for the whole
  // window at every ratio (at 1.5 a program pixel is two device pixels, 4/3 of
  // a page pixel), so the window keeps the size it asks for. WebKitGTK has
  // only the toolkit's whole scales.
  async pixel_ratio() {
    const seen = [];
    for (const ratio of ENGINE === 'webkit' ? [1, 2, 3] : [1, 1.25, 1.5, 2, 3]) {
      const page = await visit({ ...VIEWPORT, height: ENGINE === 'webkit' ? 760 : 1200, deviceScaleFactor: ratio });
      await arrive(page, at('page'));
      const shot = await captureAfter(page, 3);
      seen.push({ ratio, shot, ...(await page.look(() => {
        const c = document.querySelector('.vl-client');
        const r = c.getBoundingClientRect();
        return { canvas: [c.width, c.height], device: [r.width * devicePixelRatio, r.height * devicePixelRatio],
          rendering: getComputedStyle(c).imageRendering, seen: devicePixelRatio };
      })) });
      await page.close();
    }
    return { seen };
  },

  async close_box() {
    const page = await visit();
    await arrive(page, at('page'));
    await captureAfter(page, 2);
    await click(page, '.vl-close');
    return { ...(await exitCode(page)), said: page.said };
  },

  async alt_f4() {
    const page = await visit();
    await arrive(page, at('page'));
    await captureAfter(page, 2);
    await click(page, PROGRAM + ' .vl-title');
    await altF4(page);
    return { ...(await exitCode(page)), said: page.said };
  },

  // The sound control starts the loop; three seconds of what the page
  // scheduled are then rendered offline.
  async audio() {
    const page = await visit();
    await arrive(page, at('page'));
    await sleep(700);
    // A browser may let a page play before any gesture; then there is nothing to start.
    const before = await page.look(() => ({ buffers: window.__vl.audio.length,
      states: window.__vl.live.map((c) => c.state) }));
    await click(page, '#vl-sound');
    await page.look.until(() => document.getElementById('vl-sound').getAttribute('aria-pressed') === 'true',
      'the sound control pressed', 5000);
    await sleep(3000);
    const info = await page.look(() => ({
      contexts: window.__vl.contexts,
      opens: window.__vl.opens,
      starts: window.__vl.audio.map((a) => ({ when: a.when, called: a.called, currentTime: a.currentTime,
        frames: a.samples[0].length, rate: a.rate })),
      control: document.getElementById('vl-sound').textContent,
    }));
    // WebKitGTK's clock may stand still while the sound server fills its buffer and then leap
    // past what was scheduled: the schedule then resumes after a gap, from the program's clock.
    // What is mixed starts after such a gap, where the clock has run.
    const from = ENGINE !== 'webkit' ? 0 : await page.look(() => {
      const a = window.__vl.audio;
      for (let k = 1; k < a.length; ++k) {
        if (a[k - 1].currentTime - a[0].currentTime > 0.05) break;  // it ran: no leap
        if (a[k].when > a[k - 1].when + a[k - 1].samples[0].length / a[k - 1].rate + 1e-4) return k;
      }
      return 0;
    });
    const rendered = await page.look((k) => window.__vl.renderAudio(k), from);
    return { before, ...info, from, rendered, said: page.said };
  },

  // The test build without the frame strip and the backdrop: two boxes, one
  // at a time, the first answered with Enter, the second with a click, the
  // second when 22.5 ticks have fallen since the first came up (its step then
  // tells the ticks under the boxes from none). Then the first 30 puts.
  async boxes() {
    const page = await visit();
    await page.goto(at('test', '?capture=1'), { waitUntil: 'load' });
    const seen = [];
    for (const answer of ['enter', 'click']) {
      await page.look.until(() => document.querySelector('.vl-message:not([data-vl-seen])'), 'a message box', 10000);
      const shown = await page.look(() => {
        const boxes = [...document.querySelectorAll('.vl-message')];
        boxes.forEach((b) => { b.dataset.vlSeen = '1'; });
        const main = document.querySelector('.vl-window:not(.vl-message):not(.vl-placeholder)');
        return { count: boxes.length, caption: boxes[0].querySelector('.vl-title').textContent,
          text: boxes[0].querySelector('.vl-message-text').textContent,
          mainShown: !!main && getComputedStyle(main).display !== 'none',
          covered: getComputedStyle(boxes[0].parentElement).position === 'fixed' };
      });
      if (answer === 'enter') {
        seen.push({ ...shown, audit: await audit(page) });
        await sleep(600);
        await page.keyboard.press('Enter');
      } else {
        // The pointer on OK beforehand, so that the click lands when it is meant to (a whole
        // click, found and aimed, takes a few tenths of a second on a busy machine).
        const ok = await page.look(rectOf, '.vl-message .vl-ok');
        await page.mouse.move(...centre(ok));
        await page.look(() => new Promise((r) => setTimeout(r, window.__vl.boxes[0].shown + 2250 - performance.now())));
        await page.mouse.down();
        await page.mouse.up();
        seen.push(shown);
      }
      await page.look.until(() => !document.querySelector('.vl-message[data-vl-seen]'), 'the box gone', 5000);
    }
    await page.look.until(() => window.__vl.captures.length >= 30, 'thirty pictures', 10000);
    const { captures, presents } = await page.look(record);
    const boxes = await page.look(() => window.__vl.boxes);
    await click(page, PROGRAM + ' .vl-title');
    await altF4(page);
    return { seen, boxes, captures: captures.slice(0, 30), presents, exit: await exitCode(page), said: page.said };
  },

  // A phone: the first tap on the picture starts the sound; the caption
  // follows a finger one to one; the sound control turns it off and on.
  async touch() {
    const page = await visit(undefined, { phone: true });
    const look = page.look;
    await arrive(page, at('page'));
    await sleep(500);
    const state = () => look(() => ({ contexts: window.__vl.live.map((c) => c.state), buffers: window.__vl.audio.length,
      control: document.getElementById('vl-sound').textContent,
      pressed: document.getElementById('vl-sound').getAttribute('aria-pressed') }));
    const before = await state();
    const start = await look(layout, PROGRAM);
    await page.touchscreen.tap(...centre(start.client));
    await pressedAs(page, 'true');
    await sleep(500);
    const tapped = await state();
    const caption = centre(start.caption);
    await page.touchscreen.touchStart(caption[0] - 60, caption[1]);
    for (let k = 1; k <= 6; ++k) await page.touchscreen.touchMove(caption[0] - 60 + 4 * k, caption[1] + 10 * k);
    await page.touchscreen.touchEnd();
    await sleep(800);
    const dragged = await look(layout, PROGRAM);
    const control = await look(rectOf, '#vl-sound');
    // The control reads its new state at once; the context follows when the device has.
    const settled = (want) => look.until((w) => window.__vl.live.every((c) => c.state === w),
      'the sound ' + want, 5000, want).catch(() => null);
    await page.touchscreen.tap(...centre(control));
    await pressedAs(page, 'false');
    await settled('suspended');
    const off = await state();
    await page.touchscreen.tap(...centre(control));
    await pressedAs(page, 'true');
    await settled('running');
    const on = await state();
    return { before, tapped, off, on, start, dragged, said: page.said };
  },

  // The window at several sizes of browser window: where it is placed, that
  // the page scrolls to what does not fit, and a picture of each.
  async fit() {
    const seen = [];
    for (const [name, viewport, phone] of [
      ['375x667', null, true],
      ['1366x768', { width: 1366, height: 768, deviceScaleFactor: 1 }],
      ['1920x1080', { width: 1920, height: 1080, deviceScaleFactor: 1 }],
      ['700x500', { width: 700, height: 500, deviceScaleFactor: 1 }]]) {
      const page = await visit(viewport || undefined, { phone });
      await arrive(page, at('page'));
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
  async follow() {
    const page = await visit({ width: 700, height: 500, deviceScaleFactor: 1 });
    const look = page.look;
    await arrive(page, at('page'));
    const steps = [];
    const step = async (name) => {
      await sleep(400);
      steps.push({ name, ...(await look(layout, PROGRAM)) });
    };
    await step('start 700x500');
    let now = await look(layout, PROGRAM);
    await page.mouse.click(...centre(now.buttons[1]));
    await step('maximised 700x500');
    await page.setViewport({ width: 1920, height: 1080, deviceScaleFactor: 1 });
    await step('maximised 1920x1080');
    now = await look(layout, PROGRAM);
    await page.mouse.click(...centre(now.buttons[1]));
    await step('restored 1920x1080');
    now = await look(layout, PROGRAM);
    // To the far right and bottom, then the browser window narrows under it.
    let c = centre(now.caption);
    await page.mouse.move(c[0] - 60, c[1]);
    await page.mouse.down();
    await page.mouse.move(c[0] + 1200, c[1] + 250, { steps: 10 });
    await page.mouse.up();
    await step('dragged right');
    await page.setViewport({ width: 1366, height: 768, deviceScaleFactor: 1 });
    await step('narrowed to 1366x768');
    now = await look(layout, PROGRAM);
    c = centre(now.caption);
    await page.mouse.move(c[0] - 60, c[1]);
    await page.mouse.down();
    await page.mouse.move(Math.max(1, c[0] - 3000), Math.max(1, c[1] - 900), { steps: 10 });
    await page.mouse.up();
    await step('dragged up and left');
    return { steps, said: page.said };
  },

  // The pixel ratio changes while the page runs, as a page zoom changes it:
  // with the width in CSS pixels. (Chromium's emulation tells the page
  // nothing of a ratio that changes alone.)
  async ratio_change() {
    const page = await visit({ width: 1024, height: 1200, deviceScaleFactor: 1 });
    await arrive(page, at('page'));
    const seen = [];
    for (const [ratio, width] of [[1.5, 1000], [2, 1010], [1.25, 1020]]) {
      await page.setViewport({ width, height: 1200, deviceScaleFactor: ratio });
      await sleep(400);
      const shot = await captureAfter(page, 2);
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
  // takes any; a Tab does not start the sound, Enter does; a caption box
  // pressed from the keyboard keeps the focus; the window's menu moves and
  // sizes the window by the arrow keys.
  async keys() {
    const page = await visit();
    const look = page.look;
    await arrive(page, at('page'));
    await look(() => {
      window.__keys = [];
      window.addEventListener('keydown', (e) => window.__keys.push({ key: e.key, code: e.code, alt: e.altKey,
        ctrl: e.ctrlKey, prevented: e.defaultPrevented }));
    });
    const sound = () => look(() => ({ contexts: window.__vl.live.map((c) => c.state), buffers: window.__vl.audio.length }));
    const start = await look(layout, PROGRAM);
    // Tab through the page: nothing plays.
    for (let k = 0; k < 4; ++k) await page.keyboard.press('Tab');
    await page.keyboard.press('ArrowDown');
    await sleep(400);
    const tabbed = await sound();
    // To the maximise box by Tab from the window, and Enter on it, twice.
    await look(() => document.querySelector('.vl-window:not(.vl-message):not(.vl-placeholder)').focus());
    const order = [];
    for (let k = 0; k < 3; ++k) {
      await page.keyboard.press('Tab');
      order.push(await look(() => document.activeElement.getAttribute('aria-label')));
    }
    await page.keyboard.press('Enter');
    await pressedAs(page, 'true');
    const maximised = await look(layout, PROGRAM);
    const entered = await sound();
    await page.keyboard.press('Enter');
    await sleep(300);
    const restored = await look(layout, PROGRAM);
    // The window's menu from the keyboard: Move, three steps right and one down, Enter.
    await look(() => document.querySelector('.vl-window:not(.vl-message):not(.vl-placeholder)').focus());
    await page.keyboard.down('Alt');
    await page.keyboard.press(' ');
    await page.keyboard.up('Alt');
    await sleep(100);
    const menu = await look(() => [...document.querySelectorAll('.vl-menu [role=menuitem]')].map((e) =>
      ({ name: e.textContent, disabled: e.getAttribute('aria-disabled') === 'true', focused: e === document.activeElement })));
    await page.keyboard.press('Enter');
    for (const k of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowDown']) await page.keyboard.press(k);
    await page.keyboard.press('Enter');
    await sleep(200);
    const moved = await look(layout, PROGRAM);
    // Size: two steps narrower and one taller, Enter; the program gets the new client.
    await look(() => document.querySelector('.vl-window:not(.vl-message):not(.vl-placeholder) .vl-sys').focus());
    await page.keyboard.press('Enter');
    await sleep(100);
    for (const k of ['ArrowDown', 'Enter']) await page.keyboard.press(k);
    for (const k of ['ArrowLeft', 'ArrowLeft', 'ArrowDown']) await page.keyboard.press(k);
    await page.keyboard.press('Enter');
    await sleep(300);
    const shot = await captureAfter(page, 2);
    const sized = await look(layout, PROGRAM);
    // Move again, and Escape: back where it was.
    await page.keyboard.down('Alt');
    await page.keyboard.press(' ');
    await page.keyboard.up('Alt');
    for (const k of ['Enter', 'ArrowLeft', 'ArrowLeft', 'Escape']) await page.keyboard.press(k);
    await sleep(200);
    const escaped = await look(layout, PROGRAM);
    // The browser's keys with the focus on the window.
    await click(page, PROGRAM + ' .vl-title');
    const focusedFirst = await look(() => document.activeElement && document.activeElement.className);
    await look(() => { window.__keys = []; });
    // (Not F5 or Alt+Left: the browser would reload or go back for real.)
    const browserKeys = [['F1'], ['F3'], ['F6'], ['F11'], ['F12'], ['Control', 'KeyL'], ['Control', 'KeyF'],
      ['Alt', 'KeyD'], ['F4']];
    for (const combo of browserKeys) {
      for (const k of combo) await page.keyboard.down(k);
      for (const k of combo.slice().reverse()) await page.keyboard.up(k);
    }
    await sleep(200);
    const pressed = await look(() => window.__keys);
    // The desk beside the window takes the focus from it: Alt+F4 is then the browser's.
    const f = (await look(layout, PROGRAM)).frame;
    await page.mouse.click(f[0] + f[2] + 40, f[1] + 100);
    await altF4(page);
    await sleep(600);
    const unfocused = await look(() => ({ running: !document.getElementById('vl-status').dataset.exitCode,
      prevented: window.__keys[window.__keys.length - 1].prevented }));
    await click(page, PROGRAM + ' .vl-title');
    await altF4(page);
    return { start, tabbed, order, maximised, entered, restored, menu, moved, sized, shot, escaped, pressed,
      focusedFirst, unfocused, exit: await exitCode(page), said: page.said };
  },

  // The names the accessibility checker computes, and its violations, in the
  // page's states: running, maximised, minimised, the sound turned off,
  // closed, started again; the
  // favicon; the page text; the heading and the title in each.
  async names() {
    const page = await visit();
    await arrive(page, at('page'));
    const states = {};
    const note = async (name) => {
      await sleep(300);
      states[name] = { ...(await audit(page)), ...(await page.look(() => ({ title: document.title,
        headings: [...document.querySelectorAll('h1, h2, h3, [role=heading]')].map((h) => h.textContent) }))) };
    };
    await note('normal');
    await click(page, '.vl-max');
    await pressedAs(page, 'true');
    await note('maximised');
    await click(page, '.vl-max');
    await click(page, '.vl-min');
    await note('minimised');
    await click(page, '.vl-min');
    // The first click (on the maximise box) let the page play; the control now turns it off.
    await click(page, '#vl-sound');
    await pressedAs(page, 'false');
    await note('sound off');
    await click(page, '.vl-close');
    await exitCode(page);
    await note('closed');
    await click(page, '#vl-again');
    await page.look.until((sel) => document.querySelector(sel), 'the window again', 10000, PROGRAM);
    await note('started again');
    const icon = await page.look(async () => {
      const link = document.querySelector('link[rel~="icon"]');
      const b = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
      let s = '';
      for (const v of b) s += String.fromCharCode(v);
      return { href: link.getAttribute('href'), data: btoa(s) };
    });
    const about = await page.look(() => document.getElementById('vl-about').textContent);
    return { states, icon, about };
  },

  // With less motion asked for, the window starts folded to its caption and
  // nothing moves until the visitor restores it.
  async reduced_motion() {
    const page = await visit(VIEWPORT, { reducedMotion: true });
    await page.goto(at('page'), { waitUntil: 'load' });
    await page.look.until((sel) => document.querySelector(sel), 'the window', 10000, PROGRAM);
    await sleep(1500);
    const asked = await page.look(() => matchMedia('(prefers-reduced-motion: reduce)').matches);
    const folded = await page.look(layout, PROGRAM);
    await sleep(1000);
    const later = await page.look(layout, PROGRAM);
    await page.mouse.click(...centre(folded.buttons[0]));
    await sleep(800);
    const restored = await page.look(layout, PROGRAM);
    const shot = await captureAfter(page, 2);
    return { asked, folded, later, restored, shot };
  },

  // The loading while the module comes slowly (the server holds it back):
  // the frame with "Loading..." where the window comes, then the window in
  // its place.
  async loading() {
    const page = await visit({ width: 1366, height: 768, deviceScaleFactor: 1 });
    const going = page.goto(at('slow'), { waitUntil: 'load', timeout: 60000 });
    const placeholder = await page.look.until(() => {
      const f = document.querySelector('.vl-placeholder');
      return f && document.readyState !== 'loading' && f.getBoundingClientRect().width > 0;
    }, 'the loading frame', 30000).then(() => page.look(layout, '.vl-placeholder'));
    await shoot(page, 'page-loading');
    const audited = await audit(page);
    await going;
    await page.look.until((sel) => document.querySelector(sel) && window.__vl.presents.length >= 2,
      'the first picture', 30000, PROGRAM);
    const program = await page.look(layout, PROGRAM);
    const left = await page.look(() => document.querySelectorAll('.vl-placeholder').length);
    return { placeholder, program, left, audit: audited };
  },

  // Loading fails: the .wasm answered 404, an error page in its place, the
  // glue missing, a policy without WebAssembly, the page opened from file://
  // (VL_FILE_URL), JavaScript off. Then "Try again" where the fault is gone.
  async failures() {
    const seen = [];
    const problem = () => {
      const p = document.getElementById('vl-problem');
      const r = p.getBoundingClientRect();
      const t = document.getElementById('vl-try').getBoundingClientRect();
      return { shown: !p.hidden && r.width > 0 && r.height > 0, inside: r.x >= 0 && r.y >= 0 &&
        r.right <= innerWidth && r.bottom <= innerHeight, text: p.innerText, title: document.title,
        tryAgain: t.width > 0 ? [t.x, t.y, t.width, t.height] : null,
        windows: document.querySelectorAll('.vl-window').length };
    };
    for (const name of ['wasm-404', 'wasm-html', 'glue-404', 'no-wasm']) {
      const page = await visit();
      await page.goto(at(name), { waitUntil: 'load' });
      await page.look.until(() => !document.getElementById('vl-problem').hidden, 'the message', 10000).catch(() => null);
      await sleep(200);
      await shoot(page, 'page-failed-' + name);
      seen.push({ name, ...(await page.look(problem)), audit: await audit(page), said: page.said });
      await page.close();
    }
    const file = await visit();
    await file.goto(process.env.VL_FILE_URL, { waitUntil: 'load' });
    await sleep(500);
    await shoot(file, 'page-failed-file');
    seen.push({ name: 'file', ...(await file.look(problem)) });
    await file.close();
    const off = await visit(VIEWPORT, { noScript: true });
    await off.goto(at('plain'), { waitUntil: 'load' });
    await shoot(off, 'page-failed-noscript');
    const text = ENGINE === 'chromium'
      ? (await off.cdp.send('Accessibility.getFullAXTree')).nodes.filter((n) => n.role && n.role.value === 'StaticText')
        .map((n) => n.name.value).join(' ')
      // Firefox: the automation's script runs in a sandbox of its own where the page's does not.
      : ENGINE === 'firefox' ? await (await off.$('#vl-noscript')).evaluate((e) => e.innerText)
      : await off.look(() => document.getElementById('vl-noscript') ? document.getElementById('vl-noscript').innerText : '');
    seen.push({ name: 'noscript', text });
    await off.close();
    return { seen };
  },

  // "Try again" after a failure that has gone by then: the server refuses
  // the glue script until the message is up, and serves it after.
  async try_again() {
    const page = await visit();
    await page.goto(at('glue-once'), { waitUntil: 'load' });
    await page.look.until(() => !document.getElementById('vl-problem').hidden, 'the message', 10000);
    const failed = await page.look(layout, PROGRAM);
    failed.text = await page.look(() => document.getElementById('vl-problem').innerText);
    await page.look((u) => fetch(u).then((r) => r.ok), `${url}/vl-network/glue-back`);
    await click(page, '#vl-try');
    await page.look.until((sel) => document.querySelector(sel) && window.__vl.presents.length >= 2,
      'a picture after trying again', 15000, PROGRAM);
    const shot = await captureAfter(page, 2);
    const now = await page.look(layout, PROGRAM);
    now.problemShown = await page.look(() => !document.getElementById('vl-problem').hidden);
    return { failed, now, shot, said: page.said };
  },

  // Closed with its close box: the page says so, the sound control goes,
  // and "Start again" starts the program again without a reload; the tab's
  // title follows.
  async again() {
    const page = await visit();
    const look = page.look;
    await arrive(page, at('page'));
    const navigations = await look(() => performance.getEntriesByType('navigation').length);
    let now = await look(layout, PROGRAM);
    await page.mouse.click(...centre(now.buttons[2]));
    const first = await exitCode(page);
    await sleep(300);
    await shoot(page, 'page-closed');
    const closed = await look(layout, PROGRAM);
    const presents = await look(() => window.__vl.presents.length);
    await click(page, '#vl-again');
    await look.until((n) => window.__vl.presents.length >= n + 2, 'a picture after the start', 10000, presents);
    const shot = await captureAfter(page, 3);
    const restarted = await look(layout, PROGRAM);
    const status = await look(() => document.getElementById('vl-status').textContent);
    const sameDocument = await look(() => performance.getEntriesByType('navigation').length) === navigations &&
      await look(() => !!window.__vl);
    now = await look(layout, PROGRAM);
    await page.mouse.click(...centre(now.buttons[2]));
    const second = await exitCode(page);
    return { first, closed, restarted, status, shot, sameDocument, second, said: page.said };
  },

  // A hidden tab draws nothing, also once the sound plays; shown again, the
  // picture is the current step at once. (Another page in front hides it.)
  async hidden() {
    const page = await visit();
    await arrive(page, at('page'));
    await click(page, '#vl-sound');
    await sleep(500);
    const before = await page.look(() => ({ presents: window.__vl.presents.length, hidden: document.hidden }));
    const other = await hide(page);
    await sleep(1500);
    const away = await page.look(() => ({ presents: window.__vl.presents.length, hidden: document.hidden,
      buffers: window.__vl.audio.length }));
    await sleep(1000);
    const later = await page.look(() => ({ presents: window.__vl.presents.length, buffers: window.__vl.audio.length }));
    await show(page, other);
    const back = await page.look(() => new Promise((resolve) => {
      const n = window.__vl.presents.length;
      const t0 = performance.now();
      (function wait() {
        if (window.__vl.presents.length > n || performance.now() - t0 > 3000)
          resolve({ presents: window.__vl.presents.length, after: performance.now() - t0, hidden: document.hidden });
        else setTimeout(wait, 5);
      })();
    }));
    const shot = await captureAfter(page, 1);
    return { before, away, later, back, shot };
  },
};

// The second visit and a visit with the network off: the service worker has
// the page's files after the first. What the server answered on the second
// visit (statuses, bytes), and what the page shows on the third.
scenarios.offline = async () => {
  const page = await visit();
  const network = (what) => page.look((u) => fetch(u).then((r) => r.json()), `${url}/vl-network/${what}`);
  await page.goto(at('sw'), { waitUntil: 'load' });
  const kept = await page.look.until(() => navigator.serviceWorker && navigator.serviceWorker.controller &&
    navigator.serviceWorker.ready.then(() => true), 'the service worker in control', 15000);
  const program = () => page.look.until((sel) => {
    const f = document.querySelector(sel);
    return f && !f.querySelector('.vl-loading') && document.getElementById('vl-problem').hidden && document.title;
  }, 'the program', 15000, PROGRAM);
  await program();
  await sleep(500);
  await network('reset');
  await page.goto(at('sw'), { waitUntil: 'load' });
  await program();
  await sleep(1000);
  const repeat = await network('reset');
  await network('off');
  await page.goto(at('sw'), { waitUntil: 'load' });
  let opened = null;
  try {
    opened = await program();
  } catch (e) {
    opened = null;
  }
  const offline = { opened: !!opened, ...(await page.look(layout, PROGRAM)),
    problem: await page.look(() => document.getElementById('vl-problem').innerText) };
  await shoot(page, 'page-offline');
  const during = await network('on');
  return { kept, repeat, offline, during, said: page.said };
};

// Another page in front of this one, as another tab or window would be.
async function hide(page) {
  if (ENGINE === 'webkit') {
    await page.send('POST', '/window/minimize', {});
    return null;
  }
  const other = await page.browser().newPage();
  await other.bringToFront();
  return other;
}
async function show(page, other) {
  if (ENGINE === 'webkit') {
    await page.send('POST', '/window/rect', { x: 0, y: 0 });
    return;
  }
  await other.close();
  await page.bringToFront();
}

// The page's first picture: the first put that is not the white client.
// On the slow link (VL_SLOW=1) the page loads as over a slow 4G connection
// (the test's server holds every answer to 1.6 Mbit/s and 150 ms each way).
async function firstFrame() {
  const page = await visit({ width: 1366, height: 768, deviceScaleFactor: 1 });
  await page.goto(at(process.env.VL_SLOW ? 'slow4g' : 'page'), { waitUntil: 'load', timeout: 60000 });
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
scenarios.cpu = async () => {
  const ratio = Number(process.env.VL_RATIO || 1), seconds = Number(process.env.VL_CPU_SECONDS || 30);
  const page = await visit({ width: 1366, height: 768, deviceScaleFactor: ratio });
  await page.goto(url, { waitUntil: 'load' });
  await sleep(4000);
  const root = page.browser().process().pid;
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


try {
  const scenario = scenarios[scenarioName];
  if (!scenario) throw new Error('no scenario ' + scenarioName);
  const result = await scenario();
  writeFileSync(outPath, JSON.stringify(result));
} finally {
  await Promise.all(launched.map((b) => b.close().catch(() => {})));
}
