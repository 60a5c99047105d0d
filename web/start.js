// Starts the program once its module and glue (VlLoad) are in; says in the
// page what went wrong if it cannot, with "Try again". The compiled module is
// kept for "Start again".
(function () {
  'use strict';
  var CAPTION = 'Vintalume....', CLIENT_WIDTH = 304, CLIENT_HEIGHT = 711;
  var compiled = VlLoad && VlLoad.compiled, glue = VlLoad && VlLoad.glue;

  function folder() {
    var path = decodeURIComponent(location.pathname);
    return path.slice(0, path.lastIndexOf('/') + 1) || '/';
  }

  document.getElementById('vl-try').addEventListener('click', function () {
    if (!VlLoad) {
      location.reload();
      return;
    }
    VlLoad.tryAgain();
    start();
  });

  if (location.protocol === 'file:') {
    VlPage.failed('This page was opened as a file, and browsers do not run its program from a file.',
      'Serve its folder over HTTP, for example with this command, then open http://127.0.0.1:8080/ and try again there:',
      'python3 -m http.server 8080 --bind 127.0.0.1 --directory "' + folder() + '"');
    return;
  }

  function fail(e) {
    VlPage.failed((e && e.message) || String(e), (e && e.todo) || VlLoad.AGAIN);
  }

  function start() {
    compiled = compiled || VlLoad.compile();
    glue = glue || VlLoad.loadGlue();
    VlPage.loading(CAPTION, CLIENT_WIDTH, CLIENT_HEIGHT);
    VlSound.showControl();
    Promise.all([compiled, glue]).then(function (got) {
      var module = got[0];
      return startVintalume({
        instantiateWasm: function (imports, done) {
          WebAssembly.instantiate(module, imports).then(function (instance) { done(instance, module); },
            function (e) { fail(VlLoad.explain(e)); });
          return {};
        },
        onAbort: function (what) {
          VlPage.failed('Vintalume stopped: ' + what, 'Try again; if it stops again, load the page again.');
        },
      });
    }).catch(function (e) {
      compiled = null;
      glue = null;
      fail(e);
    });
  }

  document.getElementById('vl-sound').addEventListener('click', VlSound.toggle);
  document.getElementById('vl-again').addEventListener('click', start);
  start();
})();

// After one visit the page opens without the network: sw.js keeps its files.
// Registered once the page has loaded, so that it takes nothing from the start.
if ('serviceWorker' in navigator && window.isSecureContext) {
  window.addEventListener('load', function () {
    navigator.serviceWorker.register('sw.js').catch(function () { /* the page works without */ });
  });
}
