// The web engine keeps an undo step for every run of typing, holding the nodes
// of the field typed into, for as long as the document lives: it drops its
// undo history only when a frame of the page closes its document. These pages
// never navigate, so over a day at the till every code read (and the reader
// field each new sale replaces) stayed in memory. A frame that comes and goes
// closes its empty document, and the page's whole undo history goes with it.
// A frame costs the engine a few KB of its own that it keeps too, about half
// of what a sale's typing costs, so it is made at most once a minute.
// Called where what was typed can no longer be usefully undone.
const INTERVALO_MS = 60_000;
let ultimo = -Infinity;

export function esquecerDesfazer(): void {
  const agora = Date.now();
  if (agora - ultimo < INTERVALO_MS) return;
  ultimo = agora;
  const quadro = document.createElement("iframe");
  quadro.hidden = true;
  document.body.appendChild(quadro);
  quadro.remove();
}
