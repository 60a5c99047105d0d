// The page's side of the browser back end: each of the program's windows as
// the desktop draws it (a frame with caption, icon, minimise, maximise and
// close boxes and a sizing edge around a canvas for the client pixels), the
// message boxes, and what the user does to them, queued as events for the
// program's thread to take. Nothing here calls into the program: the page
// only queues, and wakes the program's wait.
var VlPage = (function () {
  'use strict';
  // Event kinds, as the back end's EventKind numbers them.
  var CLOSE = 0, RESIZED = 1, MINIMIZED = 2, MAXIMIZED = 3, RESTORED = 4, KEY_DOWN = 5, KEY_UP = 6,
    MOUSE_DOWN = 7, MOUSE_UP = 8, BOX_OK = 10;
  // Frame metrics in program pixels: the platform's own.
  var FRAME_LEFT = 8, FRAME_RIGHT = 8, FRAME_TOP = 31, FRAME_BOTTOM = 8;
  // Show states, as the back end's ShowState numbers them.
  var HIDDEN = 0, NORMAL = 1, MINIMISED = 2, MAXIMISED = 3;

  var queue = [];
  var wake = null;
  var windows = new Map();
  var boxes = [];
  var focused = null;
  var desk = null;

  // Program pixels are whole device pixels: one is `scale` CSS pixels.
  function devicePixelsPerPixel() { return Math.max(1, Math.round(window.devicePixelRatio || 1)); }
  function scale() { return devicePixelsPerPixel() / (window.devicePixelRatio || 1); }
  function css(n) { return (n * scale()) + 'px'; }

  function post(e) {
    queue.push(e);
    if (wake) { var w = wake; wake = null; w(); }
  }

  function element(tag, cls, parent) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (parent) parent.appendChild(e);
    return e;
  }

  function theDesk() {
    if (!desk) desk = document.getElementById('vl-desk') || document.body;
    return desk;
  }

  function layOut(w) {
    var f = w.frame;
    f.style.display = w.state === HIDDEN ? 'none' : '';
    f.classList.toggle('vl-minimised', w.state === MINIMISED);
    f.classList.toggle('vl-maximised', w.state === MAXIMISED);
    var cw = w.width, ch = w.height;
    if (w.state === MAXIMISED) {
      var work = workArea();
      cw = work[0] - FRAME_LEFT - FRAME_RIGHT;
      ch = work[1] - FRAME_TOP - FRAME_BOTTOM;
      f.style.left = '0px';
      f.style.top = '0px';
    } else {
      f.style.left = w.x + 'px';
      f.style.top = w.y + 'px';
    }
    f.style.width = css(cw + FRAME_LEFT + FRAME_RIGHT);
    f.style.height = w.state === MINIMISED ? css(FRAME_TOP) : css(ch + FRAME_TOP + FRAME_BOTTOM);
    f.style.setProperty('--vl-px', css(1));
    w.canvas.style.width = css(w.canvas.width);
    w.canvas.style.height = css(w.canvas.height);
    w.maxBox.title = w.state === MAXIMISED ? 'Restore' : 'Maximise';
  }

  // The desk: the page less its bar for the sound control and the status.
  function workArea() {
    var s = scale(), d = theDesk();
    return [Math.floor(d.clientWidth / s), Math.floor(d.clientHeight / s)];
  }

  function dragFrom(e, onMove, onEnd) {
    e.preventDefault();
    var x0 = e.clientX, y0 = e.clientY;
    function move(m) { onMove(m.clientX - x0, m.clientY - y0); }
    function up(u) {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      if (onEnd) onEnd(u.clientX - x0, u.clientY - y0);
    }
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  }

  function createWindow(hwnd, caption, width, height, resizable) {
    var w = { hwnd: hwnd, width: width, height: height, state: HIDDEN, x: 24, y: 8 };
    var f = w.frame = element('div', 'vl-window', theDesk());
    f.setAttribute('role', 'dialog');
    var bar = element('div', 'vl-caption', f);
    w.icon = element('canvas', 'vl-icon', bar);
    w.icon.width = w.icon.height = 16;
    var title = element('span', 'vl-title', bar);
    title.textContent = caption;
    function button(cls, label, kind) {
      var b = element('button', 'vl-box ' + cls, bar);
      b.title = label;
      b.setAttribute('aria-label', label);
      b.addEventListener('pointerdown', function (e) { e.stopPropagation(); });
      b.addEventListener('click', function (e) { e.stopPropagation(); kind(); });
      return b;
    }
    // The frame changes at once, as the desktop's does, and tells the program.
    function place(state, kind) {
      w.state = state;
      layOut(w);
      post({ kind: kind, hwnd: hwnd });
    }
    w.minBox = button('vl-min', 'Minimise', function () {
      if (w.state === MINIMISED) place(w.restoreTo || NORMAL, w.restoreTo === MAXIMISED ? MAXIMIZED : RESTORED);
      else { w.restoreTo = w.state; place(MINIMISED, MINIMIZED); }
    });
    w.maxBox = button('vl-max', 'Maximise', function () {
      if (w.state === MAXIMISED) place(NORMAL, RESTORED);
      else place(MAXIMISED, MAXIMIZED);
    });
    button('vl-close', 'Close', function () { post({ kind: CLOSE, hwnd: hwnd }); });
    bar.addEventListener('dblclick', function () {
      if (w.state === MINIMISED) w.minBox.click();
      else w.maxBox.click();
    });
    bar.addEventListener('pointerdown', function (e) {
      focused = w;
      if (w.state === MAXIMISED) return;
      var x = w.x, y = w.y;
      dragFrom(e, function (dx, dy) { w.x = x + dx; w.y = y + dy; layOut(w); });
    });
    var c = w.canvas = element('canvas', 'vl-client', f);
    c.width = Math.max(1, width);
    c.height = Math.max(1, height);
    w.ctx = c.getContext('2d');
    function mouse(kind) {
      return function (e) {
        focused = w;
        var r = c.getBoundingClientRect(), s = scale();
        post({ kind: kind, hwnd: hwnd, x: Math.floor((e.clientX - r.left) / s),
          y: Math.floor((e.clientY - r.top) / s) });
      };
    }
    c.addEventListener('pointerdown', mouse(MOUSE_DOWN));
    c.addEventListener('pointerup', mouse(MOUSE_UP));
    if (resizable) {
      // The sizing edge: right, bottom and the corner between them.
      [['vl-edge-r', 1, 0], ['vl-edge-b', 0, 1], ['vl-edge-rb', 1, 1]].forEach(function (d) {
        var edge = element('div', 'vl-edge ' + d[0], f);
        edge.addEventListener('pointerdown', function (e) {
          if (w.state !== NORMAL) return;
          var w0 = w.width, h0 = w.height, s = scale();
          dragFrom(e, function (dx, dy) {
            var nw = Math.max(1, Math.round(w0 + d[1] * dx / s));
            var nh = Math.max(1, Math.round(h0 + d[2] * dy / s));
            if (nw === w.width && nh === w.height) return;
            w.width = nw;
            w.height = nh;
            layOut(w);
            // Only the latest size matters to a program that is behind.
            for (var i = queue.length - 1; i >= 0; --i)
              if (queue[i].kind === RESIZED && queue[i].hwnd === hwnd) queue.splice(i, 1);
            post({ kind: RESIZED, hwnd: hwnd, width: nw, height: nh });
          });
        });
      });
    }
    windows.set(hwnd, w);
    focused = w;
    layOut(w);
  }

  function destroyWindow(hwnd) {
    var w = windows.get(hwnd);
    if (!w) return;
    w.frame.remove();
    windows.delete(hwnd);
    if (focused === w) focused = null;
  }

  function showWindow(hwnd, state) {
    var w = windows.get(hwnd);
    if (!w) return;
    w.state = state;
    if (state !== HIDDEN) focused = w;
    layOut(w);
  }

  function resizeWindow(hwnd, width, height) {
    var w = windows.get(hwnd);
    if (!w) return;
    w.width = width;
    w.height = height;
    layOut(w);
  }

  function setIcon(hwnd, rgba, width, height) {
    var w = windows.get(hwnd);
    if (!w) return;
    var img = new ImageData(new Uint8ClampedArray(rgba), width, height);
    var tmp = element('canvas');
    tmp.width = width;
    tmp.height = height;
    tmp.getContext('2d').putImageData(img, 0, 0);
    var g = w.icon.getContext('2d');
    g.imageSmoothingEnabled = width > 16;
    g.clearRect(0, 0, 16, 16);
    g.drawImage(tmp, 0, 0, 16, 16);
  }

  // The client pixels, exactly: the canvas has the picture's own size.
  function present(hwnd, rgba, width, height) {
    var w = windows.get(hwnd);
    if (!w || w.state === HIDDEN || w.state === MINIMISED) return;
    var c = w.canvas;
    if (c.width !== width || c.height !== height) {
      c.width = width;
      c.height = height;
      layOut(w);
    }
    w.ctx.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
  }

  function showBox(id, owner, caption, text) {
    var cover = element('div', 'vl-modal', document.body);
    var f = element('div', 'vl-window vl-message', cover);
    f.setAttribute('role', 'alertdialog');
    var bar = element('div', 'vl-caption', f);
    element('span', 'vl-title', bar).textContent = caption;
    var body = element('div', 'vl-message-body', f);
    element('p', 'vl-message-text', body).textContent = text;
    var strip = element('div', 'vl-message-buttons', f);
    var ok = element('button', 'vl-ok', strip);
    ok.textContent = 'OK';
    ok.addEventListener('click', function () { post({ kind: BOX_OK, hwnd: owner, box: id }); });
    f.style.setProperty('--vl-px', css(1));
    boxes.push({ id: id, cover: cover, owner: owner, ok: ok });
    ok.focus();
  }

  function closeBox(id) {
    for (var i = 0; i < boxes.length; ++i) {
      if (boxes[i].id === id) {
        boxes[i].cover.remove();
        boxes.splice(i, 1);
        return;
      }
    }
  }

  // Key codes the program understands: the system's virtual-key numbers.
  var NAMED_KEYS = { Backspace: 8, Tab: 9, Enter: 13, Shift: 16, Control: 17, Alt: 18, Escape: 27, ' ': 32,
    PageUp: 33, PageDown: 34, End: 35, Home: 36, ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40,
    Insert: 45, Delete: 46 };
  function virtualKey(e) {
    var m = /^F([0-9]{1,2})$/.exec(e.key);
    if (m && +m[1] >= 1 && +m[1] <= 12) return 0x6F + +m[1];
    m = /^(Key|Digit)([A-Z0-9])$/.exec(e.code || '');
    if (m) return m[2].charCodeAt(0);
    return NAMED_KEYS[e.key] || 0;
  }

  function key(kind) {
    return function (e) {
      var top = boxes[boxes.length - 1];
      if (top) {
        // Enter answers the box in front; nothing reaches the windows under it.
        if (kind === KEY_DOWN && e.key === 'Enter') {
          e.preventDefault();
          post({ kind: BOX_OK, hwnd: top.owner, box: top.id });
        }
        return;
      }
      if (!focused || focused.state === HIDDEN) return;
      var vk = virtualKey(e);
      if (!vk) return;
      // Keys the browser would take for itself (Alt+F4, F-keys, Alt menus) are the window's.
      if (e.altKey || vk >= 0x70) e.preventDefault();
      post({ kind: kind, hwnd: focused.hwnd, vk: vk, alt: e.altKey });
    };
  }
  window.addEventListener('keydown', key(KEY_DOWN));
  window.addEventListener('keyup', key(KEY_UP));

  // The next event as nine numbers, or null.
  function take() { return queue.length ? queue.shift() : null; }

  // Resolves after `ms` or as soon as an event is posted.
  function sleep(ms) {
    return new Promise(function (resolve) {
      if (queue.length) { resolve(); return; }
      var t = setTimeout(function () { wake = null; resolve(); }, Math.max(0, ms));
      wake = function () { clearTimeout(t); resolve(); };
    });
  }

  function ended(code) {
    var s = document.getElementById('vl-status') || element('p', '', document.body);
    s.textContent = 'Vintalume ended with exit code ' + code + '.';
    s.setAttribute('data-exit-code', String(code));
    document.title = 'Vintalume (ended, exit code ' + code + ')';
  }

  return { take: take, sleep: sleep, workArea: workArea, createWindow: createWindow, destroyWindow: destroyWindow,
    showWindow: showWindow, resizeWindow: resizeWindow, setIcon: setIcon, present: present, showBox: showBox,
    closeBox: closeBox, ended: ended };
})();
