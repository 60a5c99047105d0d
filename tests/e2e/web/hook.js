// Run in the page before its own scripts (the test's server puts it first in
// the head, the same way for every engine): watches
// what the page does with the browser's APIs, without changing it. Every
// picture put into a window's client is timed and counted, and every so many
// pictures the canvas is read back exactly; every audio buffer the page starts is
// kept with its start time, so the test can render the same schedule offline.
(() => {
  const vl = {
    presents: [],        // {t (its first put), w, h} for every picture put into a client canvas
    captures: [],        // {t, index, w, h, data (base64 RGBA)} read back after a picture
    // read the canvas back after every n-th picture (the page's ?capture=n); 0: only when asked
    captureEvery: Number(new URLSearchParams(location.search).get('capture')) || 0,
    wanted: [],          // pending requests: {after (picture index), resolve}
    audio: [],           // {when, called, currentTime, rate, channels, samples[]}
    contexts: [],        // {opened (performance.now before creating), created, rate}
    live: [],            // the contexts themselves
    boxes: [],           // {shown, gone} of each message box, on the page's clock
    violations: [],      // what the page's Content-Security-Policy refused
  };
  window.__vl = vl;
  document.addEventListener('securitypolicyviolation', (e) => vl.violations.push({ directive: e.violatedDirective,
    blocked: e.blockedURI, sample: e.sample }));

  // When each message box comes into the document and leaves it: the page's own clock, not the
  // driver's, which learns of a box only some time later (much later on a busy machine).
  const MESSAGE = '.vl-message';
  const shownBoxes = [];
  new MutationObserver((records) => {
    const t = performance.now();
    for (const r of records) {
      for (const n of r.addedNodes) {
        if (n.nodeType !== 1) continue;
        const found = n.matches(MESSAGE) ? [n] : [...n.querySelectorAll(MESSAGE)];
        for (const f of found) {
          if (shownBoxes.includes(f)) continue;  // its cover and then itself: one box
          shownBoxes.push(f);
          vl.boxes.push({ shown: t, gone: null });
        }
      }
      for (const n of r.removedNodes) {
        shownBoxes.forEach((f, i) => {
          if (vl.boxes[i].gone === null && (n === f || n.contains(f))) vl.boxes[i].gone = t;
        });
      }
    }
  }).observe(document, { childList: true, subtree: true });

  const base64 = (bytes) => {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  };

  // The client canvases: the page's canvas elements, and the OffscreenCanvas
  // each may hand its drawing to (that one then holds the pixels).
  const clients = new WeakSet();
  const transfer = HTMLCanvasElement.prototype.transferControlToOffscreen;
  if (transfer) {
    HTMLCanvasElement.prototype.transferControlToOffscreen = function (...args) {
      const off = transfer.apply(this, args);
      if (this.classList.contains('vl-client')) clients.add(off);
      return off;
    };
  }
  const isClient = (canvas) => clients.has(canvas) || (canvas.classList && canvas.classList.contains('vl-client'));

  const readBack = (ctx, index) => {
    const canvas = ctx.canvas;
    const img = ctx.getImageData(0, 0, canvas.width, canvas.height);
    return { t: performance.now(), index, w: canvas.width, h: canvas.height, data: base64(new Uint8Array(img.data.buffer)) };
  };

  // A picture is what the page puts into a client canvas in one turn (one
  // rectangle or several); it is read back once all of them are in.
  let open = new Map();
  const finish = () => {
    const done = open;
    open = new Map();
    for (const [ctx, index] of done) {
      if (vl.captureEvery > 0 && index % vl.captureEvery === 0) vl.captures.push(readBack(ctx, index));
      const due = vl.wanted.filter((w) => index >= w.after);
      vl.wanted = vl.wanted.filter((w) => index < w.after);
      for (const w of due) w.resolve(readBack(ctx, index));
    }
  };
  const watchPuts = (proto) => {
    const put = proto.putImageData;
    proto.putImageData = function (...args) {
      put.apply(this, args);
      const canvas = this.canvas;
      if (!isClient(canvas) || open.has(this)) return;
      if (open.size === 0) queueMicrotask(finish);
      open.set(this, vl.presents.length);
      vl.presents.push({ t: performance.now(), w: canvas.width, h: canvas.height });
    };
  };
  watchPuts(CanvasRenderingContext2D.prototype);
  if (window.OffscreenCanvasRenderingContext2D) watchPuts(OffscreenCanvasRenderingContext2D.prototype);

  // The canvas as it stands after the put `n` puts from now; null if that
  // put has not come within `ms`.
  vl.captureAfter = (n, ms = 5000) => new Promise((resolve) => {
    vl.wanted.push({ after: vl.presents.length + n - 1, resolve });
    setTimeout(() => resolve(null), ms);
  });

  // The program's clock for a stream starts when it opens it: the page's
  // VlSound.open, timed here (the page makes the context itself only once
  // the visitor lets it play).
  vl.opens = [];
  let sound;
  Object.defineProperty(window, 'VlSound', { configurable: true, get: () => sound, set: (v) => {
    const open = v.open;
    v.open = function (...args) {
      vl.opens.push(performance.now());
      return open.apply(this, args);
    };
    sound = v;
  } });

  const Ctx = window.AudioContext;
  window.AudioContext = function (options) {
    const opened = performance.now();  // creating one may take a while
    const ctx = new Ctx(options);
    vl.contexts.push({ opened, created: performance.now(), rate: ctx.sampleRate });
    vl.live.push(ctx);
    return ctx;
  };
  window.AudioContext.prototype = Ctx.prototype;

  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (when, ...rest) {
    const b = this.buffer;
    const samples = [];
    for (let c = 0; c < b.numberOfChannels; ++c) samples.push(Array.from(b.getChannelData(c)));
    vl.audio.push({ when, called: performance.now(), currentTime: this.context.currentTime, rate: b.sampleRate,
      channels: b.numberOfChannels, samples });
    return start.call(this, when, ...rest);
  };

  // Mixes every buffer the page started at the frame its start time names,
  // the first buffer's start being frame 0, as the engine plays them: summed
  // where they overlap, silence where none plays. (Exactly, here: an engine's
  // offline rendering may start a buffer between two frames, and WebKit then
  // interpolates.) From the buffer `from` on. Returns the first channel as
  // 8-bit values (round(128 + 128 x)), and the largest distance of a start
  // from a whole frame.
  vl.renderAudio = async (from = 0) => {
    const played = vl.audio.slice(from);
    if (!played.length) return null;
    const rate = played[0].rate;
    const first = played[0].when * rate;
    let frames = 0, offFrame = 0;
    for (const a of played) {
      const at = a.when * rate - first;
      offFrame = Math.max(offFrame, Math.abs(at - Math.round(at)));
      frames = Math.max(frames, Math.round(at) + a.samples[0].length);
    }
    const out = new Float32Array(frames);
    for (const a of played) {
      const at = Math.round(a.when * rate - first);
      // The engine's own float samples, as it would mix them.
      const samples = Float32Array.from(a.samples[0]);
      for (let i = 0; i < samples.length; ++i) out[at + i] += samples[i];
    }
    const bytes = new Uint8Array(out.length);
    for (let i = 0; i < out.length; ++i) bytes[i] = Math.max(0, Math.min(255, Math.round(128 + 128 * out[i])));
    return { samples: base64(bytes), offFrame };
  };
})();
