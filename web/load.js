// The module's download and compilation, and the glue script's, start as
// soon as the page's script runs (the page's head preloads both); the
// start-up (start.js) takes them and says what failed.
var VlLoad = location.protocol === 'file:' ? null : (function () {
  'use strict';
  var AGAIN = 'Check the connection, then try again.';
  var WASM = document.getElementById('vl-wasm').getAttribute('href');
  var GLUE = document.getElementById('vl-glue').getAttribute('href');
  // A module's first four bytes.
  var MAGIC = [0x00, 0x61, 0x73, 0x6d];

  function problem(what, todo) {
    var e = new Error(what);
    e.todo = todo || AGAIN;
    return e;
  }
  // Handled where the page starts; not reported as unhandled before that.
  function early(p) {
    p.catch(function () {});
    return p;
  }

  // The site's security policy refuses to compile WebAssembly: the engines
  // say so each in their own words, and report the violation as an event.
  var refusedByPolicy = false;
  document.addEventListener('securitypolicyviolation', function (e) {
    if (e.blockedURI === 'wasm-eval' || /wasm|eval/.test(e.violatedDirective + ' ' + e.blockedURI))
      refusedByPolicy = true;
  });
  // Why the module could not be compiled or made, in a visitor's words (an
  // engine may refuse it under the policy at either step).
  function compileError(e) {
    if (refusedByPolicy || e instanceof EvalError || /(security|content) policy|unsafe-eval|CSP/i.test(String(e && e.message)))
      return problem('This site\'s security policy does not let the browser run the program, which is WebAssembly.',
        'Whoever runs the site can allow it by adding \'wasm-unsafe-eval\' to the script-src of its ' +
        'Content-Security-Policy. Then try again.');
    return problem('The browser could not read the program: ' + WASM + ' arrived damaged or is not the program.',
      'The copy on the server may be incomplete or out of date. ' + AGAIN);
  }

  function notTheProgram() {
    return problem('The server sent something else in place of the program (' + WASM + '): perhaps an error page.',
      'The page\'s files may be incomplete or out of date where it is served. Try again in a moment; if that ' +
      'does not help, whoever runs the site can put back the whole build.');
  }

  function fromBytes(bytes) {
    var head = new Uint8Array(bytes, 0, Math.min(4, bytes.byteLength));
    for (var i = 0; i < MAGIC.length; ++i)
      if (head[i] !== MAGIC[i]) throw notTheProgram();
    return WebAssembly.compile(bytes).catch(function (e) { throw compileError(e); });
  }

  // A try after a failure asks again past any cache that kept the failure
  // (the names are the bytes' hashes: the query changes nothing else).
  var tries = 0;
  function again(name) { return tries ? name + '?try=' + tries : name; }

  function compile() {
    if (typeof WebAssembly !== 'object')
      return early(Promise.reject(problem('This browser does not run WebAssembly, which the program is.',
        'Open the page in a current browser, or turn WebAssembly on if it has been turned off, then try again.')));
    return early(fetch(again(WASM), { credentials: 'same-origin' }).then(function (r) {
      if (!r.ok) throw problem('The program (' + WASM + ') could not be loaded: the server answered ' + r.status +
        (r.statusText ? ' ' + r.statusText : '') + '.', r.status === 404 ?
        'The page is incomplete where it is served: ' + WASM + ' belongs beside the page. Try again once it is there.' : AGAIN);
      // Compiled while it downloads where the server names its type; the
      // bytes are checked first where it does not (an error page sent as 200).
      var type = r.headers.get('Content-Type') || '';
      if (WebAssembly.compileStreaming && type.indexOf('application/wasm') === 0)
        return WebAssembly.compileStreaming(r).catch(function (e) { throw compileError(e); });
      return r.arrayBuffer().then(fromBytes);
    }, function () {
      throw problem('The program (' + WASM + ') could not be loaded: the connection failed.');
    }));
  }

  function loadGlue() {
    return early(new Promise(function (resolve, reject) {
      var s = document.createElement('script');
      s.src = again(GLUE);
      s.onload = function () {
        if (typeof startVintalume === 'function') resolve();
        else reject(problem('The program\'s script (' + GLUE + ') was loaded but did not run.'));
      };
      s.onerror = function () {
        s.remove();
        reject(problem('The program\'s script (' + GLUE + ') could not be loaded: it is missing, or the browser ' +
          'or an extension blocked it.',
          'Allow scripts from this site (a content blocker may have stopped it), then try again.'));
      };
      document.head.appendChild(s);
    }));
  }

  return { AGAIN: AGAIN, compile: compile, compiled: compile(), loadGlue: loadGlue, glue: loadGlue(),
    explain: compileError, tryAgain: function () { tries += 1; } };
})();
