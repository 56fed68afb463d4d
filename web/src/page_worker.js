// The program of TAVIK's web edition in a worker of the page's own: this is
// the start of tavik.js (web.cmake puts it there), which the page runs as its
// worker, so that the program and the browser's storage (IDBFS) are off the
// page's thread.  The page (tavik-page.js) shows what the program writes and
// gives it the keys; everything between them is a message:
//
//   from the page:   {event}                   a key's text ("K...") or a size ("R80,25")
//                    {upload: [[name, bytes]]}  catalogues of the user's own, stored
//                    {remove: true}             every file of the user's removed
//                    {png: id, bytes} / {png: id, failed: true}   a picture encoded
//   to the page:     {write: text}              what the program wrote until it waited
//                    {wait: taken}              it waits for a key, having taken so many events
//                    {files: [[name, bytes]], state}  the stored files, whenever they change
//                                              (these three in one message when they come together)
//                    {plot: rgba, width, height} / {plot: null}   the plot shown / gone
//                    {encode: id, rgba, width, height}            a picture to encode as PNG
//                    {print: bytes}             the results file for the print dialog
//                    {ended: failure}           the program has ended ("" when it simply ended)
//                    {failed: why}              the program did not load or aborted
//                    {uploaded: true} / {removed: true}   an upload or a removal done
//                    {storageUnread: true}      the browser's storage could not be read
//
// Until the first key, what goes to the page goes by the worker's own
// postMessage, the quickest way; from then on on a broadcast channel of the
// page's own: Chromium holds a worker's messages to the page back after a key
// press until it has painted a frame, so that the answer to a key would be
// drawn a frame later than the page's own script draws it, and a channel's
// messages it does not hold back.  Each message is numbered, and the page takes
// them in their order whichever way they came.  The worker's address's
// fragment names the language and the channel (#ru.<channel> or #en.<channel>):
// the program needs them before it starts, before any message could come.
(function () {
  'use strict';

  var HOME = '/tavik';              // the browser's storage, the program's current folder
  var SCRATCH = 'work.tmp';         // the report on screen; the program's own, erased by it
  var ADDRESS = self.location.hash.slice(1).split('.');
  var LANG = ADDRESS[0] === 'en' ? 'en' : 'ru';
  var toPage = self, channel = null, told = 0;

  function tell(message) {
    message.seq = ++told;
    toPage.postMessage(message);
  }

  // Until the program has drawn, a failure (its code or data not loaded, its
  // start aborted) is told to the page, whose screen would stay empty.
  var wrote = false;
  function failed(why) {
    if (!wrote) tell({ failed: String(why) });
  }
  self.addEventListener('error', function (event) {
    failed((event.error && event.error.message) || event.message || '');
    event.preventDefault();
  });
  self.addEventListener('unhandledrejection', function (event) {
    failed((event.reason && event.reason.message) || String(event.reason));
  });

  // --- the program's code, fetched first ----------------------------------------

  // The wasm is fetched and compiled (off this thread, as it comes) while the
  // rest of this script is run and the storage read; the module takes it then.
  var WASM = 'tavik.wasm';
  var programCode = fetch(WASM, { credentials: 'same-origin' }).then(function (response) {
    if (!response.ok) throw new Error(WASM + ': ' + [response.status, response.statusText].join(' ').trim());
    // Compiled as it comes where the server says what it is, else from the whole file.
    if (WebAssembly.compileStreaming && /^application\/wasm\b/.test(response.headers.get('Content-Type') || '')) {
      return WebAssembly.compileStreaming(response);
    }
    return response.arrayBuffer().then(function (bytes) { return WebAssembly.compile(bytes); });
  });
  programCode.catch(function () {});  // told when the module asks for it

  // --- the browser's storage ------------------------------------------------------

  // Written only once it has been read whole: what is not in the program's
  // copy would be removed from the storage.
  var storageRead = false;
  var syncing = false, syncAgain = false;
  function persist() {
    if (!storageRead) return;
    if (syncing) {
      syncAgain = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function () {
      syncing = false;
      if (syncAgain) {
        syncAgain = false;
        persist();
      }
    });
  }
  function storedNames() {
    try {
      return FS.readdir(HOME).filter(function (name) {
        return name !== '.' && name !== '..' && FS.isFile(FS.stat(HOME + '/' + name).mode);
      }).sort();
    } catch (e) {
      return [];
    }
  }
  // The user's files: the stored ones but the scratch report.
  function userNames() {
    return storedNames().filter(function (name) { return name !== SCRATCH; });
  }
  // What is stored, as each file's name, size and time of change.
  function storedState(names) {
    return names.map(function (name) {
      var stat = FS.stat(HOME + '/' + name);
      return name + ':' + stat.size + ':' + stat.mtime.getTime();
    }).join('/');
  }
  // Each time the program waits: what it has written or removed since the
  // storage was read or last written is kept in it, and the page is given
  // the files as they are now (in the message given, else in one of their own).
  var keptState = null, shownState = null;
  function keepChanges(message) {
    var names = storedNames();
    var state = storedState(names);
    if (state !== keptState) {
      keptState = state;
      persist();
    }
    if (state !== shownState) {
      shownState = state;
      var files = message || {};
      files.files = names.map(function (name) { return [name, FS.readFile(HOME + '/' + name)]; });
      files.state = storedState(names.filter(function (name) { return name !== SCRATCH; }));
      if (!message) tell(files);
    }
  }

  // --- what the program calls ------------------------------------------------------

  var queue = [], waiter = null, taken = 0;
  function next() {
    taken++;
    return queue.shift();
  }

  // What the program writes until it next waits goes to the page in one message.
  var unwritten = '', writeQueued = false;
  function writeOut() {
    writeQueued = false;
    if (!unwritten) return;
    tell({ write: unwritten });
    unwritten = '';
  }

  var pictures = {}, lastPicture = 0;
  var page = {
    write: function (text) {
      wrote = true;
      unwritten += text;
      // Written at the latest when the program's turn ends (it may sleep
      // other than for a key: a picture being encoded).
      if (!writeQueued) {
        writeQueued = true;
        queueMicrotask(writeOut);
      }
    },
    // What the program has written, the files if they changed and, when it
    // waits, that it does, in one message: the page draws them in one frame.
    nextEvent: function (wake) {
      var message = {};
      if (unwritten) message.write = unwritten;
      unwritten = '';
      keepChanges(message);
      if (!queue.length) {
        waiter = wake;
        message.wait = taken;
      }
      if (Object.keys(message).length) tell(message);
      // The channel made (once the first screen has gone) for the keys' answers.
      if (!channel && ADDRESS[1]) channel = new BroadcastChannel(ADDRESS[1]);
      if (queue.length) wake(next());
    },
    pollEvent: function () {
      return queue.length ? next() : null;
    },
    showPlot: function (rgba, width, height) {
      tell({ plot: rgba, width: width, height: height });
    },
    hidePlot: function () {
      tell({ plot: null });
    },
    // Encoded by the page's canvas, as the plot is shown.
    encodePng: function (rgba, width, height) {
      var id = ++lastPicture;
      return new Promise(function (resolve, reject) {
        pictures[id] = { resolve: resolve, reject: reject };
        tell({ encode: id, rgba: rgba, width: width, height: height });
      });
    },
    printText: function (bytes) {
      tell({ print: bytes });
    },
    ended: function (failure) {
      writeOut();
      keepChanges();
      tell({ ended: failure });
    }
  };

  self.onmessage = function (message) {
    var m = message.data;
    if ('event' in m) {
      if (channel) toPage = channel;
      queue.push(m.event);
      if (waiter) {
        var wake = waiter;
        waiter = null;
        wake(next());
      }
    } else if ('png' in m) {
      var picture = pictures[m.png];
      delete pictures[m.png];
      if (picture && m.failed) picture.reject(new Error('no PNG'));
      else if (picture) picture.resolve(m.bytes);
    } else if ('upload' in m) {
      m.upload.forEach(function (file) { FS.writeFile(HOME + '/' + file[0], file[1]); });
      persist();
      keepChanges();
      tell({ uploaded: true });
    } else if ('remove' in m) {
      userNames().forEach(function (name) { FS.unlink(HOME + '/' + name); });
      persist();
      keepChanges();
      tell({ removed: true });
    }
  };

  // --- the program's module ------------------------------------------------------

  // (Module is the program's module object, made just before this is run.)
  Module.tavikPage = page;
  Module.noInitialRun = false;
  Module.instantiateWasm = function (imports, receive) {
    programCode.then(function (module) {
      return WebAssembly.instantiate(module, imports).then(function (instance) { return [instance, module]; });
    }).then(function (made) { receive(made[0], made[1]); }, function (e) {
      failed(e.message);
    });
    return {};
  };
  // The browser's storage is read right after this script has run, while the
  // wasm is still being compiled: every stored entry into memory, put among
  // the program's files once the wasm's memory is there (they are written
  // through it), before the program starts -- as the storage's own reading
  // (IDBFS's populating syncfs) puts them into a folder just mounted.
  var read = null, readWaiter = null;  // {failed: true} or {entries: [[path, entry]]}
  function storageGot(result) {
    if (read) return;  // a failure told twice
    read = result;
    if (readWaiter) readWaiter(read);
  }
  queueMicrotask(function () {
    try {
      IDBFS.getRemoteSet({ mountpoint: HOME }, function (error, remote) {
        if (error) return storageGot({ failed: true });
        var paths = Object.keys(remote.entries).sort(), entries = [], left = paths.length;
        if (!left) return storageGot({ entries: entries });
        var transaction = remote.db.transaction([IDBFS.DB_STORE_NAME], 'readonly');
        transaction.onerror = function (event) {
          event.preventDefault();
          storageGot({ failed: true });
        };
        var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
        paths.forEach(function (path, i) {
          IDBFS.loadRemoteEntry(store, path, function (error, entry) {
            if (error) return storageGot({ failed: true });
            entries[i] = [path, entry];
            if (--left === 0) storageGot({ entries: entries });
          });
        });
      });
    } catch (e) {
      storageGot({ failed: true });  // no storage: the program runs without it
    }
  });
  function putStored(result) {
    storageRead = !result.failed && result.entries.every(function (e) {
      var put = true;
      IDBFS.storeLocalEntry(e[0], e[1], function (error) { put = !error; });
      return put;
    });
    if (storageRead) keptState = storedState(storedNames());
    else tell({ storageUnread: true });
    removeRunDependency('tavik-storage');
  }
  (Module.preRun = Module.preRun || []).push(function () {
    ENV.TAVIK_LANG = LANG;
    FS.mkdir(HOME);
    FS.mount(IDBFS, {}, HOME);
    addRunDependency('tavik-storage');
    if (read) putStored(read);
    else readWaiter = putStored;
  });
  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) { console.warn(text); };
})();
