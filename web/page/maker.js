// The show maker on the page: a picture the browser decodes itself (upright, in sRGB, as it shows it),
// the show tool's own maker over its pixels (show-maker.wasm, loaded when the maker first opens), a
// preview that plays in the same player on the maker's own screen shortly after every change, and the
// made show to download on the Windows player (.scr) or the Linux player, both shipped with the page.
'use strict';

(function () {
  var shell = window.quillbrookPage;
  var kWindowsOffset = 53248;  // where the Windows player reads its show block: its own padded length
  var kMostPixels = 50000000;  // the show tool's limit of a decoded picture
  var kSettle = 60;            // ms after a change before the show is made again: a word typed is one change

  var form = document.getElementById('maker-form');
  var previewCanvas = document.getElementById('preview');
  var text = document.getElementById('maker-text');
  var downloads = {windows: document.getElementById('download-scr'), linux: document.getElementById('download-linux')};

  // What the maker knows, for its own lines and for tests: the picture's size, shows made, the made
  // block and the tool's lines, the preview's runs and frames, and how long the first preview frame
  // took from the picture's arrival and from the latest change.
  var state = shell.page.maker = {open: false, width: 0, height: 0, makes: 0, block: null, text: '', runs: 0,
                                  frames: 0, made: 0, firstFrameMs: null, changeMs: null, changedAt: null,
                                  download: null};
  var picture = null;  // {rgba, width, height, kind, name}
  // The pixels the maker was given, as the browser decoded them.
  state.pixels = function () { return picture ? picture.rgba : null; };
  var opened = 0;      // when the latest picture came

  var makerModule = null;
  function loadMaker() {
    if (makerModule) return makerModule;
    makerModule = new Promise(function (resolve, reject) {
      var script = document.createElement('script');
      script.src = 'show-maker.js';
      script.onload = function () { window.QuillbrookMaker().then(resolve, reject); };
      script.onerror = function () { reject(new Error('cannot load ' + script.src)); };
      document.head.appendChild(script);
    });
    makerModule.catch(function () { makerModule = null; });
    return makerModule;
  }

  // The picture as the browser shows it: EXIF orientation applied, colours in sRGB, straight RGBA.
  // Null when the browser cannot read it.
  function decode(blob) {
    return createImageBitmap(blob, {imageOrientation: 'from-image', premultiplyAlpha: 'none',
                                    colorSpaceConversion: 'default'}).then(function (bitmap) {
      var width = bitmap.width, height = bitmap.height;
      if (width * height > kMostPixels) {
        bitmap.close();
        return {refused: width + ' x ' + height + ' pixels is more than the maker reads (' + kMostPixels + ')'};
      }
      var canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      var context = canvas.getContext('2d', {colorSpace: 'srgb', willReadFrequently: true});
      context.drawImage(bitmap, 0, 0);
      bitmap.close();
      return {rgba: context.getImageData(0, 0, width, height).data, width: width, height: height};
    }, function () { return null; });
  }

  function kindOf(blob, bytes) {
    var head = String.fromCharCode.apply(null, bytes.subarray(0, 12));
    if (head.slice(1, 4) === 'PNG') return 'PNG';
    if (head.slice(0, 3) === 'GIF') return 'GIF';
    if (head.slice(0, 2) === '\xff\xd8') return 'JPEG';
    if (head.slice(0, 4) === 'RIFF' && head.slice(8, 12) === 'WEBP') return 'WebP';
    if (head.slice(0, 2) === 'BM') return 'BMP';
    return (blob.type.split('/')[1] || 'picture').toUpperCase();
  }

  // The tool's options from the fields, by its own names; colours only when one is chosen.
  function options() {
    var f = form.elements;
    var o = {message: f.message.value, face: f.face.value, height: f.height.value, place: f.place.value,
             sprites: f.sprites.value, speed: f.speed.value, collisions: f.collisions.checked ? 'on' : 'off',
             bold: f.bold.checked ? 'on' : 'off', italic: f.italic.checked ? 'on' : 'off'};
    if (f.textChoice.value === 'colour') o['text-colour'] = f.textColour.value;
    if (f.backgroundChoice.value === 'darkest') o.background = 'darkest';
    if (f.backgroundChoice.value === 'colour') o.background = f.backgroundColour.value;
    return o;
  }

  // The fields at the tool's defaults, as the maker itself gives them.
  function setDefaults(m) {
    var f = form.elements;
    m.UTF8ToString(m._qb_maker_defaults()).split('\n').forEach(function (line) {
      var at = line.indexOf('=');
      if (at < 0) return;
      var name = line.slice(0, at), value = line.slice(at + 1);
      var field = f[name];
      if (!field) return;
      if (field.type === 'checkbox') field.checked = value === 'on';
      else field.value = value;
    });
    f.textChoice.value = 'auto';
    f.backgroundChoice.value = 'auto';
  }

  var given = null;  // the picture the maker has
  // The show block for a show file whose block stands at offset, or null with the tool's refusal said.
  function makeBlock(m, offset) {
    m._qb_maker_clear();
    var o = options();
    Object.keys(o).forEach(function (name) { m.ccall('qb_maker_set', 'number', ['string', 'string'], [name, o[name]]); });
    if (given !== picture) {
      var at = m._malloc(picture.rgba.length);
      if (!at) {
        text.textContent = state.text = 'The picture is too large for the memory the browser gives the page';
        return null;
      }
      m.HEAPU8.set(picture.rgba, at);
      m.ccall('qb_maker_picture', null, ['number', 'number', 'number', 'string', 'string'],
              [at, picture.width, picture.height, picture.kind, picture.name]);
      given = picture;
    }
    var made = m._qb_maker_make(offset);
    state.makes++;
    state.text = m.UTF8ToString(m._qb_maker_text());
    text.textContent = state.text;
    text.classList.toggle('refused', !made);
    if (!made) return null;
    var block = m._qb_maker_block();
    return m.HEAPU8.slice(block, block + m._qb_maker_block_size());
  }

  // The preview: the made show on the Windows player, on the maker's screen, taking no input. One run
  // at a time; a change ends the run and starts the next with the show made anew.
  var running = null;  // {module, ended, stale: superseded and to end}
  var wanted = 0;      // the latest change
  function showPreview(block, change) {
    var bytes = new Uint8Array(kWindowsOffset + block.length);
    bytes.set(block, kWindowsOffset);
    var before = stopPreview();
    before.then(function () {
      if (change !== wanted || !state.open) return;
      var ended;
      var run = running = {module: null, ended: new Promise(function (resolve) { ended = resolve; })};
      state.frames = 0;
      shell.startPlayer(bytes, ['/s'], previewCanvas, {
        input: false,
        onFrame: function (count) {
          if (running !== run) return;
          state.frames = count;
          if (count !== 1) return;
          var now = performance.now();
          if (state.firstFrameMs === null) state.firstFrameMs = now - opened;
          // A change made since this show was made has its own run to come.
          if (change !== wanted || settle) return;
          if (state.changedAt !== null) state.changeMs = now - state.changedAt;
          state.changedAt = null;
        },
        onEnd: function () {
          state.runs++;
          if (running === run) running = null;
          ended();
        },
        onAbort: function () { ended(); },
      }, {}).then(function (m) {
        run.module = m;
        // Asked to end before it had started.
        if (run.stale || !state.open) m.qbEnd();
      }, function (error) {
        text.textContent = 'Cannot start the player: ' + error.message;
        running = null;
        ended();
      });
    });
  }

  // Ends the preview's run, if one is up; resolves when it has ended.
  function stopPreview() {
    if (!running) return Promise.resolve();
    running.stale = true;
    if (running.module) running.module.qbEnd();
    return running.ended;
  }

  function remake() {
    var change = ++wanted;
    return loadMaker().then(function (m) {
      if (change !== wanted || !picture) return;
      var block = makeBlock(m, kWindowsOffset);
      state.block = block;
      state.made = change;
      downloads.windows.disabled = downloads.linux.disabled = !block;
      if (block) return showPreview(block, change);
      // Refused: the preview shows nothing rather than a show the fields no longer make.
      stopPreview().then(function () {
        if (change !== wanted) return;
        var context = previewCanvas.getContext('2d');
        context.fillStyle = '#000';
        context.fillRect(0, 0, previewCanvas.width, previewCanvas.height);
      });
    });
  }

  var settle = 0;  // the timer of a change waiting to be made, or 0
  function changed() {
    state.changedAt = performance.now();
    clearTimeout(settle);
    settle = setTimeout(function () {
      settle = 0;
      remake();
    }, kSettle);
  }
  form.addEventListener('input', changed);
  form.addEventListener('submit', function (e) { e.preventDefault(); });

  // Opens the maker with a picture; resolves to false when the browser cannot read it as one.
  function open(blob, name) {
    var arrived = performance.now();
    return Promise.all([blob.slice(0, 12).arrayBuffer(), decode(blob)]).then(function (got) {
      var decoded = got[1];
      if (!decoded) return false;
      shell.setState('maker');
      state.open = true;
      if (decoded.refused) {
        text.textContent = 'The picture ' + name + ' is ' + decoded.refused;
        return true;
      }
      picture = {rgba: decoded.rgba, width: decoded.width, height: decoded.height,
                 kind: kindOf(blob, new Uint8Array(got[0])), name: name};
      state.width = decoded.width;
      state.height = decoded.height;
      state.firstFrameMs = null;
      opened = arrived;
      document.getElementById('maker-picture').textContent = name + ', ' + decoded.width + ' x ' + decoded.height;
      return loadMaker().then(function (m) {
        if (!state.filled) setDefaults(m);
        state.filled = true;
        state.changedAt = null;
        remake();
        return true;
      }, function (error) {
        text.textContent = 'Cannot load the maker: ' + error.message;
        return true;
      });
    });
  }

  function close() {
    state.open = false;
    clearTimeout(settle);
    settle = 0;
    wanted++;
    stopPreview();
  }

  // The show file: the player shipped with the page, its show block after it.
  var templates = {windows: 'players/QuillbrookAnimator.scr', linux: 'players/QuillbrookAnimator'};
  var names = {windows: 'QuillbrookAnimator.scr', linux: 'QuillbrookAnimator-show'};
  function download(layout) {
    return Promise.all([fetch(templates[layout]).then(function (response) {
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      return response.arrayBuffer();
    }), loadMaker()]).then(function (got) {
      var player = new Uint8Array(got[0]);
      var block = makeBlock(got[1], player.length);
      if (!block) return;
      var file = new Blob([player, block], {type: 'application/octet-stream'});
      state.download = {layout: layout, name: names[layout], blob: file};
      var link = document.createElement('a');
      link.href = URL.createObjectURL(file);
      link.download = names[layout];
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
    }).catch(function (error) {
      text.textContent = 'Cannot make the ' + names[layout] + ': ' + error.message;
    });
  }
  downloads.windows.addEventListener('click', function () { download('windows'); });
  downloads.linux.addEventListener('click', function () { download('linux'); });

  document.getElementById('maker-play').addEventListener('click', function () {
    if (!state.block) return;
    var bytes = new Uint8Array(kWindowsOffset + state.block.length);
    bytes.set(state.block, kWindowsOffset);
    close();
    shell.play(bytes, picture.name, 'maker');
  });
  document.getElementById('maker-back').addEventListener('click', function () {
    close();
    shell.setState('start');
  });
  document.getElementById('maker-file').addEventListener('change', function (e) {
    var file = e.target.files[0];
    e.target.value = '';
    if (!file) return;
    open(file, file.name).then(function (ok) {
      if (!ok) text.textContent = 'The browser cannot read ' + file.name + ' as a picture';
    });
  });

  window.quillbrookMaker = {open: open, close: close, reopen: function () {
    if (!picture) return;
    shell.setState('maker');
    state.open = true;
    remake();
  }};
})();
