// The page around the game: the canvas kept at 16:9 in the window, sound started at the first touch or
// key, and window.tumbleway for tests and tools.
(function () {
  'use strict';
  var canvas = document.getElementById('canvas');
  var status = document.getElementById('status');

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

  // Browsers keep audio silent until the player touches the page or presses a key.
  function startSound() {
    var sdl = window.Module && Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state !== 'running') sdl.audioContext.resume();
  }
  ['pointerdown', 'touchstart', 'keydown'].forEach(function (name) {
    window.addEventListener(name, startSound, { capture: true });
  });
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  document.addEventListener('touchmove', function (e) { e.preventDefault(); }, { passive: false });

  var started = false;
  window.Module = {
    canvas: canvas,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    setStatus: function (text) { status.textContent = text; },
    onRuntimeInitialized: function () { started = true; status.style.display = 'none'; }
  };

  function call(name, type, args, argTypes) {
    if (!started) throw new Error('tumbleway: the game has not started yet');
    return Module.ccall(name, type, argTypes || [], args || []);
  }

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
    frameMs: function () { return call('tw_frame_ms', 'number'); }
  };
})();
