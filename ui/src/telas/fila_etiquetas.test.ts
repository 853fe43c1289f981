import { describe, expect, it } from "vitest";
import { juntarNaFila, type LinhaEtiqueta } from "./fila_etiquetas";

const linha = (variacao_id: number, quantidade: number, preco = 59.9): LinhaEtiqueta => ({
  variacao_id,
  descricao: `Blusa ${variacao_id}`,
  variacao: "M · Azul",
  preco,
  codigo: `789000000000${variacao_id}`,
  quantidade,
});

describe("juntarNaFila", () => {
  it.each([
    ["empty queue takes new lines in order", [], [linha(2, 1), linha(1, 3)], [linha(2, 1), linha(1, 3)]],
    ["lines of zero or fewer labels are skipped", [linha(1, 2)], [linha(2, 0), linha(3, -1)], [linha(1, 2)]],
    ["a queued variation grows and takes the later price", [linha(1, 2, 50), linha(2, 1)], [linha(1, 3, 45)],
      [linha(1, 5, 45), linha(2, 1)]],
    ["a variation twice in one call lands on one line", [], [linha(1, 1, 10), linha(1, 4, 12)], [linha(1, 5, 12)]],
    ["a zero line does not reprice a queued one", [linha(1, 2, 50)], [linha(1, 0, 99)], [linha(1, 2, 50)]],
  ])("%s", (_caso, fila, novas, esperado) => {
    expect(juntarNaFila(fila, novas)).toEqual(esperado);
  });

  it("keeps the queued description and code and leaves the given queue untouched", () => {
    const fila = [linha(1, 2, 50)];
    const nova = juntarNaFila(fila, [{ ...linha(1, 1, 40), descricao: "Outra", codigo: "1" }]);
    expect(nova[0]).toEqual(linha(1, 3, 40));
    expect(fila).toEqual([linha(1, 2, 50)]);
  });
});
