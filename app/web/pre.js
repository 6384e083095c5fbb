// Runs in the page before the game starts (linked in with --pre-js).
// - The query's `args` parameter is the game's command line: index.html?args=autopilot+--level+1
// - The data folder lives on IndexedDB: loaded before main runs, copied back after the store's
//   commits (engine::persist_data_folder) and when the page is hidden or closed.
// - The game's standard output and errors go to the browser's console, line by line.
if (typeof window !== 'undefined') {
  const params = new URLSearchParams(window.location.search);
  const args = params.get('args');
  Module['arguments'] = args ? args.split(' ').filter((a) => a.length > 0) : [];
  Module['print'] = Module['print'] || ((text) => console.log(text));
  Module['printErr'] = Module['printErr'] || ((text) => console.error(text));

  const dataDir = '/home/web_user/.local/share/pillion';
  // FS.syncfs whose end reaches `done` exactly once, with an error IndexedDB reported or one
  // thrown inside its callbacks: a damaged entry can make emscripten's copy throw instead of
  // reporting, and a copy that never ends would leave the game waiting for it at start, or
  // every later copy skipped.
  function copyOnce(populate, done) {
    let open = true;
    const finish = (err) => {
      if (!open) return;
      open = false;
      window.removeEventListener('error', thrown);
      done(err);
    };
    const thrown = (event) => finish(event.error || event.message || 'an error while copying');
    window.addEventListener('error', thrown);
    try {
      FS.syncfs(populate, finish);
    } catch (e) {
      finish(e);
    }
  }
  const store = {
    problem: '',
    usable: true,
    busy: false,
    again: false,
    // One copy to IndexedDB at a time; a request made meanwhile runs once it ends.
    persist() {
      if (!this.usable) return;
      if (this.busy) {
        this.again = true;
        return;
      }
      this.busy = true;
      copyOnce(false, (err) => {
        this.busy = false;
        if (err) {
          console.error('pillion: progress could not be copied to IndexedDB: ' + err);
          if (Module['onStoreProblem'])
            Module['onStoreProblem']("Progress could not be kept in this browser's storage (" + err + ').');
        }
        if (this.again) {
          this.again = false;
          this.persist();
        }
      });
    },
  };
  Module['pillionStore'] = store;
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(() => {
    FS.mkdirTree(dataDir);
    let mounted = false;
    try {
      if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('no IndexedDB');
      FS.mount(IDBFS, {}, dataDir);
      mounted = true;
    } catch (e) {
      store.problem = "this browser keeps no data for the page (no IndexedDB: " + e.message + ')';
    }
    // The problem is a reason the game shows on its menu after "Progress cannot be saved: ";
    // the page's note says more, and the console has the browser's own error.
    const tell = () => {
      console.error('pillion: progress cannot be saved: ' + store.problem);
      if (Module['onStoreProblem'])
        Module['onStoreProblem']('Progress cannot be saved: ' + store.problem +
                                 '. This session plays from a fresh start; nothing is kept after the page closes.');
    };
    if (!mounted) {
      store.usable = false;
      tell();
      return;
    }
    addRunDependency('pillion-data-folder');
    copyOnce(true, (err) => {
      if (err) {
        // Refused (private mode, site data blocked) or damaged: start fresh in memory, leave
        // what the browser holds as it is, and say so.
        console.error('pillion: IndexedDB: ' + err);
        store.usable = false;
        store.problem = "this browser's storage for the page (IndexedDB) refused it or is damaged";
        tell();
      }
      removeRunDependency('pillion-data-folder');
    });
  });
  const keep = () => store.persist();
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') keep();
  });
  window.addEventListener('pagehide', keep);
}
