// WebKitGTK for the driver: its WebDriver (WebKitWebDriver, which starts
// MiniBrowser on the X display the test gives it) behind the few calls the
// driver's scenarios make of a page, as puppeteer names them. Each page is a
// session of its own; a pixel ratio other than 1 is the toolkit's whole-number
// scale (GDK_SCALE), the only one WebKitGTK has on X11.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';

const MINIBROWSER = process.env.VL_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// No call of the driver's takes this long when all is well: one that does is
// named, rather than leaving the scenario to run out of time unexplained.
const CALL_MS = 60000;
async function call(url, method, body, what) {
  let r;
  try {
    r = await fetch(url, { method, headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body), signal: AbortSignal.timeout(CALL_MS) });
  } catch (e) {
    if (e && e.name === 'TimeoutError') throw new Error(`WebKitWebDriver gave no answer to ${what} in ${CALL_MS / 1000} s`);
    throw e;
  }
  return { ok: r.ok, value: (await r.json()).value };
}

// WebDriver's names for the keys the scenarios press.
const KEYS = { Alt: '\uE00A', Control: '\uE009', Shift: '\uE008', Enter: '\uE007', Tab: '\uE004', Escape: '\uE00C',
  Space: ' ', ' ': ' ', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015' };
for (let n = 1; n <= 12; ++n) KEYS['F' + n] = String.fromCharCode(0xE031 + n - 1);
function keyValue(name) {
  if (KEYS[name]) return KEYS[name];
  const m = /^Key([A-Z])$/.exec(name);
  if (m) return m[1].toLowerCase();
  if (name.length === 1) return name;
  throw new Error('no WebDriver key for ' + name);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
    s.on('error', reject);
  });
}

