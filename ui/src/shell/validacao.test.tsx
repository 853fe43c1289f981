import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { AvisosDeCampo, fraseDeValidade, type Validade } from "./validacao";

afterEach(cleanup);

const base: Validade = { tipo: "text", min: "", max: "", step: "", minLength: -1, maxLength: -1, falhas: {}, propria: "" };

describe("fraseDeValidade", () => {
  it.each<[string, string, Partial<Validade>, string]>([
    ["Começa em", "date", { min: "2026-12-17", falhas: { rangeUnderflow: true } },
      "Começa em: a data não pode ser antes de 17/12/2026."],
    ["Até", "date", { max: "2027-01-31", falhas: { rangeOverflow: true } }, "Até: a data não pode ser depois de 31/01/2027."],
    ["Termina em (inclusive)", "date", { falhas: { badInput: true } },
      "Termina em (inclusive): data incompleta ou inexistente. Digite dia, mês e ano."],
    ["Termina em (inclusive)", "date", { falhas: { valueMissing: true } }, "Termina em (inclusive): digite a data."],
    ["Leve", "number", { falhas: { stepMismatch: true } }, "Leve: use um número inteiro."],
    ["Peso", "number", { step: "0.5", falhas: { stepMismatch: true } }, "Peso: use múltiplos de 0,5."],
    ["Devolve", "number", { min: "0", falhas: { rangeUnderflow: true } }, "Devolve: o menor valor aceito é 0."],
    ["Devolve", "number", { max: "2.5", falhas: { rangeOverflow: true } }, "Devolve: o maior valor aceito é 2,5."],
    ["Leve", "number", { falhas: { badInput: true } }, "Leve: digite só números."],
    ["Categoria", "select-one", { falhas: { valueMissing: true } }, "Categoria: escolha uma opção."],
    ["Nome", "text", { minLength: 3, falhas: { tooShort: true } }, "Nome: use pelo menos 3 caracteres."],
    ["CEP", "text", { falhas: { patternMismatch: true } }, "CEP: confira o que foi digitado."],
    ["", "date", { falhas: { badInput: true } }, "Data incompleta ou inexistente. Digite dia, mês e ano."],
    ["Código", "text", { falhas: { customError: true }, propria: "Código já usado." }, "Código já usado."],
  ])("%s (%s) %j", (rotulo, tipo, v, esperado) => {
    expect(fraseDeValidade(rotulo, { ...base, ...v, tipo })).toBe(esperado);
  });
});

describe("AvisosDeCampo", () => {
  function Formulario(props: { aoEnviar: () => void }) {
    return (
      <form onSubmit={(e) => { e.preventDefault(); props.aoEnviar(); }}>
        <label htmlFor="nome">Nome</label>
        <input id="nome" defaultValue="Semana" />
        <label htmlFor="inicio">Começa em</label>
        <input id="inicio" type="date" min="2026-12-17" defaultValue="2026-12-01" />
        <label htmlFor="leve">Leve</label>
        <input id="leve" type="number" min="1" defaultValue="0" />
        <button type="submit">Criar</button>
      </form>
    );
  }

  it("answers the first field out of its limits under it, in Portuguese, and keeps the form from going", () => {
    const aoEnviar = vi.fn();
    render(<><Formulario aoEnviar={aoEnviar} /><AvisosDeCampo /></>);
    const form = document.querySelector("form")!;
    const invalidos: boolean[] = [];
    const anotar = (e: Event) => invalidos.push(e.defaultPrevented);
    document.addEventListener("invalid", anotar, true);
    act(() => form.requestSubmit());
    expect(aoEnviar).not.toHaveBeenCalled();
    expect(screen.getByRole("alert").textContent).toBe("Começa em: a data não pode ser antes de 17/12/2026.");
    expect(document.activeElement?.id).toBe("inicio");
    expect(invalidos).toEqual([true, true]); // no field left to the engine's own bubble

    // Changing the field is the fix: the sentence goes, the next try names the next field.
    fireEvent.change(screen.getByLabelText("Começa em"), { target: { value: "2026-12-20" } });
    expect(screen.queryByRole("alert")).toBeNull();
    act(() => form.requestSubmit());
    expect(screen.getByRole("alert").textContent).toBe("Leve: o menor valor aceito é 1.");
    fireEvent.change(screen.getByLabelText("Leve"), { target: { value: "3" } });
    act(() => form.requestSubmit());
    expect(screen.queryByRole("alert")).toBeNull();
    expect(aoEnviar).toHaveBeenCalledTimes(1);
    document.removeEventListener("invalid", anotar, true);
  });
});
