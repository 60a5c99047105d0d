// The page's side of the browser back end: each of the program's windows as
// the desktop draws it (a frame with caption, icon, minimise, maximise and
// close boxes and a sizing edge around a canvas for the client pixels), the
// message boxes, and what the user does to them, queued as events for the
// program's thread to take. Nothing here calls into the program: the page
// only queues, and wakes the program's wait.
//
// This script is the page's own, not the module's: it is there before the
// program is loaded (the window's frame says "Loading..."), says what went
// wrong if it cannot be, and outlives the program so that it can be started
// again.
var VlPage = (function () {
  'use strict';
  // Event kinds, as the back end's EventKind numbers them.
  var CLOSE = 0, RESIZED = 1, MINIMIZED = 2, MAXIMIZED = 3, RESTORED = 4, KEY_DOWN = 5, KEY_UP = 6,
    MOUSE_DOWN = 7, MOUSE_UP = 8, BOX_OK = 10;
  // Frame metrics in program pixels: the platform's own.
  var FRAME_LEFT = 8, FRAME_RIGHT = 8, FRAME_TOP = 31, FRAME_BOTTOM = 8;
  // Show states, as the back end's ShowState numbers them.
  var HIDDEN = 0, NORMAL = 1, MINIMISED = 2, MAXIMISED = 3;
  // Where a new window goes when the desk has room, and how much of a
  // caption a drag leaves on the desk.
  var MARGIN_X = 24, MARGIN_Y = 8, KEEP_VISIBLE = 64;
  // What the client shows, for those who cannot see it.
  var CLIENT_TEXT = 'A dog running before a sliding fence, ten steps a second';

  var queue = [];
  var wake = null;
  var windows = new Map();
  var boxes = [];
  var placeholder = null;
  var reducedMotion = window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)');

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

  function desk() { return document.getElementById('vl-desk'); }

  // The desk in program pixels: the browser window less the page's bar
  // (beside the desk on a wide screen, under it on a narrow one).
  function workArea() {
    var s = scale(), root = document.documentElement;
    var bar = document.getElementById('vl-bar');
    var w = root.clientWidth, h = root.clientHeight;
    if (bar && getComputedStyle(bar).display !== 'none') {
      var b = bar.getBoundingClientRect();
      if (b.height >= h - 1) w -= b.width;
      else h -= b.height;
    }
    return [Math.max(1, Math.floor(w / s)), Math.max(1, Math.floor(h / s))];
  }

  function outerSize(w) {
    return [w.width + FRAME_LEFT + FRAME_RIGHT, w.state === MINIMISED ? FRAME_TOP : w.height + FRAME_TOP + FRAME_BOTTOM];
  }

  // The frame inside the desk where it fits; where it does not, its caption
  // and left edge at the desk's corner and the page scrolls to the rest.
  function keepInside(w) {
    var work = workArea(), size = outerSize(w);
    w.x = Math.max(0, Math.min(w.x, work[0] - size[0]));
    w.y = Math.max(0, Math.min(w.y, work[1] - size[1]));
  }

  // The desk is as large as the browser window, or as the windows on it.
  function sizeDesk() {
    var work = workArea(), s = scale(), right = work[0], bottom = work[1];
    windows.forEach(function (w) {
      if (w.state !== NORMAL && w.state !== MINIMISED) return;
      var size = outerSize(w);
      right = Math.max(right, w.x + size[0]);
      bottom = Math.max(bottom, w.y + size[1]);
    });
    var d = desk();
    d.style.width = (right * s) + 'px';
    d.style.height = (bottom * s) + 'px';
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
      f.style.left = css(w.x);
      f.style.top = css(w.y);
    }
    f.style.width = css(cw + FRAME_LEFT + FRAME_RIGHT);
    f.style.height = w.state === MINIMISED ? css(FRAME_TOP) : css(ch + FRAME_TOP + FRAME_BOTTOM);
    f.style.setProperty('--vl-px', css(1));
    w.canvas.style.width = css(w.surface.width);
    w.canvas.style.height = css(w.surface.height);
    var maxLabel = w.state === MAXIMISED ? 'Restore' : 'Maximise';
    w.maxBox.title = maxLabel;
    w.maxBox.setAttribute('aria-label', maxLabel);
    var minLabel = w.state === MINIMISED ? 'Restore' : 'Minimise';
    w.minBox.title = minLabel;
    w.minBox.setAttribute('aria-label', minLabel);
    sizeDesk();
  }

  // Follows the pointer (mouse, pen or finger) from a press to its release.
  function dragFrom(e, onMove) {
    e.preventDefault();
    var x0 = e.clientX, y0 = e.clientY, target = e.currentTarget, id = e.pointerId;
    try { target.setPointerCapture(id); } catch (err) { /* a synthetic press has no pointer to capture */ }
    function move(m) { if (m.pointerId === id) onMove(m.clientX - x0, m.clientY - y0); }
    function up(u) {
      if (u.pointerId !== id) return;
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      window.removeEventListener('pointercancel', up);
    }
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
    window.addEventListener('pointercancel', up);
  }

  function focusWindow(w) {
    if (document.activeElement !== w.frame) w.frame.focus({ preventScroll: true });
  }
  // A window shown or changed takes the focus unless it already holds it (on
  // a caption box pressed from the keyboard, say, where it stays).
  function keepFocusIn(w) {
    if (!w.frame.contains(document.activeElement)) focusWindow(w);
  }

  // A frame as the desktop draws it. `hwnd` 0 is the placeholder shown while
  // the program loads: it takes no input.
  function buildWindow(hwnd, caption, width, height, resizable) {
    var w = { hwnd: hwnd, width: width, height: height, state: HIDDEN, x: MARGIN_X, y: MARGIN_Y, shown: false,
      resizable: resizable };
    var f = w.frame = element('div', hwnd ? 'vl-window' : 'vl-window vl-placeholder', desk());
    f.setAttribute('role', 'dialog');
    f.tabIndex = 0;
    var bar = w.bar = element('div', 'vl-caption', f);
    // The icon opens the window's menu, as on the desktop.
    var sys = w.sysBox = element('button', 'vl-sys', bar);
    sys.type = 'button';
    sys.title = 'Window menu';
    sys.setAttribute('aria-label', 'Window menu');
    sys.setAttribute('aria-haspopup', 'menu');
    sys.disabled = !hwnd;
    w.icon = element('canvas', 'vl-icon', sys);
    w.icon.width = w.icon.height = 16;
    w.icon.setAttribute('aria-hidden', 'true');
    var title = element('span', 'vl-title', bar);
    title.id = 'vl-title-' + hwnd;
    title.textContent = caption;
    f.setAttribute('aria-labelledby', title.id);
    function button(cls, label, kind) {
      var b = element('button', 'vl-box ' + cls, bar);
      b.type = 'button';
      b.title = label;
      b.setAttribute('aria-label', label);
      b.disabled = !hwnd;
      b.addEventListener('pointerdown', function (e) { e.stopPropagation(); });
      // A click leaves the focus on the window, as a press of the desktop's
      // caption box does; from the keyboard (no click count) it stays on the box.
      b.addEventListener('click', function (e) { e.stopPropagation(); kind(); if (e.detail) focusWindow(w); });
      return b;
    }
    // The frame changes at once, as the desktop's does, and tells the program.
    function place(state, kind) {
      w.state = state;
      if (state === NORMAL) keepInside(w);
      layOut(w);
      var e = { kind: kind, hwnd: hwnd };
      if (state === MAXIMISED) sizeMaximised(w, e);
      post(e);
    }
    w.minimise = function () { w.restoreTo = w.state; place(MINIMISED, MINIMIZED); };
    w.minBox = button('vl-min', 'Minimise', function () {
      if (w.state === MINIMISED) place(w.restoreTo || NORMAL, w.restoreTo === MAXIMISED ? MAXIMIZED : RESTORED);
      else w.minimise();
    });
    w.maxBox = button('vl-max', 'Maximise', function () {
      if (w.state === MAXIMISED) place(NORMAL, RESTORED);
      else place(MAXIMISED, MAXIMIZED);
    });
    button('vl-close', 'Close', function () { post({ kind: CLOSE, hwnd: hwnd }); });
    var c = w.canvas = w.surface = element('canvas', 'vl-client', f);
    c.width = Math.max(1, width);
    c.height = Math.max(1, height);
    c.setAttribute('role', 'img');
    c.setAttribute('aria-label', CLIENT_TEXT);
    w.loading = element('p', 'vl-loading', f);
    w.loading.textContent = 'Loading...';
    w.loading.setAttribute('role', 'status');
    windows.set(hwnd, w);
    if (!hwnd) return w;

    sys.addEventListener('pointerdown', function (e) { e.stopPropagation(); });
    sys.addEventListener('click', function (e) { e.stopPropagation(); openMenu(w); });
    bar.addEventListener('dblclick', function () {
      if (w.state === MINIMISED) w.minBox.click();
      else w.maxBox.click();
    });
    bar.addEventListener('pointerdown', function (e) {
      focusWindow(w);
      if (w.state === MAXIMISED) return;
      var x = w.x, y = w.y, s = scale();
      dragFrom(e, function (dx, dy) {
        // The caption stays on the desk, where it can be taken again.
        var work = workArea(), size = outerSize(w);
        w.x = Math.max(KEEP_VISIBLE - size[0], Math.min(work[0] - KEEP_VISIBLE, x + Math.round(dx / s)));
        w.y = Math.max(0, Math.min(work[1] - FRAME_TOP, y + Math.round(dy / s)));
        layOut(w);
      });
    });
    function mouse(kind) {
      return function (e) {
        if (kind === MOUSE_DOWN) focusWindow(w);
        var r = c.getBoundingClientRect(), s = scale();
        post({ kind: kind, hwnd: hwnd, x: Math.floor((e.clientX - r.left) / s),
          y: Math.floor((e.clientY - r.top) / s) });
      };
    }
    c.addEventListener('pointerdown', mouse(MOUSE_DOWN));
    c.addEventListener('pointerup', mouse(MOUSE_UP));
    f.addEventListener('keydown', key(w, KEY_DOWN));
    f.addEventListener('keyup', key(w, KEY_UP));
    if (resizable) {
      // The sizing edge: right, bottom and the corner between them.
      [['vl-edge-r', 1, 0], ['vl-edge-b', 0, 1], ['vl-edge-rb', 1, 1]].forEach(function (d) {
        var edge = element('div', 'vl-edge ' + d[0], f);
        edge.addEventListener('pointerdown', function (e) {
          focusWindow(w);
          if (w.state !== NORMAL) return;
          var w0 = w.width, h0 = w.height, s = scale();
          dragFrom(e, function (dx, dy) {
            var nw = Math.max(1, Math.round(w0 + d[1] * dx / s));
            var nh = Math.max(1, Math.round(h0 + d[2] * dy / s));
            if (nw === w.width && nh === w.height) return;
            w.width = nw;
            w.height = nh;
            layOut(w);
            postSize(RESIZED, hwnd, nw, nh);
          });
        });
      });
    }
    return w;
  }

  // Only the latest size matters to a program that is behind.
  function postSize(kind, hwnd, width, height) {
    for (var i = queue.length - 1; i >= 0; --i)
      if ((queue[i].kind === RESIZED || queue[i].kind === MAXIMIZED) && queue[i].hwnd === hwnd) queue.splice(i, 1);
    post({ kind: kind, hwnd: hwnd, width: width, height: height });
  }

  function sizeMaximised(w, e) {
    var work = workArea();
    e.width = work[0] - FRAME_LEFT - FRAME_RIGHT;
    e.height = work[1] - FRAME_TOP - FRAME_BOTTOM;
  }

  // The browser window changed size or pixel ratio: every frame is laid out
  // again in whole device pixels, kept on the desk, and a maximised one
  // takes the new desk.
  function relayOut() {
    windows.forEach(function (w) {
      if (w.state === NORMAL || w.state === MINIMISED) keepInside(w);
      layOut(w);
      if (w.hwnd && w.state === MAXIMISED) {
        var e = {};
        sizeMaximised(w, e);
        if (e.width !== w.surface.width || e.height !== w.surface.height) postSize(MAXIMIZED, w.hwnd, e.width, e.height);
      }
    });
    boxes.forEach(function (b) { b.frame.style.setProperty('--vl-px', css(1)); });
    watchRatio();
  }
  var ratioQuery = null;
  function watchRatio() {
    if (!window.matchMedia) return;
    if (ratioQuery) ratioQuery.removeEventListener('change', relayOut);
    ratioQuery = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    ratioQuery.addEventListener('change', relayOut);
  }
  window.addEventListener('resize', relayOut);
  // Shown again: the picture the program drew last, at once, not at its next tick.
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) return;
    windows.forEach(function (w) {
      var b = w.behind;
      if (b && b.heap.buffer.byteLength) present(w.hwnd, b.heap, b.offset, b.width, b.height, [0, 0, b.width, b.height]);
    });
  });
  watchRatio();

  function createWindow(hwnd, caption, width, height, resizable) {
    var w = buildWindow(hwnd, caption, width, height, resizable);
    // The program's window takes the placeholder's place.
    if (placeholder) {
      w.x = placeholder.x;
      w.y = placeholder.y;
      destroyWindow(0);
    }
    layOut(w);
  }

  function destroyWindow(hwnd) {
    var w = windows.get(hwnd);
    if (!w) return;
    if (openMenu.current && w.frame.contains(openMenu.current)) closeMenu();
    if (w === placeholder) placeholder = null;
    w.frame.remove();
    windows.delete(hwnd);
    sizeDesk();
  }

  function showWindow(hwnd, state) {
    var w = windows.get(hwnd);
    if (!w) return;
    var first = !w.shown && state !== HIDDEN;
    if (w.folding && state !== HIDDEN) state = MINIMISED;
    w.state = state;
    if (first) {
      w.shown = true;
      keepInside(w);
    }
    layOut(w);
    if (state !== HIDDEN) keepFocusIn(w);
    // Where the visitor asks for less motion the window starts folded to
    // its caption; the program runs, and nothing moves until it is restored.
    if (first && state === NORMAL && reducedMotion && reducedMotion.matches) {
      w.minimise();
      // The program may show it again before it has taken that event.
      w.folding = true;
      queue[queue.length - 1].folds = w;
    }
  }

  function resizeWindow(hwnd, width, height) {
    var w = windows.get(hwnd);
    if (!w) return;
    w.width = width;
    w.height = height;
    if (w.state === NORMAL) keepInside(w);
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

  // Where the browser can, the client's canvas hands its drawing to an
  // OffscreenCanvas of this same thread: a put then goes to the screen as a
  // frame of the canvas alone, not of the whole page (style, layout, paint
  // and a commit of every layer, ten times a second). Opaque: the compositor
  // need not blend it with what is under it.
  var OFFSCREEN = typeof OffscreenCanvasRenderingContext2D === 'function' &&
    typeof HTMLCanvasElement.prototype.transferControlToOffscreen === 'function';
  function clientContext(w) {
    if (!w.ctx) {
      if (OFFSCREEN) w.surface = w.canvas.transferControlToOffscreen();
      w.ctx = w.surface.getContext('2d', { alpha: false });
    }
    return w.ctx;
  }

  // The client pixels, exactly: the canvas has the picture's own size, and
  // only the rectangles that changed are put (x, y, width, height each, in
  // `rects`). `rgba` is the whole client, in the program's memory.
  function present(hwnd, heap, offset, width, height, rects) {
    var w = windows.get(hwnd);
    if (!w) return;
    // A hidden tab or a window folded to its caption draws nothing; the whole
    // picture goes in once it is shown (the canvas kept an older one).
    if (document.hidden || w.state === HIDDEN || w.state === MINIMISED) {
      w.behind = { heap: heap, offset: offset, width: width, height: height };
      return;
    }
    if (w.behind) {
      w.behind = null;
      rects = [0, 0, width, height];
    }
    var ctx = clientContext(w), c = w.surface;
    if (c.width !== width || c.height !== height) {
      c.width = width;
      c.height = height;
      layOut(w);
      rects = [0, 0, width, height];
    }
    // A view, not a copy; made again when the program's memory has grown.
    if (!w.image || w.image.data.buffer !== heap.buffer || w.imageAt !== offset || w.image.width !== width ||
        w.image.height !== height) {
      w.image = new ImageData(new Uint8ClampedArray(heap.buffer, offset, width * height * 4), width, height);
      w.imageAt = offset;
    }
    for (var i = 0; i + 3 < rects.length; i += 4)
      ctx.putImageData(w.image, 0, 0, rects[i], rects[i + 1], rects[i + 2], rects[i + 3]);
    if (w.loading) {
      w.loading.remove();
      w.loading = null;
    }
  }

  function showBox(id, owner, caption, text) {
    var cover = element('div', 'vl-modal', document.body);
    var f = element('div', 'vl-window vl-message', cover);
    f.setAttribute('role', 'alertdialog');
    f.setAttribute('aria-modal', 'true');
    var bar = element('div', 'vl-caption', f);
    var t = element('span', 'vl-title', bar);
    t.textContent = caption;
    t.id = 'vl-box-title-' + id;
    f.setAttribute('aria-labelledby', t.id);
    var body = element('div', 'vl-message-body', f);
    var p = element('p', 'vl-message-text', body);
    p.textContent = text;
    p.id = 'vl-box-text-' + id;
    f.setAttribute('aria-describedby', p.id);
    var strip = element('div', 'vl-message-buttons', f);
    var ok = element('button', 'vl-ok', strip);
    ok.type = 'button';
    ok.textContent = 'OK';
    ok.addEventListener('click', function () { post({ kind: BOX_OK, hwnd: owner, box: id }); });
    f.style.setProperty('--vl-px', css(1));
    boxes.push({ id: id, cover: cover, frame: f, owner: owner, ok: ok });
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
  var VK_F4 = 0x73;

  // Keys reach a window only while it has the focus. The browser keeps its
  // own (reload, full screen, back, the address bar): the one the page takes
  // from it is Alt+F4, which on the desktop closes the window.
  function key(w, kind) {
    return function (e) {
      if (boxes.length || w.state === HIDDEN) return;
      if (w.moving) {
        if (kind === KEY_DOWN) moveByKey(w, e);
        return;
      }
      if (kind === KEY_DOWN && e.altKey && e.key === ' ') {
        e.preventDefault();
        openMenu(w);
        return;
      }
      var vk = virtualKey(e);
      if (!vk) return;
      var closing = vk === VK_F4 && e.altKey && !e.ctrlKey && !e.metaKey;
      // A caption box or the menu pressed from the keyboard is theirs; the window gets the rest.
      if (!closing && e.target !== w.frame) return;
      if (closing) e.preventDefault();
      post({ kind: kind, hwnd: w.hwnd, vk: vk, alt: e.altKey });
    };
  }

  // The window's menu: what the desktop's system menu offers, by keyboard
  // as by pointer. Move and Size then take the arrow keys until Enter (done)
  // or Escape (back to where it was).
  var STEP = 8;
  function openMenu(w) {
    closeMenu();
    var menu = element('ul', 'vl-menu', w.frame);
    menu.setAttribute('role', 'menu');
    menu.setAttribute('aria-label', 'Window menu');
    var items = [
      ['Restore', w.state !== NORMAL, function () { (w.state === MINIMISED ? w.minBox : w.maxBox).click(); }],
      ['Move', w.state === NORMAL, function () { startMoving(w, 'move'); }],
      ['Size', w.state === NORMAL && w.resizable, function () { startMoving(w, 'size'); }],
      ['Minimise', w.state !== MINIMISED, function () { w.minBox.click(); }],
      ['Maximise', w.state !== MAXIMISED, function () { w.maxBox.click(); }],
      ['Close', true, function () { post({ kind: CLOSE, hwnd: w.hwnd }); }]];
    var shown = [];
    items.forEach(function (it) {
      var li = element('li', null, menu);
      li.textContent = it[0];
      li.setAttribute('role', 'menuitem');
      li.tabIndex = -1;
      if (!it[1]) { li.setAttribute('aria-disabled', 'true'); return; }
      shown.push(li);
      li.addEventListener('click', function (e) { e.stopPropagation(); choose(it[2]); });
      li.addEventListener('pointerdown', function (e) { e.stopPropagation(); });
    });
    function choose(action) {
      closeMenu();
      w.sysBox.focus({ preventScroll: true });
      action();
    }
    menu.addEventListener('keydown', function (e) {
      var at = shown.indexOf(document.activeElement);
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        shown[(at + (e.key === 'ArrowDown' ? 1 : shown.length - 1)) % shown.length].focus();
      } else if (e.key === 'Enter' || e.key === ' ') {
        if (at >= 0) document.activeElement.click();
      } else if (e.key === 'Escape') {
        closeMenu();
        w.sysBox.focus({ preventScroll: true });
      } else if (e.key !== 'Tab') {
        return;
      } else {
        closeMenu();
      }
      e.preventDefault();
      e.stopPropagation();
    });
    menu.addEventListener('focusout', function (e) {
      if (!menu.contains(e.relatedTarget)) closeMenu();
    });
    var bar = w.bar.getBoundingClientRect(), frame = w.frame.getBoundingClientRect();
    menu.style.left = '0px';
    menu.style.top = (bar.bottom - frame.top) + 'px';
    openMenu.current = menu;
    if (shown.length) shown[0].focus();
  }
  function closeMenu() {
    var m = openMenu.current;
    openMenu.current = null;
    if (m) m.remove();
  }

  function startMoving(w, how) {
    w.moving = { how: how, x: w.x, y: w.y, width: w.width, height: w.height };
    w.frame.classList.add('vl-moving');
    focusWindow(w);
    status().textContent = how === 'move' ? 'Moving the window: arrow keys, then Enter; Escape puts it back.' :
      'Sizing the window: arrow keys, then Enter; Escape puts it back.';
  }
  function stopMoving(w) {
    w.moving = null;
    w.frame.classList.remove('vl-moving');
    status().textContent = '';
  }
  function moveByKey(w, e) {
    var m = w.moving, d = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] }[e.key];
    e.preventDefault();
    if (e.key === 'Enter' || e.key === 'Escape') {
      if (e.key === 'Escape') {
        w.x = m.x;
        w.y = m.y;
        if (m.how === 'size' && (w.width !== m.width || w.height !== m.height)) {
          w.width = m.width;
          w.height = m.height;
          postSize(RESIZED, w.hwnd, w.width, w.height);
        }
        layOut(w);
      }
      stopMoving(w);
      return;
    }
    if (!d) return;
    var step = e.ctrlKey ? 1 : STEP;
    if (m.how === 'move') {
      var work = workArea(), size = outerSize(w);
      w.x = Math.max(KEEP_VISIBLE - size[0], Math.min(work[0] - KEEP_VISIBLE, w.x + d[0] * step));
      w.y = Math.max(0, Math.min(work[1] - FRAME_TOP, w.y + d[1] * step));
      layOut(w);
      return;
    }
    w.width = Math.max(1, w.width + d[0] * step);
    w.height = Math.max(1, w.height + d[1] * step);
    layOut(w);
    postSize(RESIZED, w.hwnd, w.width, w.height);
  }
  // Enter answers the box in front; nothing reaches the windows under it.
  window.addEventListener('keydown', function (e) {
    var top = boxes[boxes.length - 1];
    if (top && e.key === 'Enter') {
      e.preventDefault();
      post({ kind: BOX_OK, hwnd: top.owner, box: top.id });
    }
  });

  // The next event, or null.
  function take() {
    var e = queue.length ? queue.shift() : null;
    if (e && e.folds) e.folds.folding = false;
    return e;
  }

  // Resolves after `ms` or as soon as an event is posted.
  function sleep(ms) {
    return new Promise(function (resolve) {
      if (queue.length) { resolve(); return; }
      var t = setTimeout(function () { wake = null; resolve(); }, Math.max(0, ms));
      wake = function () { clearTimeout(t); resolve(); };
    });
  }

  function status() { return document.getElementById('vl-status'); }

  // The placeholder frame, where the program's window will come, with
  // "Loading..." in its client; its size is the program's window's.
  function loading(caption, width, height) {
    queue = [];
    placeholder = buildWindow(0, caption, width, height, false);
    placeholder.state = NORMAL;
    keepInside(placeholder);
    layOut(placeholder);
    var s = status();
    s.textContent = '';
    s.removeAttribute('data-exit-code');
    document.body.classList.remove('vl-ended', 'vl-failed');
    document.getElementById('vl-problem').hidden = true;
    document.title = 'Vintalume';
  }

  // The program could not be loaded, or stopped: says what and what to do.
  function failed(what, todo, command) {
    var box = document.getElementById('vl-problem');
    box.querySelector('.vl-problem-what').textContent = what;
    box.querySelector('.vl-problem-todo').textContent = todo || '';
    box.querySelector('.vl-problem-command').textContent = command || '';
    box.hidden = false;
    document.body.classList.add('vl-failed');
    document.title = 'Vintalume (could not start)';
    windows.forEach(function (w) { destroyWindow(w.hwnd); });
    boxes.slice().forEach(function (b) { closeBox(b.id); });
    queue = [];
  }

  function ended(code) {
    windows.forEach(function (w) { destroyWindow(w.hwnd); });
    queue = [];
    var s = status();
    s.textContent = 'Vintalume ended with exit code ' + code + '.';
    s.setAttribute('data-exit-code', String(code));
    document.title = 'Vintalume (ended, exit code ' + code + ')';
    document.body.classList.add('vl-ended');
    var again = document.getElementById('vl-again');
    if (again) again.focus({ preventScroll: true });
  }

  return { take: take, sleep: sleep, workArea: workArea, createWindow: createWindow, destroyWindow: destroyWindow,
    showWindow: showWindow, resizeWindow: resizeWindow, setIcon: setIcon, present: present, showBox: showBox,
    closeBox: closeBox, ended: ended, loading: loading, failed: failed };
})();