class Page {
  constructor(driver, base, id) {
    this.driver = driver;
    this.base = `${base}/session/${id}`;
    this.root = base;
    this.id = id;
    this.said = [];
    this.chrome = [0, 0];
    this.mouse = {
      at: [0, 0],
      move: async (x, y, { steps = 1 } = {}) => {
        const [x0, y0] = this.mouse.at;
        const moves = [];
        for (let k = 1; k <= steps; ++k)
          moves.push({ type: 'pointerMove', duration: 0, origin: 'viewport',
            x: Math.round(x0 + (x - x0) * k / steps), y: Math.round(y0 + (y - y0) * k / steps) });
        this.mouse.at = [x, y];
        await this.pointer('mouse', moves);
      },
      down: () => this.pointer('mouse', [{ type: 'pointerDown', button: 0 }]),
      up: () => this.pointer('mouse', [{ type: 'pointerUp', button: 0 }]),
      click: async (x, y) => {
        this.mouse.at = [x, y];
        await this.pointer('mouse', [{ type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(x), y: Math.round(y) },
          { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);
      },
    };
    this.keyboard = {
      down: (k) => this.keys([{ type: 'keyDown', value: keyValue(k) }]),
      up: (k) => this.keys([{ type: 'keyUp', value: keyValue(k) }]),
      press: (k) => this.keys([{ type: 'keyDown', value: keyValue(k) }, { type: 'keyUp', value: keyValue(k) }]),
    };
    this.touchscreen = {
      tap: (x, y) => this.pointer('touch', [{ type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(x), y: Math.round(y) },
        { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]),
      touchStart: async (x, y) => { this.touchAt = [[x, y]]; },
      touchMove: async (x, y) => { this.touchAt.push([x, y]); },
      // One action sequence: WebDriver releases every input at the end of a call.
      touchEnd: () => this.pointer('touch', [
        ...this.touchAt.flatMap(([x, y], k) => [{ type: 'pointerMove', duration: k ? 16 : 0, origin: 'viewport',
          x: Math.round(x), y: Math.round(y) }, ...(k ? [] : [{ type: 'pointerDown', button: 0 }])]),
        { type: 'pointerUp', button: 0 }]),
    };
  }

  async send(method, path, body) {
    const r = await call(this.base + path, method, body, `${method} ${path}`);
    if (!r.ok) throw new Error(`WebKitWebDriver ${path}: ${JSON.stringify(r.value).slice(0, 400)}`);
    return r.value;
  }

  // Held buttons and keys stay down from one call to the next: the mouse's
  // press, moves and release come as separate calls, as puppeteer's do.
  pointer(type, actions) {
    return this.send('POST', '/actions', { actions: [{ type: 'pointer', id: type, parameters: { pointerType: type }, actions }] });
  }
  keys(actions) {
    return this.send('POST', '/actions', { actions: [{ type: 'key', id: 'keys', actions }] });
  }

  // The session does not wait for a load (the page's own scripts are read
  // meanwhile), so this waits here: for a document that is not the one before.
  async goto(url) {
    await this.look(() => { window.__vlLeft = true; }).catch(() => {});
    await this.send('POST', '/url', { url });
    for (let k = 0; k < 1200; ++k) {
      const ready = await this.look(() => !window.__vlLeft && document.readyState === 'complete').catch(() => false);
      if (ready) return;
      await sleep(50);
    }
    throw new Error('WebKit did not load ' + url);
  }

  // Script runs as the automation's, with no activation of the visitor's.
  async look(fn, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (${fn})(...${JSON.stringify(args)}))
        .then((v) => done({ ok: JSON.stringify(v === undefined ? null : v) }), (e) => done({ error: String(e && e.stack || e) }));`;
    const r = await this.send('POST', '/execute/async', { script, args: [] });
    if (r.error) throw new Error('in the page: ' + r.error.slice(0, 400));
    return JSON.parse(r.ok);
  }
  evaluate(fn, ...args) { return this.look(fn, ...args); }

  async setViewport({ width, height }) {
    // The window is the viewport and MiniBrowser's bar above it.
    const inner = await this.look(() => [innerWidth, innerHeight]);
    const rect = await this.send('GET', '/window/rect');
    this.chrome = [rect.width - inner[0], rect.height - inner[1]];
    await this.send('POST', '/window/rect', { width: width + this.chrome[0], height: height + this.chrome[1] });
    for (let k = 0; k < 40; ++k) {
      const now = await this.look(() => [innerWidth, innerHeight]);
      if (now[0] === width && now[1] === height) return;
      await sleep(50);
    }
    throw new Error(`WebKit's viewport did not take ${width}x${height}`);
  }

  async screenshot({ path }) {
    writeFileSync(path, Buffer.from(await this.send('GET', '/screenshot'), 'base64'));
  }

  async close() {
    await call(this.base, 'DELETE', undefined, 'the end of the session').catch(() => {});
    this.driver.kill();
  }
}

function descendants(pid) {
  let children = [];
  try {
    for (const task of readdirSync(`/proc/${pid}/task`))
      children.push(...readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').split(' ').filter(Boolean).map(Number));
  } catch { /* gone already */ }
  return children.flatMap((c) => [...descendants(c), c]);
}

// A WebKitWebDriver on a port of its own with one session of MiniBrowser, at
// the toolkit's scale `ratio`; null if the browser never connected to it.
async function startSession(ratio, env, noScript) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', ['--port=' + port, '--host=127.0.0.1'], {
    stdio: ['ignore', 'ignore', 'inherit'], env: { ...process.env, GDK_SCALE: String(ratio), ...env } });
  // The driver and the browser it started, which would outlive it.
  const abandon = () => {
    for (const pid of [...descendants(driver.pid), driver.pid]) {
      try { process.kill(pid, 'SIGKILL'); } catch { /* gone already */ }
    }
  };
  const base = `http://127.0.0.1:${port}`;
  const capabilities = { alwaysMatch: { 'webkitgtk:browserOptions': {
    binary: MINIBROWSER, args: ['--automation', ...(noScript ? ['--enable-javascript=false'] : [])] },
  pageLoadStrategy: 'none' } };
  for (let k = 0; k < 100; ++k) {
    try {
      const r = await call(base + '/session', 'POST', { capabilities }, 'a new session');
      if (!r.ok) throw new Error('WebKitWebDriver refused a session: ' + JSON.stringify(r.value).slice(0, 300));
      return new Page(driver, base, r.value.sessionId);
    } catch (e) {
      if (/gave no answer/.test(String(e))) { abandon(); return null; }
      if (!/ECONNREFUSED|fetch failed/.test(String(e && (e.cause || e)))) { abandon(); throw e; }
      await sleep(50);
    }
  }
  abandon();
  throw new Error('WebKitWebDriver did not start');
}

// A page in a MiniBrowser of its own, at the toolkit's scale `ratio` (1, 2 or 3).
// A browser that starts but never reaches its driver is started once more: that
// is the harness's start, before any page is loaded.
export async function newWebKitPage({ ratio = 1, env = {}, noScript = false } = {}) {
  if (ratio !== Math.round(ratio)) throw new Error(`WebKitGTK has no pixel ratio ${ratio} on X11, only whole scales`);
  for (let attempt = 0; attempt < 2; ++attempt) {
    const page = await startSession(ratio, env, noScript);
    if (page) return page;
    console.error('MiniBrowser did not reach WebKitWebDriver; starting it again');
  }
  throw new Error('MiniBrowser did not reach WebKitWebDriver twice');
}
