// The page around the game: the Module settings emscripten reads, the loading line, and a small
// hook for tests (window.plumecross) that runs the game's own script actions and hands their
// JSON lines back.
(function () {
  'use strict';
  var status = document.getElementById('status');
  var canvas = document.getElementById('canvas');
  function show(text) {
    if (!text) { status.classList.add('hidden'); return; }
    status.classList.remove('hidden');
    status.textContent = text;
  }
  window.Module = {
    canvas: canvas,
    pcScriptLines: [],
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); },
    setStatus: function (t) { if (t) show(t.replace(/\([0-9/]+\)/, '').trim() || 'Loading…'); },
    monitorRunDependencies: function (left) { if (!left) show(''); },
    onAbort: function (what) { show('The game stopped: ' + what); },
    onRuntimeInitialized: function () { show(''); }
  };
  // A context menu or a long press would interrupt holding the screen.
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  function ready() { return !!(window.Module && Module._pc_web_script && Module.pcFrames > 0); }
  // The hook tests use. run(script) queues the script's actions and resolves, once they have all
  // run, with the JSON lines they printed.
  window.plumecross = {
    ready: ready,
    frames: function () { return Module.pcFrames || 0; },
    firstFrameMs: function () { return Module.pcFirstFrameMs || 0; },
    run: function (script) {
      return new Promise(function (resolve, reject) {
        if (!ready()) { reject(new Error('the game is not running yet')); return; }
        var from = Module.pcScriptLines.length;
        Module.ccall('pc_web_script', 'number', ['string'], [script]);
        (function poll() {
          if (Module._pc_web_script_idle()) {
            resolve(Module.pcScriptLines.slice(from).map(function (l) { return JSON.parse(l); }));
          } else {
            setTimeout(poll, 16);
          }
        })();
      });
    },
    // The CSS-pixel box of a named interface object, or null when it is not shown.
    box: function (name) {
      var s = Module.ccall('pc_web_object_box', 'string', ['string'], [name]);
      if (!s) return null;
      var v = s.split(' ').map(Number);
      return {x0: v[0], y0: v[1], x1: v[2], y1: v[3], x: (v[0] + v[2]) / 2, y: (v[1] + v[3]) / 2};
    }
  };
})();
