import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { simularPonte } from "../ponte_de_teste";
import { SecaoCashback } from "./cashback";

afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});

describe("cashback section", () => {
  it("fills the rules and saves them in hundredths of a percent", async () => {
    const chamadas = simularPonte({
      cashback_regras_obter: () => ({ percentual: 250, validade_dias: 90 }),
      cashback_regras_salvar: () => null,
    });
    render(<SecaoCashback podeAlterar aoSessaoPerdida={vi.fn()} />);
    const campo = screen.getByLabelText("Cashback (%)");
    await waitFor(() => expect((campo as HTMLInputElement).value).toBe("2,5"));
    expect((screen.getByLabelText("Validade (dias)") as HTMLInputElement).value).toBe("90");
    for (const [texto, frase] of [
      ["20,01", "O cashback vai de 0% a 20%."],
      ["20", "Cashback de 20% ligado, válido por 90 dias."],
      ["0", "Cashback desligado."],
    ]) {
      fireEvent.change(campo, { target: { value: texto } });
      fireEvent.click(screen.getByRole("button", { name: "Salvar cashback" }));
      expect(await screen.findByText(frase)).toBeTruthy();
    }
    expect(chamadas.filter(([c]) => c === "cashback_regras_salvar").map(([, a]) => a)).toEqual([
      { regras: { percentual: 2000, validade_dias: 90 } }, { regras: { percentual: 0, validade_dias: 90 } }]);
  });

  it("shows the rules read-only without the right to change them", async () => {
    simularPonte({ cashback_regras_obter: () => ({ percentual: 0, validade_dias: 30 }) });
    render(<SecaoCashback podeAlterar={false} aoSessaoPerdida={vi.fn()} />);
    expect(screen.getByLabelText("Cashback (%)").matches(":disabled")).toBe(true);
    expect(screen.queryByRole("button", { name: "Salvar cashback" })).toBeNull();
  });
});
