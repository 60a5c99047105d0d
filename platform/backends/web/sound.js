// The page's side of the sound: one WebAudio context per stream, at the
// sound's own sample rate, fed by the program with consecutive buffers that
// are each started on the exact frame where the one before ends. Browsers
// start audio only after the visitor's activation: the first tap, click or
// key anywhere resumes the contexts, unless the visitor has turned the sound
// off with its control; until then the program keeps its sound in step with
// its clock and throws the samples away.
var VlSound = (function () {
  'use strict';
  var streams = new Map();
  var next = 1;
  var on = false;      // the sound is wanted and the visitor has let the page play
  var muted = false;   // the visitor turned it off: only the control turns it on again

  function control() { return document.getElementById('vl-sound'); }

  function playing() {
    if (!on) return false;
    var any = streams.size === 0;
    streams.forEach(function (ctx) { if (ctx.state === 'running') any = true; });
    return any;
  }

  function showControl() {
    var c = control();
    if (!c) return;
    var p = playing();
    c.textContent = p ? 'Sound on' : 'Sound off';
    c.setAttribute('aria-pressed', p ? 'true' : 'false');
  }

  function follow(ctx) {
    var done = function () { showControl(); };
    if (on && ctx.state === 'suspended') ctx.resume().then(done, done);
    else if (!on && ctx.state === 'running') ctx.suspend().then(done, done);
  }

  function set(value) {
    on = value;
    streams.forEach(follow);
    showControl();
  }

  // Only these are the visitor's activation (a touch's pointerdown is not),
  // so the contexts are resumed from them.
  function activated(e) {
    if (muted || on || (e.target && e.target === control())) return;
    if (e.type === 'keydown' && e.key === 'Escape') return;
    set(true);
  }
  ['pointerup', 'touchend', 'click', 'keydown'].forEach(function (type) {
    window.addEventListener(type, activated, true);
  });

  function toggle() {
    muted = playing();
    set(!muted);
  }

  function open(rate, channels) {
    var Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return 0;
    var ctx;
    try {
      ctx = new Ctx({ sampleRate: rate, latencyHint: 'playback' });
    } catch (e) {
      return 0;
    }
    ctx.vlChannels = channels;
    ctx.onstatechange = showControl;
    var id = next++;
    streams.set(id, ctx);
    follow(ctx);
    showControl();
    return id;
  }

  function close(id) {
    var ctx = streams.get(id);
    if (!ctx) return;
    streams.delete(id);
    ctx.close();
    showControl();
  }

  // The context's clock in frames, or -1 while it is not playing.
  function frame(id) {
    var ctx = streams.get(id);
    if (!ctx || ctx.state !== 'running') return -1;
    return Math.floor(ctx.currentTime * ctx.sampleRate);
  }

  // Plays `frames` frames of planar float samples (in `heap` from `offset`)
  // from `at`, a frame on the context's clock.
  function play(id, heap, offset, frames, at) {
    var ctx = streams.get(id);
    if (!ctx) return;
    var n = ctx.vlChannels;
    var buffer = ctx.createBuffer(n, frames, ctx.sampleRate);
    for (var c = 0; c < n; ++c) buffer.copyToChannel(heap.subarray(offset + c * frames, offset + (c + 1) * frames), c);
    var source = ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(ctx.destination);
    source.start(at / ctx.sampleRate);
  }

  return { open: open, close: close, frame: frame, play: play, toggle: toggle, showControl: showControl };
})();
