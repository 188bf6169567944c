// A pane drawn as a run of parts (the source's lines, the picture's
// diagrams), each an element made from its HTML. A render keeps the element
// of every part whose HTML is as before but for the places it names (the
// byte offsets of data-offset and the like, which move with the text before
// them): those are set in place, so that the browser lays out and paints only
// the parts that changed.
'use strict';

function createKeptParts(container, makeElement) {
  const PLACES = / (data-(?:offset|error-offset|step-offset|start|end))="(-?\d+)"/g;
  const NAMES = ['data-offset', 'data-error-offset', 'data-step-offset', 'data-start', 'data-end'];
  const SELECTOR = NAMES.map((name) => '[' + name + ']').join(', ');
  const LOOKAHEAD = 8;  // parts looked past for one to keep: as many as an edit or a scroll adds
  // {element, key: the HTML without its places' values, values: theirs,
  // places: the element's attributes that hold them, found when first set}
  let drawn = [];

  // The places' attributes in the order of the HTML, which is the order of
  // the elements and of each one's attributes.
  function placesOf(element) {
    const places = [];
    for (const e of element.querySelectorAll(SELECTOR)) {
      for (const attribute of e.attributes) if (NAMES.includes(attribute.name)) places.push(attribute);
    }
    return places;
  }

  // Draws the parts of htmls, in order. Old and new parts are matched as a
  // diff would, looking LOOKAHEAD parts ahead on either side: a new part
  // that an old one ahead matches drops the old ones before it, an old part
  // that a new one ahead matches has those new ones put before it, and
  // where neither is found the old part is replaced, so that a run of
  // changed parts (the rows of a line whose columns moved) leaves the rest
  // kept.
  function draw(htmls) {
    // What the container held besides the parts drawn goes.
    if (drawn.length === 0) container.replaceChildren();
    const news = htmls.map((html) => {
      const values = [];
      const key = html.replace(PLACES, (match, name, value) => {
        values.push(value);
        return ' ' + name;
      });
      return { html, key, values };
    });
    const next = [];
    const make = (part, before) => {
      const element = makeElement();
      element.innerHTML = part.html;
      container.insertBefore(element, before ? before.element : null);
      next.push({ element, key: part.key, values: part.values, places: null });
    };
    const keep = (old, part) => {
      for (let k = 0; k < part.values.length; k++) {
        if (old.values[k] === part.values[k]) continue;
        if (!old.places) old.places = placesOf(old.element);
        old.places[k].value = part.values[k];
      }
      old.values = part.values;
      next.push(old);
    };
    const ahead = (list, from, key) => {
      for (let j = from; j < list.length && j < from + LOOKAHEAD; j++) if (list[j].key === key) return j;
      return -1;
    };
    let i = 0;  // the first old part neither kept nor dropped yet
    let n = 0;  // the first new part not drawn yet
    while (n < news.length) {
      const old = drawn[i];
      if (old && old.key === news[n].key) {
        keep(drawn[i++], news[n++]);
        continue;
      }
      const j = old ? ahead(drawn, i + 1, news[n].key) : -1;
      if (j >= 0) {
        for (; i < j; i++) drawn[i].element.remove();
        continue;
      }
      const later = old ? ahead(news, n + 1, old.key) : -1;
      if (later >= 0) {
        while (n < later) make(news[n++], old);
        continue;
      }
      make(news[n++], old);
      if (old) drawn[i++].element.remove();
    }
    for (; i < drawn.length; i++) drawn[i].element.remove();
    drawn = next;
  }

  // For a container whose content was written otherwise: the next draw
  // makes every part anew.
  const forget = () => { drawn = []; };

  return { draw, forget };
}
