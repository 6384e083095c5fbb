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
      FS.syncfs(false, (err) => {
        this.busy = false;
        if (err) console.error('pillion: progress could not be copied to IndexedDB: ' + err);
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
      store.problem = 'This browser keeps no saved progress here (' + e.message + '): playing without saving.';
    }
    if (!mounted) {
      store.usable = false;
      return;
    }
    addRunDependency('pillion-data-folder');
    FS.syncfs(true, (err) => {
      if (err) {
        // Refused (private mode) or damaged: start fresh in memory, and say so.
        store.usable = false;
        store.problem = 'Saved progress could not be read from this browser (' + err +
            '): starting fresh, and progress is not kept.';
      }
      if (store.problem) {
        console.error('pillion: ' + store.problem);
        if (Module['onStoreProblem']) Module['onStoreProblem'](store.problem);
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
