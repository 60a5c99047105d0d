// The page's side of the sound: one WebAudio context per stream, at the
// sound's own sample rate, fed by the program with consecutive buffers that
// are each started on the exact frame where the one before ends. Browsers
// start audio only after a gesture: the first click or key anywhere (or the
// sound control) resumes the context; until then the program keeps its sound
// in step with its clock and throws the samples away.
var VlSound = (function () {
  'use strict';
  var streams = new Map();
  var next = 1;
  var gesture = false;

  function control() { return document.getElementById('vl-sound'); }

  function showControl() {
    var c = control();
    if (!c) return;
    var on = false;
    streams.forEach(function (ctx) { if (ctx.state === 'running') on = true; });
    c.textContent = on ? 'Sound on' : 'Sound: click to start';
    c.setAttribute('aria-pressed', on ? 'true' : 'false');
  }

  function resumeAll() {
    gesture = true;
    streams.forEach(function (ctx) { if (ctx.state === 'suspended') ctx.resume().then(showControl, showControl); });
    showControl();
  }
  window.addEventListener('pointerdown', resumeAll, true);
  window.addEventListener('keydown', resumeAll, true);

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
    if (gesture) ctx.resume();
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

  return { open: open, close: close, frame: frame, play: play };
})();
