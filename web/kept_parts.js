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

  // Draws the parts of htmls, in order.
  function draw(htmls) {
    // What the container held besides the parts drawn goes.
    if (drawn.length === 0) container.replaceChildren();
    const next = [];
    let i = 0;  // the first drawn part neither kept nor dropped yet
    for (const html of htmls) {
      const values = [];
      const key = html.replace(PLACES, (match, name, value) => {
        values.push(value);
        return ' ' + name;
      });
      let j = i;
      while (j < drawn.length && j < i + LOOKAHEAD && drawn[j].key !== key) j++;
      if (j < drawn.length && drawn[j].key === key) {
        for (; i < j; i++) drawn[i].element.remove();
        const part = drawn[i++];
        for (let k = 0; k < values.length; k++) {
          if (part.values[k] === values[k]) continue;
          if (!part.places) part.places = placesOf(part.element);
          part.places[k].value = values[k];
        }
        part.values = values;
        next.push(part);
        continue;
      }
      const element = makeElement();
      element.innerHTML = html;
      container.insertBefore(element, i < drawn.length ? drawn[i].element : null);
      next.push({ element, key, values, places: null });
    }
    for (; i < drawn.length; i++) drawn[i].element.remove();
    drawn = next;
  }

  // For a container whose content was written otherwise: the next draw
  // makes every part anew.
  const forget = () => { drawn = []; };

  return { draw, forget };
}
