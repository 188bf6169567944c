// Runs the analysis (analysis.js) of a text in a worker, so that typing
// never waits for the module, or in the page where no worker starts. The
// worker is made from the sources of the module's factory and of the
// analysis, so that it starts from file:// as well, where a page may not load
// a worker's script file.
'use strict';

function createAnalysisClient() {
  const encoder = new TextEncoder();
  const kit = createAnalysis();
  const edits = createEditAnalysis(kit);
  let minicc = null;
  let worker = null;
  const requests = new Map();
  let nextRequest = 0;

  function workerMain() {
    createMinicc({ printErr() {} }).then((minicc) => {
      onmessage = (e) => {
        const { id, text, bytes } = e.data;
        try {
          const { model, transfer } = kit.analyse(minicc, text, bytes);
          postMessage({ id, model }, transfer);
        } catch (err) {
          postMessage({ id, failure: String((err && err.message) || err) });
        }
      };
      postMessage({ ready: true });
    }, (err) => postMessage({ failed: String(err) }));
  }

  // A worker that has loaded the module, or null.
  function startWorker() {
    let w;
    try {
      const code = 'var _scriptDir;\nvar createMinicc = ' + createMinicc.toString() + ';\nconst kit = (' +
        createAnalysis.toString() + ')();\n(' + workerMain.toString() + ')();\n';
      w = new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
    } catch (e) {
      return Promise.resolve(null);
    }
    return new Promise((resolve) => {
      const give = (result) => {
        clearTimeout(timeout);
        if (!result) w.terminate();
        resolve(result);
      };
      const timeout = setTimeout(() => give(null), 10000);
      w.onerror = (e) => {
        e.preventDefault();
        give(null);
      };
      w.onmessage = (e) => {
        if (e.data.ready) {
          w.onmessage = answered;
          w.onerror = lost;
          give(w);
        } else if (e.data.failed) {
          give(null);
        }
      };
    });
  }

  function answered(e) {
    const request = requests.get(e.data.id);
    requests.delete(e.data.id);
    if (e.data.failure) request.reject(new Error(e.data.failure));
    else request.resolve(finishModel(e.data.model, request.text, request.bytes));
  }

  // A worker that dies (out of memory, say) leaves the analyses to the page.
  function lost(e) {
    e.preventDefault();
    worker.terminate();
    worker = null;
    for (const request of requests.values()) analyseHere(request);
    requests.clear();
  }

  function analyseHere(request) {
    try {
      request.resolve(finishModel(kit.analyse(minicc, request.text, request.bytes).model, request.text, request.bytes));
    } catch (e) {
      request.reject(e);
    }
  }

  return {
    // The module in the page and, beside it, the worker's.
    start() {
      return Promise.all([createMinicc({ printErr() {} }), startWorker()]).then(([m, w]) => {
        minicc = m;
        worker = w;
        return m;
      });
    },
    // The model of text.
    analyse(text) {
      const bytes = encoder.encode(text);
      return new Promise((resolve, reject) => {
        const request = { text, bytes, resolve, reject };
        if (!worker) return analyseHere(request);
        const id = ++nextRequest;
        requests.set(id, request);
        worker.postMessage({ id, text, bytes });
      });
    },
    // The model of text made in the page, at once, without the maps.
    analyseNow: (text) => kit.analyse(minicc, text, encoder.encode(text)).model,
    // The model of text made at once from the model of the text before it,
    // or null where the whole text must be read.
    analyseEdit: (model, text) => edits.analyseEdit(minicc, model, text),
    get worker() { return worker !== null; },
  };
}
