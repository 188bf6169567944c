// The splitters between the panes: dragged, or moved with the arrow keys
// when focused. The columns keep their shares as the window changes size.
'use strict';

function createSplitters(grid, onResize) {
  const PANE_MIN = 120;  // px
  const panes = [...grid.querySelectorAll(':scope > .pane')];

  function setShares(widths) {
    const total = widths.reduce((a, b) => a + b, 0);
    grid.style.gridTemplateColumns = widths.map((w) => 'minmax(0, ' + (w / total).toFixed(4) + 'fr)').join(' auto ');
  }

  function moveSplitter(k, dx) {
    const widths = panes.map((p) => p.getBoundingClientRect().width);
    const pair = widths[k] + widths[k + 1];
    const left = Math.max(PANE_MIN, Math.min(pair - PANE_MIN, widths[k] + dx));
    widths[k] = left;
    widths[k + 1] = pair - left;
    setShares(widths);
    requestAnimationFrame(onResize);
  }

  grid.querySelectorAll(':scope > .splitter').forEach((splitter, k) => {
    splitter.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      splitter.setPointerCapture(e.pointerId);
      let x = e.clientX;
      const move = (ev) => {
        moveSplitter(k, ev.clientX - x);
        x = ev.clientX;
      };
      const stop = () => {
        splitter.removeEventListener('pointermove', move);
        splitter.removeEventListener('pointerup', stop);
        splitter.removeEventListener('pointercancel', stop);
      };
      splitter.addEventListener('pointermove', move);
      splitter.addEventListener('pointerup', stop);
      splitter.addEventListener('pointercancel', stop);
    });
    splitter.addEventListener('keydown', (e) => {
      const step = { ArrowLeft: -24, ArrowRight: 24 }[e.key];
      if (step === undefined) return;
      e.preventDefault();
      moveSplitter(k, step);
    });
  });
}
