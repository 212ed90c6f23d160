// The page: picks the player a show was made for, runs it on the canvas in a fresh instance, and comes
// back to where it was when the player ends; a picture opens the show maker (maker.js). ?show=URL opens
// a show or a picture at once (the address is resolved against the page); ?seed=N fixes the sprites'
// random start and ?frames=N ends the show after N frames (both host settings of the player, for tests
// and comparisons).
'use strict';

(function () {
  var kOwnPath = '/show/QuillbrookAnimator.scr';  // the player's own file: the show as it came
  var params = new URLSearchParams(location.search);
  var start = document.getElementById('start');
  var screen = document.getElementById('screen');
  var canvas = document.getElementById('canvas');
  var boxText = document.getElementById('box');
  var status = document.getElementById('status');
  var drop = document.getElementById('drop');

  // What the page knows of the player, for its own status and for tests: the state ('start', 'loading',
  // 'playing'), runs ended, frames of the current run, the time from the page's load to its first frame,
  // the player's messages and exit code, the display's refresh as the player measured it.
  var page = window.quillbrook = {state: 'start', runs: 0, frames: 0, firstFrameMs: null, messages: [],
                                  exitCode: null, refreshRate: null};

  function setState(state) {
    page.state = state;
    document.body.dataset.state = state;
    start.hidden = state !== 'start';
    document.getElementById('maker').hidden = state !== 'maker';
    screen.hidden = state === 'start' || state === 'maker';
  }

  // The player a show was made for: a Linux show begins with the Linux player (an ELF file), anything
  // else is read as the Windows player reads its .scr.
  function kindOf(bytes) {
    return String.fromCharCode.apply(null, bytes.subarray(0, 4)) === '\x7fELF' ? 'linux' : 'windows';
  }

  var players = {};  // layout -> {factory, module}: each script and its WebAssembly compiled once
  function loadPlayer(layout) {
    if (players[layout]) return players[layout];
    var name = 'player-' + layout;
    players[layout] = new Promise(function (resolve, reject) {
      var script = document.createElement('script');
      script.src = name + '.js';
      script.onload = function () {
        var factory = window[layout === 'linux' ? 'QuillbrookLinuxPlayer' : 'QuillbrookWindowsPlayer'];
        WebAssembly.compileStreaming(fetch(name + '.wasm')).then(function (module) {
          resolve({factory: factory, module: module});
        }, reject);
      };
      script.onerror = function () { reject(new Error('cannot load ' + script.src)); };
      document.head.appendChild(script);
    });
    players[layout].catch(function () { delete players[layout]; });
    return players[layout];
  }

  function say(text) { status.textContent = text; }

  // Where the pointer was last seen on the page, for the window's first move when a show starts; null
  // until it has been over the page.
  var pointer = null;
  ['pointermove', 'pointerdown', 'pointerover'].forEach(function (name) {
    document.addEventListener(name, function (e) { pointer = {clientX: e.clientX, clientY: e.clientY}; },
                              {capture: true, passive: true});
  });

  // The screen before a run: black, at the player's size, nothing of the show before.
  function clearScreen() {
    canvas.width = 640;
    canvas.height = 480;
    var context = canvas.getContext('2d');
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
  }

  // Where the page goes back to when the run ends: its start, or the maker the show was made in.
  var back = 'start';
  function finish(message) {
    if (document.fullscreenElement) document.exitFullscreen().catch(function () {});
    boxText.textContent = '';
    page.runs++;
    say(message);
    if (back === 'maker') window.quillbrookMaker.reopen();
    else setState('start');
    back = 'start';
  }

  // Starts a player on a canvas of its own: the show's bytes at the player's own path (null: no file
  // there), the switches, and the hooks the page hears it through (screen_web.js). Resolves to the
  // running program's module.
  function startPlayer(bytes, switches, canvasFor, hooks, options) {
    var layout = bytes && kindOf(bytes) === 'linux' ? 'linux' : 'windows';
    return loadPlayer(layout).then(function (player) {
      var config = {
        canvas: canvasFor,
        thisProgram: kOwnPath,
        fontBase: 'fonts/',
        qbPage: Object.assign({pointer: function () { return pointer; }}, hooks),
        preRun: [function (m) {
          m.FS.mkdir('/show');
          if (bytes) m.FS.writeFile(kOwnPath, bytes);
          if (options.seed !== undefined) m.ENV.QB_HOST_CLOCK = options.seed;
          if (options.frames !== undefined) m.ENV.QB_HOST_FRAMES = options.frames;
        }],
        instantiateWasm: function (imports, done) {
          WebAssembly.instantiate(player.module, imports).then(function (instance) { done(instance, player.module); });
          return {};
        },
        print: function (text) { console.log(text); },
        printErr: function (text) { console.warn(text); },
        onAbort: hooks.onAbort,
      };
      return player.factory(config).then(function (m) {
        m.callMain(switches);
        return m;
      });
    });
  }

  // Runs the player on the page's screen with the given switches on the show's bytes (null: no file at
  // its own path). The player's messages are repeated in the status line when it ends, unless the run
  // was for a box alone.
  function run(bytes, switches, what) {
    var boxOnly = switches[0] !== '/s';
    page.frames = 0;
    page.messages = [];
    page.exitCode = null;
    clearScreen();
    setState('loading');
    say('');
    var options = {};
    if (params.has('seed')) options.seed = params.get('seed');
    if (params.has('frames')) options.frames = params.get('frames');
    startPlayer(bytes, switches, canvas, {
      onWindow: function (open) { if (open) setState('playing'); },
      onRate: function (hz) { page.refreshRate = hz; },
      onFrame: function (count) {
        page.frames = count;
        // From the start of the page's load to the first frame on the canvas.
        if (count === 1 && page.firstFrameMs === null) page.firstFrameMs = performance.now();
      },
      onBox: function (caption, text) {
        if (caption === null) {
          boxText.textContent = '';
          return;
        }
        var said = [caption, text].filter(Boolean).join(': ');
        page.messages.push(said);
        boxText.textContent = said;
        if (page.state === 'loading') setState('playing');
      },
      onEnd: function (code) {
        page.exitCode = code;
        finish(page.messages.length && !boxOnly ? 'The player said: ' + page.messages.join('; ') : '');
      },
      onAbort: function (what) { finish('The player stopped: ' + what); },
    }, options).catch(function (error) {
      finish('Cannot start the player for ' + what + ': ' + error.message);
    });
  }

  function play(bytes, what, from) {
    if (page.state !== 'start' && page.state !== 'maker') return;
    back = from || 'start';
    if (document.getElementById('fullscreen').checked && screen.requestFullscreen && navigator.userActivation &&
        navigator.userActivation.isActive) {
      screen.hidden = false;
      screen.requestFullscreen().catch(function () {});
    }
    run(bytes, ['/s'], what);
  }

  // A file the user gave: a player's show plays; a picture the browser can read opens the maker with it;
  // anything else goes to the player, which says what is wrong with it.
  function openBytes(bytes, name, type) {
    if (page.state !== 'start' && page.state !== 'maker') return;
    var maker = window.quillbrookMaker;
    var head = String.fromCharCode.apply(null, bytes.subarray(0, 4));
    var show = head === '\x7fELF' || head.slice(0, 2) === 'MZ';
    (show ? Promise.resolve(false) : maker.open(new Blob([bytes], {type: type || ''}), name)).then(function (opened) {
      if (opened) return;
      maker.close();
      play(bytes, name);
    });
  }

  function playFile(file) {
    file.arrayBuffer().then(function (buffer) { openBytes(new Uint8Array(buffer), file.name, file.type); },
                            function () { say('Cannot read ' + file.name); });
  }

  // A show named in the address: fetched, then played; one that cannot be fetched is said in the page's
  // own line, once, and nothing is played.
  function playAddress(address) {
    var url = new URL(address, document.baseURI);
    fetch(url).then(function (response) {
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      return response.arrayBuffer();
    }).then(function (buffer) {
      openBytes(new Uint8Array(buffer), url.pathname.split('/').pop(), '');
    }, function (error) {
      say('Cannot fetch ' + url + ': ' + error.message);
    });
  }

  document.getElementById('file').addEventListener('change', function (e) {
    if (e.target.files.length) playFile(e.target.files[0]);
    e.target.value = '';
  });
  document.getElementById('demo').addEventListener('click', function () { playAddress('demo-show.scr'); });
  document.getElementById('about').addEventListener('click', function () {
    if (page.state === 'start') run(null, ['/c'], 'the About box');
  });
  document.addEventListener('dragover', function (e) {
    e.preventDefault();
    drop.classList.add('over');
  });
  document.addEventListener('dragleave', function () { drop.classList.remove('over'); });
  document.addEventListener('drop', function (e) {
    e.preventDefault();
    drop.classList.remove('over');
    if (e.dataTransfer.files.length) playFile(e.dataTransfer.files[0]);
  });

  fetch('demo-show.scr', {method: 'HEAD'}).then(function (r) {
    document.getElementById('demo').hidden = !r.ok;
  }, function () { document.getElementById('demo').hidden = true; });

  // What the maker (maker.js) uses of the page.
  window.quillbrookPage = {page: page, startPlayer: startPlayer, play: play, setState: setState, say: say};

  setState('start');
  if (params.has('show')) playAddress(params.get('show'));
})();
