// The page of TAVIK's web edition: the 80x25 screen in xterm.js, keys to the
// program (and a bar of them for fingers), copy and paste, the plot on a
// canvas, files kept in the browser's storage (IDBFS) with a panel to download
// and upload them, printing through the browser.
// The program itself is tavik.js/tavik.wasm (web/src/ is its device code),
// run as a worker of the page's own (web/src/page_worker.js, its start, says
// what goes between them), where the browser's storage is read and written
// too: the page's thread only shows the screen.  The page's first lines
// (index.html) start the worker, so that the program starts while this script
// and xterm.js are read; the terminal is put on the page as soon as xterm.js
// is there, and shows the first frame the program draws as it comes.
(function () {
  'use strict';

  var COLUMNS = 80, ROWS = 25;
  var MIN_SCALE = 0.5;              // below this the screen is too small to read
  var UPLOADS = ['tavik_b.dat', 'tavik_p.dat', 'tavik.hlp', 'tavik.en.hlp'];

  // The language of the program and of the page: the switch's choice, kept
  // in the browser; Russian unless English was chosen.
  var LANG = window.tavikStart.lang;
  // The page's own words in English.
  var ENGLISH = {
    'Экран TAVIK': 'TAVIK screen', 'Пробел или щелчок - продолжить': 'Space or a click - go on',
    'Клавиши': 'Keys', 'Влево': 'Left', 'Вверх': 'Up', 'Вниз': 'Down', 'Вправо': 'Right', 'Забой': 'Backspace',
    'Пробел': 'Space', 'Файлы': 'Files',
    'Хранятся в браузере и остаются после перезагрузки страницы.':
        'Kept in the browser; they stay when the page is loaded again.',
    'Свои справочники': 'Your own catalogues',
    'tavik_b.dat, tavik_p.dat, tavik.hlp — заменяют поставляемые.':
        'tavik_b.dat, tavik_p.dat, tavik.hlp, tavik.en.hlp take the place of the shipped ones.',
    'Загрузить…': 'Upload…', 'Удалить все файлы': 'Remove every file',
    'Скачать': 'Download', 'Рисунок ': 'Picture ', 'Как есть: текст в UTF-8': 'As it is: text in UTF-8',
    'Как есть: CP866, строки CR LF': 'As it is: CP866, lines ended by CR LF', 'Текстом в UTF-8: ': 'As UTF-8 text: ',
    'Пока нет файлов.': 'No files yet.', ': не справочник TAVIK': ': not a catalogue of TAVIK',
    ' загружен': ' uploaded', 'Файлы удалены.': 'The files were removed.',
    'Удалить все файлы, сохранённые в браузере (файл результатов, рисунки, загруженные справочники)?':
        'Remove every file kept in the browser (the results file, the pictures, the catalogues uploaded)?',
    'программа не загрузилась': 'the program did not load', 'ошибка': 'an error',
    'Работа с TAVIK завершена. Чтобы начать снова, обновите страницу.':
        'TAVIK has ended. To start again, reload the page.',
    'Хранилище браузера не прочитано: файлы этого сеанса не сохранятся.':
        'The browser\'s storage could not be read: the files of this session will not be kept.'
  };
  function say(russian) { return LANG === 'en' && ENGLISH[russian] ? ENGLISH[russian] : russian; }
  var SCRATCH = 'work.tmp';         // the report on screen; the program's own, erased by it

  // CP866 0x80-0xFF; below 0x80 it is ASCII.
  var CP866_UPPER = 'АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмноп' +
      '░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
      'рстуфхцчшщъыьэюяЁёЄєЇїЎў°∙·√№¤■\u00A0';

  function cp866ToText(bytes) {
    var out = '';
    for (var i = 0; i < bytes.length; i++) {
      var b = bytes[i];
      out += b < 0x80 ? String.fromCharCode(b) : CP866_UPPER[b - 0x80];
    }
    return out;
  }

  // --- the program, started first --------------------------------------------

  // Started by the page's first lines (index.html); what it tells comes by
  // its messages and on a channel of this page's own (page_worker.js says why).
  var program = window.tavikStart.worker;

  // The CGA colours of the terminal edition, in the ANSI order xterm.js names them.
  var theme = {
    background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa', cursorAccent: '#000000',
    black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
    blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
    brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
    brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff'
  };

  var options = {
    cols: COLUMNS, rows: ROWS, scrollback: 0, fontSize: 16, lineHeight: 1,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
    cursorStyle: 'underline', cursorBlink: true, theme: theme, convertEol: false,
    allowTransparency: false, drawBoldTextInBrightColors: false, minimumContrastRatio: 1
  };
  var term = null;       // made once xterm.js is there (makeScreen)
  var opened = false;    // on the page (openScreen)
  // The files panel is laid out once the screen is there (the screen first),
  // or a moment later whatever becomes of the program.
  var filesPanel = document.getElementById('files');
  filesPanel.classList.add('starting');
  function showFilesPanel() {
    filesPanel.classList.remove('starting');
  }
  setTimeout(showFilesPanel, 3000);
  var screenArea = document.getElementById('screen-area');
  var screenElement = document.getElementById('screen');
  var plot = document.getElementById('plot');
  function focusScreen() {
    if (term) term.focus();
  }

  // --- events for the program: keys and sizes --------------------------------

  // The program waits for an event having taken every one sent (waited ===
  // sent), or is busy.
  var sent = 0, waited = -1;
  function post(event) {
    sent++;
    program.postMessage({ event: event });
  }
  function waiting() {
    return waited === sent;
  }
  // Long pastes in pieces the program's buffer takes whole (by characters).
  var PIECE = 256;
  function takeInput(data) {
    // Key to repainted screen, for the benchmark: from here to the paint of
    // the frame that shows the program's answer.
    if (keyTime === null) keyTime = performance.now();
    var chars = Array.from(data);
    for (var i = 0; i < chars.length; i += PIECE) post('K' + chars.slice(i, i + PIECE).join(''));
  }
  // Copy and paste as terminals do: Ctrl+C copies what is selected (and is
  // the program's ^C when nothing is), Ctrl+Shift+C copies; Ctrl+V and
  // Ctrl+Shift+V are left to the browser, whose paste xterm.js takes.  The
  // letter is the key's place, so that a Russian layout copies too.
  function isControl(event, code, keyCode) {
    return event.ctrlKey && !event.altKey && !event.metaKey && (event.code ? event.code === code : event.keyCode === keyCode);
  }
  function copySelection() {
    var text = term.getSelection();
    // The copy event goes to the terminal's textarea, where xterm.js gives
    // it the selection; the asynchronous clipboard where the command is refused.
    if (!document.execCommand('copy') && navigator.clipboard) navigator.clipboard.writeText(text).catch(function () {});
  }
  function screenKey(event) {
    var down = event.type === 'keydown';
    // F1-F10 are the program's, not the browser's (help, find, reload...).
    if (down && /^F([1-9]|10)$/.test(event.key)) event.preventDefault();
    if (isControl(event, 'KeyC', 67) && (event.shiftKey || term.hasSelection())) {
      if (down) {
        event.preventDefault();
        if (term.hasSelection()) copySelection();
      }
      return false;  // the selection stays
    }
    if (isControl(event, 'KeyV', 86)) return false;
    // The way out of the screen for the keyboard: Tab is the program's,
    // Shift+Tab goes to the files panel.
    if (event.key === 'Tab' && event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey) {
      if (down) {
        event.preventDefault();
        leaveScreen();
      }
      return false;
    }
    return true;
  }
  screenArea.addEventListener('mousedown', function () { setTimeout(focusScreen, 0); });
  window.addEventListener('focus', focusScreen);

  // The key bar: the bytes xterm.js sends for these keys, cursor keys by the
  // mode the program has set.  A press leaves the focus where it was (no
  // on-screen keyboard comes up for it).
  var KEY_BYTES = { Escape: '\x1b', Enter: '\r', Space: ' ', Backspace: '\x7f', PageUp: '\x1b[5~', PageDown: '\x1b[6~' };
  var CURSOR_KEYS = { ArrowUp: 'A', ArrowDown: 'B', ArrowRight: 'C', ArrowLeft: 'D', Home: 'H', End: 'F' };
  function keyBytes(key) {
    if (key in CURSOR_KEYS) return (term.modes.applicationCursorKeysMode ? '\x1bO' : '\x1b[') + CURSOR_KEYS[key];
    return KEY_BYTES[key];
  }
  Array.prototype.forEach.call(document.querySelectorAll('#key-bar button'), function (b) {
    b.addEventListener('mousedown', function (event) { event.preventDefault(); });
    b.addEventListener('click', function () {
      if (term) term.input(keyBytes(b.dataset.key), true);
    });
  });

  // --- scaling to the window -------------------------------------------------

  // The font size is chosen so that 80x25 cells fill the area (a scaled
  // rendering would leave seams between the rows); below MIN_FONT the screen
  // is too small, and the program says so as in a small terminal.
  var MIN_FONT = 8, MAX_FONT = 40, BASE_FONT = 16;
  var ratio = null;          // the cell's size per pixel of font size
  var narrow = window.matchMedia('(max-width: 800px)');  // the style's narrow layout
  var tooSmall = false;
  function shownScreen() {
    var s = screenElement.querySelector('.xterm-screen');
    return s && s.offsetWidth ? { width: s.offsetWidth, height: s.offsetHeight } : null;
  }
  function measure() {
    var shown = shownScreen();
    if (!shown) return null;
    return { width: shown.width / term.cols / term.options.fontSize,
             height: shown.height / term.rows / term.options.fontSize };
  }
  // The 80x25 screen's size in pixels at a font size as xterm.js will make
  // it, told before the terminal is made: a cell as wide as a W and as high
  // as the font's box (measured as xterm.js measures them), the height in
  // whole device pixels.  Null where the browser does not measure so.
  var measuring = null;
  function expectedScreen(size) {
    if (!measuring) measuring = document.createElement('canvas').getContext('2d');
    measuring.font = size + 'px ' + options.fontFamily;
    var m = measuring.measureText('W');
    if (!m.width || !m.fontBoundingBoxAscent) return null;
    var dpr = window.devicePixelRatio || 1;
    var row = Math.floor(Math.ceil((m.fontBoundingBoxAscent + m.fontBoundingBoxDescent) * dpr) * options.lineHeight) / dpr;
    return { width: Math.round(m.width * COLUMNS), height: Math.round(row * ROWS) };
  }
  // The font size for the area (and whether the screen is too small in it).
  function fontSizeFor(width, height) {
    var size = Math.floor(Math.min(width / (ratio.width * COLUMNS), height / (ratio.height * ROWS)));
    // The cell is a whole number of pixels: one size smaller where rounding
    // would make 80x25 overflow.
    size = Math.min(size, MAX_FONT);
    while (size > MIN_FONT && (Math.ceil(ratio.width * size) * COLUMNS > width || Math.ceil(ratio.height * size) * ROWS > height)) size--;
    return size < MIN_FONT ? { size: MIN_FONT, small: true } : { size: size, small: false };
  }
  function fit() {
    if (!opened) return;
    if (!ratio) {
      term.options.fontSize = BASE_FONT;
      ratio = measure();
    }
    if (!ratio) return;
    var width = screenArea.clientWidth, height = screenArea.clientHeight;
    var chosen = fontSizeFor(width, height), size = chosen.size, small = chosen.small;
    if (term.options.fontSize !== size) term.options.fontSize = size;
    var cellWidth = ratio.width * size, cellHeight = ratio.height * size;
    if (small) {
      var cols = Math.max(1, Math.floor(width / cellWidth));
      var rows = Math.max(1, Math.floor(height / cellHeight));
      if (cols !== term.cols || rows !== term.rows || !tooSmall) {
        term.resize(cols, rows);
        post('R' + cols + ',' + rows);
      }
    } else if (tooSmall) {
      term.resize(COLUMNS, ROWS);
      post('R' + COLUMNS + ',' + ROWS);
    }
    tooSmall = small;
    var areaWidth = cellWidth * term.cols, areaHeight = cellHeight * term.rows;
    // In the middle of the area; at its top on a narrow window, so that the
    // key bar is right under the screen.
    var left = Math.max(0, (width - areaWidth) / 2), top = narrow.matches ? 0 : Math.max(0, (height - areaHeight) / 2);
    screenElement.style.left = left + 'px';
    screenElement.style.top = top + 'px';
  }
  window.addEventListener('resize', fit);
  // The area changes with the window and with the files panel folded or not.
  if (window.ResizeObserver) new ResizeObserver(function () { fit(); }).observe(screenArea);
  // A font of the page's own may come a moment later: measured again once it
  // is there.  (The system's fonts are there at once.)
  if (document.fonts && document.fonts.size && document.fonts.ready) {
    document.fonts.ready.then(function () {
      ratio = null;
      fit();
    });
  }

  // --- the stored files, as the program's worker last told them ------------

  var stored = {}, storedNames = [], userState = '';
  function takeFiles(files, state) {
    stored = {};
    storedNames = files.map(function (file) {
      stored[file[0]] = file[1];
      return file[0];
    });
    userState = state;
    refreshFiles();
  }
  function storedFile(name) {
    if (!(name in stored)) throw new Error(name + ': no such file');
    return stored[name];
  }
  // The user's files: the stored ones but the scratch report.
  function userNames() {
    return storedNames.filter(function (name) { return name !== SCRATCH; });
  }

  // --- the files panel --------------------------------------------------------

  var fileList = document.getElementById('file-list');
  var uploadStatus = document.getElementById('upload-status');
  var shownList = null;
  function download(bytes, name, type) {
    var url = URL.createObjectURL(new Blob([bytes], { type: type }));
    var a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
  }
  // Each file offered as what it is: pictures and the netlist (UTF-8) as
  // they are; text in CP866 (the results file, catalogues, help) as it is and
  // converted to UTF-8, under its own name + .utf8.txt, so that the copy of
  // every file has a name of its own and opens as plain text.
  function downloads(name) {
    var asIs = function (type) { return function () { download(storedFile(name), name, type); }; };
    if (/\.png$/i.test(name)) return [[say('Скачать'), say('Рисунок ') + name, asIs('image/png')]];
    if (/\.pcx$/i.test(name)) return [[say('Скачать'), say('Рисунок ') + name, asIs('image/x-pcx')]];
    if (/\.cir$/i.test(name)) return [['UTF-8', say('Как есть: текст в UTF-8'), asIs('text/plain;charset=utf-8')]];
    return [
      ['CP866', say('Как есть: CP866, строки CR LF'), asIs('application/octet-stream')],
      ['UTF-8', say('Текстом в UTF-8: ') + name + '.utf8.txt', function () {
        download(cp866ToText(storedFile(name)), name + '.utf8.txt', 'text/plain;charset=utf-8');
      }]
    ];
  }
  function button(text, title, action) {
    var b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.title = title;
    // Back to the screen after it; not for a finger, which would bring up
    // the on-screen keyboard.
    b.addEventListener('click', function (event) {
      action();
      if (event.pointerType !== 'touch') focusScreen();
    });
    return b;
  }
  function refreshFiles() {
    var names = userNames();
    if (userState === shownList) return;
    shownList = userState;
    fileList.textContent = '';
    names.forEach(function (name) {
      var li = document.createElement('li');
      var label = document.createElement('span');
      label.className = 'name';
      label.textContent = name;
      li.appendChild(label);
      downloads(name).forEach(function (d) { li.appendChild(button(d[0], d[1], d[2])); });
      fileList.appendChild(li);
    });
    if (!names.length) {
      var none = document.createElement('li');
      none.className = 'note';
      none.textContent = say('Пока нет файлов.');
      fileList.appendChild(none);
    }
  }
  document.getElementById('upload').addEventListener('change', function (event) {
    var files = Array.from(event.target.files || []);
    event.target.value = '';
    var told = [], upload = [];
    Promise.all(files.map(function (file) {
      var name = file.name.toLowerCase();
      if (UPLOADS.indexOf(name) < 0) {
        told.push(file.name + say(': не справочник TAVIK'));
        return null;
      }
      return file.arrayBuffer().then(function (buffer) {
        upload.push([name, new Uint8Array(buffer)]);
        told.push(name + say(' загружен'));
      });
    })).then(function () {
      // Told once the program's worker has stored them.
      uploadTold = told.join('; ');
      program.postMessage({ upload: upload });
    });
  });
  var uploadTold = '';
  function uploaded() {
    uploadStatus.textContent = uploadTold;
    focusScreen();
  }
  document.getElementById('remove-all').addEventListener('click', function () {
    if (!window.confirm(say('Удалить все файлы, сохранённые в браузере (файл результатов, рисунки, ' +
                            'загруженные справочники)?'))) {
      focusScreen();
      return;
    }
    program.postMessage({ remove: true });
  });
  function removed() {
    uploadStatus.textContent = say('Файлы удалены.');
    focusScreen();
  }

  // Folded on a narrow window (the style shows it whole on a wide one).
  var filesToggle = document.getElementById('files-toggle');
  function foldFiles(folded) {
    filesPanel.classList.toggle('folded', folded);
    filesToggle.setAttribute('aria-expanded', String(!folded));
  }
  foldFiles(true);
  filesToggle.addEventListener('click', function () { foldFiles(!filesPanel.classList.contains('folded')); });

  // Shift+Tab in the screen: to the first control of the panel shown.
  function leaveScreen() {
    var controls = filesPanel.querySelectorAll('button, input, a[href]');
    for (var i = 0; i < controls.length; i++) {
      if (!controls[i].disabled && controls[i].getClientRects().length) {
        controls[i].focus();
        return;
      }
    }
  }

  // --- what the program calls -------------------------------------------------

  var resolveReady;
  var ready = new Promise(function (resolve) { resolveReady = resolve; });
  var wrote = false, readyDone = false;
  var plotShown = false;
  var keyTime = null;  // of the first key not yet answered on the screen

  // Once the browser has painted the frame that shows every byte written so
  // far: xterm.js draws what it has taken at the next animation frame, the
  // browser paints it after that frame's callbacks, and a message posted in
  // one of them comes after the paint.
  function afterFrame(done) {
    term.write('', function () {
      requestAnimationFrame(function () {
        var channel = new MessageChannel();
        channel.port1.onmessage = function () { done(); };
        channel.port2.postMessage(null);
      });
    });
  }

  // The program waits for a key: the first screen is there (or the answer to
  // the keys given) once this frame is painted.  Who waits for the program to
  // be idle is told then, if it still waits with every key given taken.
  var idleWaiters = [];
  function settleIdle() {
    if (!term) return;  // the screen, when made, settles it
    var first = wrote && !readyDone, start = keyTime;
    if (first) readyDone = true;
    keyTime = null;
    afterFrame(function () {
      if (first) {
        performance.mark('tavik-first-screen');
        // Once the screen is there: the keys to it, the files panel, the
        // page kept for use offline.
        term.focus();
        showFilesPanel();
        keepOffline();
        resolveReady();
      }
      if (start !== null) performance.measure('tavik-key-to-screen', { start: start, end: performance.now() });
      if (!waiting()) return;
      var settled = idleWaiters;
      idleWaiters = [];
      settled.forEach(function (resolve) { resolve(); });
    });
  }

  // What the program writes until it next waits goes to the terminal in one
  // write, which xterm.js takes in one piece and draws in one frame.
  var unwritten = '', writeQueued = false;
  var firstWritten = false;
  function writeOut() {
    writeQueued = false;
    if (!unwritten || !term) return;
    var text = unwritten;
    unwritten = '';
    // A first frame there before the terminal is put on the page is taken
    // first, so that it is drawn once, with it.
    if (firstWritten) {
      term.write(text);
    } else {
      firstWritten = true;
      term.write(text, openScreen);
    }
  }

  // What the program's worker tells.
  function showPlot(rgba, width, height) {
    var context = plot.getContext('2d');
    context.putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height), 0, 0);
    plot.hidden = false;
    plotShown = true;
  }
  function hidePlot() {
    plot.hidden = true;
    plotShown = false;
  }
  function encodePng(rgba, width, height) {
    var canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    canvas.getContext('2d').putImageData(
        new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height), 0, 0);
    return new Promise(function (resolve, reject) {
      canvas.toBlob(function (blob) {
        if (!blob) {
          reject(new Error('no PNG'));
          return;
        }
        blob.arrayBuffer().then(function (buffer) { resolve(new Uint8Array(buffer)); }, reject);
      }, 'image/png');
    });
  }
  function printText(bytes) {
    document.getElementById('print-view').textContent = cp866ToText(bytes).replace(/\r\n/g, '\n');
    setTimeout(function () { window.print(); }, 0);
  }
  // Taken in the order the worker numbered them, whichever way they came.
  var nextTold = 1, toldEarly = {};
  function fromProgram(message) {
    var m = message.data;
    if (m.seq !== nextTold) {
      toldEarly[m.seq] = m;
      return;
    }
    for (;;) {
      nextTold++;
      takeTold(m);
      if (!(nextTold in toldEarly)) return;
      m = toldEarly[nextTold];
      delete toldEarly[nextTold];
    }
  }
  function takeTold(m) {
    // The files, what was written and that the program waits may come in one.
    if ('files' in m) takeFiles(m.files, m.state);
    if ('write' in m) {
      wrote = true;
      unwritten += m.write;
      writeOut();
    }
    if ('wait' in m) {
      waited = m.wait;
      if (waiting()) settleIdle();
    }
    if ('plot' in m) {
      if (m.plot) showPlot(m.plot, m.width, m.height);
      else hidePlot();
    } else if ('encode' in m) {
      encodePng(m.rgba, m.width, m.height).then(function (bytes) {
        program.postMessage({ png: m.encode, bytes: bytes }, [bytes.buffer]);
      }, function () {
        program.postMessage({ png: m.encode, failed: true });
      });
    } else if ('print' in m) {
      printText(m.print);
    } else if ('ended' in m) {
      tell(m.ended ? 'TAVIK: ' + m.ended : say('Работа с TAVIK завершена. Чтобы начать снова, обновите страницу.'));
    } else if ('failed' in m) {
      if (!wrote) notLoaded(m.failed || say('ошибка'));
    } else if ('uploaded' in m) {
      uploaded();
    } else if ('removed' in m) {
      removed();
    } else if ('storageUnread' in m) {
      uploadStatus.textContent = say('Хранилище браузера не прочитано: файлы этого сеанса не сохранятся.');
    }
  };
  // The worker's own script not there.
  function workerFailed(event) {
    event.preventDefault();
    if (!wrote) notLoaded('tavik.js');
  }
  program.onmessage = window.tavikStart.channel.onmessage = fromProgram;
  program.onerror = workerFailed;
  window.tavikStart.told.splice(0).forEach(function (event) {
    if (event.type === 'error') workerFailed(event);
    else fromProgram(event);
  });
  // A line alone on the cleared screen, after all the program wrote.
  function tell(text) {
    unwritten += '\x1b[0m\x1b[2J\x1b[H\x1b[?25l' + text + '\r\n';
    writeOut();
    showFilesPanel();
  }
  // The program that did not load, and why.
  function notLoaded(why) {
    tell('TAVIK: ' + say('программа не загрузилась') + ' (' + why + ').');
  }
  // Until the program has drawn, a failure (its data not loaded, its start
  // aborted) is told on the screen, which would stay empty.
  window.addEventListener('error', function (event) {
    if (!wrote) notLoaded((event.error && event.error.message) || event.message || say('ошибка'));
  });
  plot.addEventListener('click', function () {
    if (plotShown) post('K ');
    focusScreen();
  });

  // --- the language -------------------------------------------------------------

  // The switch names the other language; the choice is kept and the page
  // starts again in it (the stored files stay).
  var langSwitch = document.getElementById('lang');
  if (LANG === 'en') {
    document.documentElement.lang = 'en';
    langSwitch.textContent = 'Русский';
    langSwitch.lang = 'ru';
    langSwitch.title = 'Программа и страница на русском';
    document.querySelectorAll('[aria-label], [title]').forEach(function (el) {
      if (el === langSwitch) return;
      if (el.hasAttribute('aria-label')) el.setAttribute('aria-label', say(el.getAttribute('aria-label')));
      if (el.hasAttribute('title')) el.title = say(el.title);
    });
    document.querySelectorAll('#key-bar button, #files-toggle, #files h2, #files h3, #files .note, #files .button, ' +
                              '#remove-all').forEach(function (el) {
      if (el.children.length === 0) el.textContent = say(el.textContent);
    });
    document.getElementById('hints').textContent = ' Select with the mouse to copy with Ctrl+C or Ctrl+Shift+C (with nothing selected the ' +
        'program gets Ctrl+C); paste with Ctrl+V or Ctrl+Shift+V. Shift+Tab goes from the screen to the files panel.';
  }
  langSwitch.addEventListener('click', function () {
    // The files are in the storage already: each wait for a key keeps them.
    try { window.localStorage.setItem('tavik-lang', LANG === 'en' ? 'ru' : 'en'); } catch (e) { return; }
    location.reload();
  });

  // For tests and tools.
  window.tavik = {
    ready: ready,
    screen: function () {
      if (!term) return [];
      var rows = [], buffer = term.buffer.active;
      for (var i = 0; i < term.rows; i++) {
        var line = buffer.getLine(buffer.viewportY + i);
        rows.push(line ? line.translateToString(false) : '');
      }
      return rows;
    },
    // Settles when the program waits for a key, every key given so far
    // taken, and the screen is drawn.
    idle: function () {
      return new Promise(function (resolve) {
        idleWaiters.push(resolve);
        if (waiting()) settleIdle();
      });
    },
    // The terminal's options as they are now, for the benchmark's bare page.
    terminalOptions: function () { return Object.assign({}, options, { fontSize: term.options.fontSize }); },
    plotShown: function () { return plotShown; },
    // What goes to the program (keys, pastes, the key bar) as xterm.js gives it.
    onInput: function (listener) { term.onData(listener); },
    selection: function () { return term.getSelection(); },
    files: function () { return storedNames.slice(); },
    file: function (name) { return storedFile(name); }
  };

  // Offline once loaded: the page's files kept by a service worker (where the
  // page is served over HTTP(S); opened as a file it simply is not), once
  // the first screen is there (its install fetches every file again).
  function keepOffline() {
    if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
      navigator.serviceWorker.register('sw.js').catch(function () {});
    }
  }

  // The terminal, once xterm.js has run.
  var fontSize = BASE_FONT, expected = null;
  function makeScreen() {
    // Made at the font size it will have (xterm.js would otherwise measure
    // and draw it again), where its size can be told before; measured afresh
    // where it does not come out as told.
    expected = expectedScreen(BASE_FONT);
    if (expected) {
      ratio = { width: expected.width / COLUMNS / BASE_FONT, height: expected.height / ROWS / BASE_FONT };
      fontSize = fontSizeFor(screenArea.clientWidth, screenArea.clientHeight).size;
    }
    term = new Terminal(Object.assign({}, options, { fontSize: fontSize }));
    term.onData(takeInput);
    term.attachCustomKeyEventHandler(screenKey);
    // On the page at once while the program is still starting (its thread
    // is free meanwhile); else with the first frame, drawn once.
    if (!unwritten) {
      firstWritten = true;
      openScreen();
    }
    writeOut();
    if (waiting()) settleIdle();
  }
  function openScreen() {
    opened = true;
    term.open(screenElement);
    if (expected && JSON.stringify(shownScreen()) !== JSON.stringify(expectedScreen(fontSize))) ratio = null;
    fit();
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', makeScreen);
  else makeScreen();
})();
