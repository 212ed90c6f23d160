// Host screen backend on a web page, its JavaScript half: frames into the page's canvas, boxes in a canvas
// of their own above it, the page's input as the backend's events, and the waits that give the browser
// its turn. The C++ half is screen_web.cpp; the page hands over its canvas as Module.canvas and hears of
// the player through Module.qbPage (all optional): pointer() (where the page last saw the pointer, as an
// event's clientX and clientY, or null), onWindow(open), onMode(width, height), onRate(hz) (the display's
// refresh as measured), onFrame(count), onBox(caption, text) when a box opens and onBox(null) when it
// closes, onEnd(exitCode) when the program has ended; input: false keeps the page's input from the player
// (a preview). Module.qbEnd() ends the program as closing its window does.

mergeInto(LibraryManager.library, {
  $QB: {
    // Event kinds, as InputEvent::Kind numbers them.
    kMotion: 0, kKeyDown: 1, kKeyUp: 2, kButtonDown: 3, kButtonUp: 4, kCloseRequest: 5, kFocusGained: 6,
    kFocusLost: 7,
    events: [],     // the saver window's input, oldest first
    boxEvents: [],  // the box's input
    wake: null,     // ends the current wait early when input comes
    listening: false,
    windowOpen: false,
    frames: 0,
    mode: [640, 480],
    box: null,      // the box's canvas while one is up
    image: null,

    page: function () { return Module['qbPage'] || {}; },
    tell: function (name) {
      var hook = QB.page()[name];
      if (typeof hook === 'function') hook.apply(null, Array.prototype.slice.call(arguments, 1));
    },

    // Where an event falls on a canvas, in its own pixels, kept on them: the bars that keep the aspect
    // are not part of the screen, as in the Linux player's full screen.
    place: function (canvas, event) {
      var r = canvas.getBoundingClientRect();
      var x = r.width > 0 ? Math.floor((event.clientX - r.left) * canvas.width / r.width) : 0;
      var y = r.height > 0 ? Math.floor((event.clientY - r.top) * canvas.height / r.height) : 0;
      return [Math.min(Math.max(x, 0), canvas.width - 1), Math.min(Math.max(y, 0), canvas.height - 1)];
    },
    push: function (event) {
      (QB.box ? QB.boxEvents : QB.events).push(event);
      if (QB.wake) QB.wake();
    },
    target: function () { return QB.box || Module['canvas']; },
    key: function (down, e) {
      if (!QB.windowOpen && !QB.box) return;
      e.preventDefault();
      var code = e.keyCode || 0xDF;  // the browser's key codes are the virtual keys; others get one of their own
      QB.push({kind: down ? QB.kKeyDown : QB.kKeyUp, key: code,
               alt: e.altKey || code === 0x12 || code === 0x79, shift: e.shiftKey, repeat: !!e.repeat});
    },
    motion: function (e) {
      if (!QB.windowOpen && !QB.box) return;
      // Every move the pointer made, not one per animation frame: the jump rule counts single steps.
      var moves = e.getCoalescedEvents ? e.getCoalescedEvents() : [];
      if (!moves.length) moves = [e];
      for (var i = 0; i < moves.length; i++) {
        var at = QB.place(QB.target(), moves[i]);
        if (QB.enteredAt && !QB.box) QB.enter(at);
        QB.push({kind: QB.kMotion, x: at[0], y: at[1]});
      }
    },
    // The window's first move, at the pointer's place when the window appears, as the platform sends it:
    // the reference the movement rule compares the next move with.
    appear: function () {
      var seen = QB.page().pointer ? QB.page().pointer() : null;
      if (seen) {
        var at = QB.place(Module['canvas'], seen);
        QB.push({kind: QB.kMotion, x: at[0], y: at[1]});
        QB.enteredAt = null;
      } else {
        // The page has not seen the pointer: it comes in from outside the page, from no place the
        // window knows. The window has had no move yet, so its reference is still the origin.
        QB.enteredAt = [0, 0];
      }
    },
    // The first move of a pointer the page had not seen, taken as the window's first move: reached from
    // the window's reference in steps the movement rule takes as one smooth movement, since where the
    // pointer came from is unknown and no jump of it can be told.
    enter: function (at) {
      var from = QB.enteredAt;
      QB.enteredAt = null;
      var steps = Math.ceil(Math.max(Math.abs(at[0] - from[0]), Math.abs(at[1] - from[1])) / 10);
      for (var k = 1; k < steps; k++) {
        QB.push({kind: QB.kMotion, x: Math.round(from[0] + (at[0] - from[0]) * k / steps),
                 y: Math.round(from[1] + (at[1] - from[1]) * k / steps)});
      }
    },
    // Before every run and every box on its own: the screen holds nothing of the show before.
    clear: function () {
      var canvas = Module['canvas'];
      if (!canvas) return;
      var context = canvas.getContext('2d');
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
    },
    button: function (down, e) {
      if (!QB.windowOpen && !QB.box) return;
      if (e.button > 2) return;
      e.preventDefault();
      var at = QB.place(QB.target(), e);
      // The browser numbers them left 0, middle 1, right 2.
      QB.push({kind: down ? QB.kButtonDown : QB.kButtonUp, button: e.button + 1, x: at[0], y: at[1]});
    },
    // Ends the program as closing its window would, also when asked before the window is open.
    end: function () {
      QB.ending = true;
      QB.push({kind: QB.kCloseRequest});
    },
    listen: function () {
      // A preview takes no input: the page's own fields have it.
      if (QB.listening || QB.page().input === false) return;
      QB.listening = true;
      QB.handlers = {
        keydown: function (e) { QB.key(true, e); },
        keyup: function (e) { QB.key(false, e); },
        pointermove: function (e) { QB.motion(e); },
        mousedown: function (e) { QB.button(true, e); },
        mouseup: function (e) { QB.button(false, e); },
        contextmenu: function (e) { if (QB.windowOpen || QB.box) e.preventDefault(); },
        focus: function () { if (QB.windowOpen) QB.push({kind: QB.kFocusGained}); },
        blur: function () { if (QB.windowOpen) QB.push({kind: QB.kFocusLost}); },
        // Leaving full screen is the user coming back, as closing the window would be.
        fullscreenchange: function () {
          if (!document.fullscreenElement && QB.windowOpen) QB.push({kind: QB.kCloseRequest});
        },
      };
      for (var name in QB.handlers) {
        var where = name === 'focus' || name === 'blur' ? window : document;
        where.addEventListener(name, QB.handlers[name], name === 'pointermove' ? {passive: true} : false);
      }
    },
    unlisten: function () {
      if (!QB.listening) return;
      QB.listening = false;
      for (var name in QB.handlers) {
        var where = name === 'focus' || name === 'blur' ? window : document;
        where.removeEventListener(name, QB.handlers[name], name === 'pointermove' ? {passive: true} : false);
      }
    },

    // Resolves at the next animation frame: the browser's refresh, as a flip waits for the retrace.
    waitFrame: function () {
      return new Promise(function (resolve) { requestAnimationFrame(function () { resolve(); }); });
    },
    // Resolves to the animation frames' rate in Hz, from the median gap of a few of them: the display's
    // refresh as far as the page can tell. 0 when they do not come within half a second (a hidden page).
    animationRate: function () {
      return new Promise(function (resolve) {
        var times = [];
        var timer = setTimeout(function () {
          QB.tell('onRate', 0);
          resolve(0);
        }, 500);
        var step = function (now) {
          times.push(now);
          if (times.length < 6) return requestAnimationFrame(step);
          clearTimeout(timer);
          var gaps = [];
          for (var i = 1; i < times.length; i++) gaps.push(times[i] - times[i - 1]);
          gaps.sort(function (a, b) { return a - b; });
          var gap = gaps[gaps.length >> 1];
          var rate = gap > 0 ? Math.round(1000 / gap) : 0;
          QB.tell('onRate', rate);
          resolve(rate);
        };
        requestAnimationFrame(step);
      });
    },
    // Resolves after ms milliseconds, or sooner when input comes.
    wait: function (ms) {
      return new Promise(function (resolve) {
        var timer = 0;
        var done = function () {
          if (QB.wake === done) QB.wake = null;
          clearTimeout(timer);
          resolve();
        };
        QB.wake = done;
        timer = setTimeout(done, ms);
      });
    },
    draw: function (canvas, rgba, width, height) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
      canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
    },
  },

  $QB__postset: "Module['qbEnd'] = function () { QB.end(); };",
  qb_web_open_window__deps: ['$QB'],
  qb_web_open_window: function () {
    QB.windowOpen = true;
    QB.events.length = 0;
    QB.listen();
    QB.tell('onWindow', true);
    QB.appear();
    if (QB.ending) QB.push({kind: QB.kCloseRequest});
  },
  qb_web_close_window__deps: ['$QB'],
  qb_web_close_window: function () {
    QB.windowOpen = false;
    if (!QB.box) QB.unlisten();
    QB.tell('onWindow', false);
  },
  qb_web_set_mode__deps: ['$QB'],
  qb_web_set_mode: function (width, height) {
    QB.mode = [width, height];
    var canvas = Module['canvas'];
    if (canvas) {
      canvas.width = width;
      canvas.height = height;
    }
    QB.tell('onMode', width, height);
  },
  qb_web_present__deps: ['$QB'],
  qb_web_present: function (rgba, width, height) {
    if (Module['canvas']) QB.draw(Module['canvas'], rgba, width, height);
    QB.frames++;
    QB.tell('onFrame', QB.frames);
  },
  qb_web_cursor__deps: ['$QB'],
  qb_web_cursor: function (visible) {
    if (Module['canvas']) Module['canvas'].style.cursor = visible ? '' : 'none';
  },
  // Takes the oldest waiting event of the window (box: 0) or the box (1) into fields: kind, x, y, key,
  // alt, shift, repeat, button. 0 when none waits.
  qb_web_next_event__deps: ['$QB'],
  qb_web_next_event: function (box, fields) {
    var queue = box ? QB.boxEvents : QB.events;
    if (!queue.length) return 0;
    var e = queue.shift();
    var values = [e.kind, e.x || 0, e.y || 0, e.key || 0, e.alt ? 1 : 0, e.shift ? 1 : 0, e.repeat ? 1 : 0,
                  e.button || 0];
    for (var i = 0; i < values.length; i++) HEAP32[(fields >> 2) + i] = values[i];
    return 1;
  },
  qb_web_open_box__deps: ['$QB'],
  qb_web_open_box: function (caption, text, width, height, centred) {
    var screen = Module['canvas'];
    // A box with no show under it stands on an empty screen.
    if (!QB.windowOpen) QB.clear();
    var box = document.createElement('canvas');
    box.width = width;
    box.height = height;
    box.className = 'qb-box';
    // Out of the page's flow from the start, so that it never moves the screen it is placed on.
    box.style.position = 'absolute';
    box.setAttribute('role', 'dialog');
    box.setAttribute('aria-label', UTF8ToString(caption) || UTF8ToString(text));
    // Placed on the screen's pixels, at the screen's scale: centred, or at its top-left corner.
    var parent = screen ? screen.parentElement : document.body;
    var place = function () {
      var r = screen ? screen.getBoundingClientRect() : {left: 0, top: 0, width: QB.mode[0], height: QB.mode[1]};
      var p = parent.getBoundingClientRect();
      var scale = r.width / (screen ? screen.width : QB.mode[0]);
      var left = centred ? (r.width - width * scale) / 2 : 0;
      var top = centred ? (r.height - height * scale) / 2 : 0;
      box.style.left = (r.left - p.left + left) + 'px';
      box.style.top = (r.top - p.top + top) + 'px';
      box.style.width = (width * scale) + 'px';
      box.style.height = (height * scale) + 'px';
    };
    parent.appendChild(box);
    place();
    QB.placeBox = place;
    window.addEventListener('resize', place);
    QB.box = box;
    QB.boxEvents.length = 0;
    QB.listen();
    QB.tell('onBox', UTF8ToString(caption), UTF8ToString(text));
  },
  qb_web_show_box__deps: ['$QB'],
  qb_web_show_box: function (rgba) {
    if (QB.box) QB.draw(QB.box, rgba, QB.box.width, QB.box.height);
  },
  qb_web_close_box__deps: ['$QB'],
  qb_web_close_box: function () {
    if (!QB.box) return;
    window.removeEventListener('resize', QB.placeBox);
    QB.box.remove();
    QB.box = null;
    if (!QB.windowOpen) QB.unlisten();
    QB.tell('onBox', null);
  },
  qb_web_ended__deps: ['$QB'],
  qb_web_ended: function (code) {
    QB.unlisten();
    QB.tell('onEnd', code);
  },
});
