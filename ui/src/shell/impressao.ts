import { canal, type PaginaImpressao } from "./ponte";

// Printing goes through the web view's own dialog. While a print area is on
// the page only it prints; the style sheet hides everything marked
// `nao-imprimir` in any case. Inside the program the host runs the dialog and
// answers when the job is done, so the print layout stays until then; a
// browser's window.print() returns only after printing. `pagina` is the paper
// the page's @page rule describes: the program's engine takes the paper and
// margins from the print job, not from the style.
export async function imprimir(pagina?: PaginaImpressao): Promise<void> {
  const comArea = document.querySelector(".area-impressao") !== null;
  document.body.classList.toggle("com-area-impressao", comArea);
  try {
    const c = canal();
    if (c?.print) await c.print(pagina);
    else window.print();
  } finally {
    document.body.classList.remove("com-area-impressao");
  }
}
