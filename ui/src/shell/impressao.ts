// Printing goes through the web view's own dialog. While a print area is on
// the page only it prints; the style sheet hides everything marked
// `nao-imprimir` in any case.
export function imprimir(): void {
  const comArea = document.querySelector(".area-impressao") !== null;
  document.body.classList.toggle("com-area-impressao", comArea);
  try {
    window.print();
  } finally {
    document.body.classList.remove("com-area-impressao");
  }
}
