// The page's side of the sound: one WebAudio context per stream, at the
// sound's own sample rate, fed by the program with consecutive buffers that
// are each started on the exact frame where the one before ends. Browsers
// start audio only after the visitor's activation: the first tap, click,
// Enter or Space anywhere makes the contexts and starts them (a Tab or an
// arrow key on the way through the page does not), unless the visitor has
// turned the sound off with its control; until then the program keeps its
// sound in step with its clock and throws the samples away.
var VlSound = (function () {
  'use strict';
  var streams = new Map();   // id: {rate, channels, ctx (null until the sound is wanted)}
  var next = 1;
  var on = false;      // the sound is wanted and the visitor has let the page play
  var muted = false;   // the visitor turned it off: only the control turns it on again

  function control() { return document.getElementById('vl-sound'); }

  function playing() {
    if (!on) return false;
    var any = streams.size === 0;
    streams.forEach(function (s) { if (s.ctx && s.ctx.state === 'running') any = true; });
    return any;
  }

  function showControl() {
    var c = control();
    if (!c) return;
    // One name; whether it plays is the toggle's state alone.
    c.hidden = false;
    c.setAttribute('aria-pressed', playing() ? 'true' : 'false');
  }

  // A stream's context is made when the sound is first wanted: a page never
  // let play opens no audio device, and the page's start does not wait for
  // one (making the first can take a tenth of a second).
  function contextOf(s) {
    if (!s.ctx && on && !s.failed) {
      try {
        s.ctx = new (window.AudioContext || window.webkitAudioContext)({ sampleRate: s.rate, latencyHint: 'playback' });
        s.ctx.onstatechange = showControl;
      } catch (e) {
        s.failed = true;  // no sound: the program's stays in step with its clock
      }
    }
    return s.ctx;
  }

  function follow(s) {
    var done = function () { showControl(); };
    var ctx = contextOf(s);
    if (!ctx) return;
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
    if (muted || (e.target && e.target === control())) return;
    if (e.type === 'keydown' && e.key !== 'Enter' && e.key !== ' ') return;
    // Firefox lets a key make a context but not start it; the click that follows does.
    if (on && playing()) return;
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
    if (!window.AudioContext && !window.webkitAudioContext) return 0;
    var id = next++;
    var s = { rate: rate, channels: channels, ctx: null };
    streams.set(id, s);
    follow(s);
    showControl();
    return id;
  }

  function close(id) {
    var s = streams.get(id);
    if (!s) return;
    streams.delete(id);
    if (s.ctx) s.ctx.close();
    showControl();
  }

  // The context's clock in frames, or -1 while it is not playing.
  function frame(id) {
    var s = streams.get(id);
    if (!s || !s.ctx || s.ctx.state !== 'running') return -1;
    return Math.floor(s.ctx.currentTime * s.ctx.sampleRate);
  }

  // Plays `frames` frames of planar float samples (in `heap` from `offset`)
  // from `at`, a frame on the context's clock.
  function play(id, heap, offset, frames, at) {
    var s = streams.get(id), ctx = s && s.ctx;
    if (!ctx) return;
    var n = s.channels;
    var buffer = ctx.createBuffer(n, frames, ctx.sampleRate);
    for (var c = 0; c < n; ++c) buffer.copyToChannel(heap.subarray(offset + c * frames, offset + (c + 1) * frames), c);
    var source = ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(ctx.destination);
    source.start(at / ctx.sampleRate);
  }

  return { open: open, close: close, frame: frame, play: play, toggle: toggle, showControl: showControl };
})();
