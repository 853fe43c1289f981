// The web engine keeps an undo step for every run of typing, holding the nodes
// of the field typed into, for as long as the document lives: it drops its
// undo history only when a frame of the page closes its document. These pages
// never navigate, so over a day at the till every code read (and the reader
// field each new sale replaces) stayed in memory. A frame that comes and goes
// closes its empty document, and the page's whole undo history goes with it.
// Called where what was typed can no longer be usefully undone.
export function esquecerDesfazer(): void {
  const quadro = document.createElement("iframe");
  quadro.hidden = true;
  document.body.appendChild(quadro);
  quadro.remove();
}
