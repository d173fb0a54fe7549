// The page around the game: the program, its wasm and its data fetched at once with one progress line
// over all their bytes, the canvas kept at 16:9 in the window, sound started at the first touch or key and
// stopped while the tab is hidden, full screen, progress written when the page goes away, the service
// worker for offline starts, and window.tumbleway for tests and tools.
(function () {
  'use strict';
  var canvas = document.getElementById('canvas');
  var status = document.getElementById('status');
  var files = JSON.parse(document.getElementById('files').textContent);

  function fit() {
    var w = window.innerWidth, h = window.innerHeight;
    var cw = Math.min(w, Math.floor(h * 16 / 9)), ch = Math.floor(cw * 9 / 16);
    canvas.style.width = cw + 'px';
    canvas.style.height = ch + 'px';
    canvas.style.left = Math.floor((w - cw) / 2) + 'px';
    canvas.style.top = Math.floor((h - ch) / 2) + 'px';
  }
  window.addEventListener('resize', fit);
  window.addEventListener('orientationchange', fit);
  fit();

  // Loading: every byte of the program, the wasm and the data counts, whatever the server compresses.
  var total = files.sizes['tumbleway.js'] + files.sizes['tumbleway.wasm'] + files.sizes['tumbleway.data'];
  var got = 0, shown = false;
  // Counted at every chunk, written at most once a frame (a chunk can be a few KB: formatting the line for
  // each one cost the start a tenth of a second).
  function kb(b) { return String(Math.round(b / 1024)).replace(/\B(?=(\d{3})+$)/g, ','); }
  function showProgress() {
    shown = false;
    status.textContent = got < total ? 'Loading… ' + kb(got) + ' of ' + kb(total) + ' KB'
      : 'Starting… (' + kb(total) + ' of ' + kb(total) + ' KB loaded)';
  }
  function progress(n) {
    got += n;
    if (!shown) { shown = true; requestAnimationFrame(showProgress); }
  }
  function failed(what, e) {
    status.textContent = 'The game could not load (' + what + '). Reload the page to try again.';
    console.error('tumbleway: ' + what + ': ' + (e && e.message ? e.message : e));
  }
  // A fetch whose body is counted as it arrives (fetch(...) with the same mode as the page's preload).
  function counted(name) {
    return fetch(files.names[name], { credentials: 'same-origin' }).then(function (r) {
      if (!r.ok) throw new Error(files.names[name] + ': HTTP ' + r.status);
      if (!r.body || !window.TransformStream) return r.arrayBuffer().then(function (b) {
        progress(b.byteLength); return new Response(b, { headers: r.headers }); });
      var count = new TransformStream({ transform: function (chunk, out) { progress(chunk.byteLength); out.enqueue(chunk); } });
      return new Response(r.body.pipeThrough(count), { headers: { 'Content-Type': r.headers.get('Content-Type') || '' } });
    });
  }
  // The files are asked for once the page has painted its title: a phone shows it at once, and the
  // downloads then have the line to themselves. A page that does not paint (opened in a hidden tab) asks
  // at once.
  var painted = new Promise(function (ok) {
    if (document.hidden || !window.PerformanceObserver ||
        (PerformanceObserver.supportedEntryTypes || []).indexOf('paint') < 0) return ok();
    var seen = new PerformanceObserver(function () { seen.disconnect(); ok(); });
    seen.observe({ type: 'paint', buffered: true });
    document.addEventListener('visibilitychange', ok);
    setTimeout(ok, 1000);
  });
  painted.then(function () {
    // The program too, into the browser's cache for its script element below.
    var hint = document.createElement('link');
    hint.rel = 'preload';
    hint.as = 'script';
    hint.href = files.names['tumbleway.js'];
    document.head.appendChild(hint);
  });
  var wasm = painted.then(function () { return counted('tumbleway.wasm'); });
  // Compiled while it downloads.
  var compiled = wasm.then(function (r) {
    return WebAssembly.compileStreaming ? WebAssembly.compileStreaming(r) : r.arrayBuffer().then(WebAssembly.compile);
  });
  var data = painted.then(function () { return counted('tumbleway.data'); }).then(function (r) { return r.arrayBuffer(); });

  var started = false;
  window.Module = {
    canvas: canvas,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    setStatus: function () {},
    locateFile: function (name) { return files.names[name] || name; },
    instantiateWasm: function (imports, done) {
      compiled.then(function (m) { return WebAssembly.instantiate(m, imports).then(function (i) { done(i, m); }); })
        .catch(function (e) { failed('the program', e); });
      return {};
    },
    onRuntimeInitialized: function () {
      started = true;
      if (audioWanted) Module._tw_start_sound();
    }
  };

  // The data file is handed over when the program asks for it; the program starts once it is in.
  data.then(function (buffer) {
    Module.getPreloadedPackage = function () { return buffer; };
    var s = document.createElement('script');
    s.src = files.names['tumbleway.js'];
    s.onload = function () { progress(files.sizes['tumbleway.js']); };
    s.onerror = function () { failed('the program', new Error(s.src)); };
    document.body.appendChild(s);
  }).catch(function (e) { failed('the game data', e); });

  function call(name, type, args, argTypes) {
    if (!started) throw new Error('tumbleway: the game has not started yet');
    return Module.ccall(name, type, argTypes || [], args || []);
  }

  // Browsers keep audio silent until the player touches the page or presses a key: the game opens its
  // sound device then, inside that event (an AudioContext made earlier would only cost the start time).
  var audioWanted = false;
  function audioContext() { var sdl = window.Module && Module.SDL2; return sdl && sdl.audioContext; }
  function startSound() {
    if (!audioWanted && started) Module._tw_start_sound();
    audioWanted = true;
    var ctx = audioContext();
    if (ctx && ctx.state !== 'running' && !document.hidden) ctx.resume();
  }
  ['pointerdown', 'touchstart', 'keydown'].forEach(function (name) {
    window.addEventListener(name, startSound, { capture: true });
  });
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  document.addEventListener('touchmove', function (e) { if (e.target === canvas) e.preventDefault(); }, { passive: false });

  // A hidden tab (or a phone turned upright, under the "turn your phone" screen): the run pauses and the
  // sound stops; progress is written.
  var upright = window.matchMedia('(orientation: portrait) and (max-width: 900px)');
  function away() {
    if (!started) return;
    Module.ccall('tw_page_away', null, [], []);
  }
  function visibility() {
    var ctx = audioContext();
    if (document.hidden) {
      away();
      if (ctx && ctx.state === 'running') ctx.suspend();
    } else if (ctx && audioWanted && ctx.state !== 'running') {
      ctx.resume();
    }
  }
  document.addEventListener('visibilitychange', visibility);
  window.addEventListener('pagehide', away);
  (upright.addEventListener ? upright.addEventListener.bind(upright, 'change') : upright.addListener.bind(upright))(
    function (q) { if (q.matches) away(); });

  // Full screen: a button on touch screens, F11 (or Alt+Enter) on a keyboard.
  var fsButton = document.getElementById('fullscreen');
  var root = document.documentElement;
  function inFullscreen() { return !!(document.fullscreenElement || document.webkitFullscreenElement); }
  function toggleFullscreen() {
    if (inFullscreen()) return (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    var request = root.requestFullscreen || root.webkitRequestFullscreen;
    if (!request) return;
    var p = request.call(root, { navigationUI: 'hide' });
    if (p && p.then) p.then(function () {
      if (screen.orientation && screen.orientation.lock) screen.orientation.lock('landscape').catch(function () {});
    }).catch(function () {});
  }
  function showFullscreenButton() {
    var can = document.fullscreenEnabled || document.webkitFullscreenEnabled;
    var touch = window.matchMedia('(pointer: coarse)').matches;
    fsButton.style.display = can && touch && !inFullscreen() ? 'block' : 'none';
  }
  fsButton.addEventListener('click', toggleFullscreen);
  document.addEventListener('fullscreenchange', showFullscreenButton);
  document.addEventListener('webkitfullscreenchange', showFullscreenButton);
  showFullscreenButton();
  window.addEventListener('keydown', function (e) {
    if (e.key === 'F11' || (e.key === 'Enter' && e.altKey)) {
      e.preventDefault();
      e.stopImmediatePropagation();
      if (!e.repeat) toggleFullscreen();
    }
  }, { capture: true });

  // Once the game runs: the service worker keeps every file for offline starts, and the browser is asked
  // to keep the progress.
  function whenReady() {
    document.getElementById('splash').style.display = 'none';
    var ctx = audioContext(); // opened by a touch that came before the game could take it
    if (ctx && audioWanted && ctx.state !== 'running' && !document.hidden) ctx.resume();
    if ('serviceWorker' in navigator && window.isSecureContext) {
      navigator.serviceWorker.register('sw.js').catch(function (e) { console.warn('tumbleway: no offline copy: ' + e.message); });
    }
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
    if (document.hidden) away();
  }
  (function waitReady() {
    if (started && Module._tw_ready() === 1) whenReady();
    else setTimeout(waitReady, 50);
  })();

  window.tumbleway = {
    // True once the first frame has run.
    get ready() { return started && Module._tw_ready() === 1; },
    // Runs a script as --script does and returns its output lines; the picture then holds the script's
    // end state until resume().
    script: function (text) { return call('tw_script', 'string', [String(text)], ['string']); },
    resume: function () { call('tw_resume', null); },
    // The state hash --state-hash prints.
    stateHash: function () { return call('tw_state_hash', 'string'); },
    // A replay file's text of everything played since the page loaded.
    replay: function () { return call('tw_replay', 'string'); },
    // Plays a replay file's text on a fresh engine (as --replay) and returns its state hash.
    playReplay: function (text) { return call('tw_play_replay', 'string', [String(text)], ['string']); },
    // The same with what the desktop's --trace writes: the state hash after every frame, and the whole
    // state after frame stateAt.
    traceReplay: function (text, stateAt) {
      return call('tw_trace_replay', 'string', [String(text), Number(stateAt) || 0], ['string', 'number']);
    },
    // Mean milliseconds spent on each of the last 120 frames.
    frameMs: function () { return call('tw_frame_ms', 'number'); },
    // The game-services screen on show: its title and lines, one a line ("" when none is open).
    overlay: function () { return call('tw_overlay', 'string'); },
    // The store's notice across the top of the game ("" when nothing needs saying).
    storeNotice: function () { return call('tw_store_notice', 'string'); }
  };
})();
