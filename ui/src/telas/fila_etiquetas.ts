// The label queue: the lines that the labels screen prints, built there or by
// the stock screen after an entry of goods. The App root keeps it so that it
// survives a change of screen.

export interface LinhaEtiqueta {
  variacao_id: number;
  descricao: string;
  variacao: string;
  preco: number;
  codigo: string;
  quantidade: number;
}

// At most one line per variation: a variation already queued grows by the new
// count and takes the price read last (the price may have changed since the
// first read); its description, variation and code stay. Lines of no labels
// are skipped. The queue given is never changed.
export function juntarNaFila(fila: readonly LinhaEtiqueta[], linhas: readonly LinhaEtiqueta[]): LinhaEtiqueta[] {
  const nova = fila.map((l) => ({ ...l }));
  for (const linha of linhas) {
    if (!(linha.quantidade > 0)) continue;
    const existente = nova.find((l) => l.variacao_id === linha.variacao_id);
    if (existente) {
      existente.quantidade += linha.quantidade;
      existente.preco = linha.preco;
    } else {
      nova.push({ ...linha });
    }
  }
  return nova;
}
