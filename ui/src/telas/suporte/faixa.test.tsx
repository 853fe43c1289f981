import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { simularPonte } from "../ponte_de_teste";
import { FaixaSuporte } from "./faixa";
import type { SituacaoSuporte } from "./provedor";

const ID = "0d6a7a44-2b0c-4a39-9d4e-1f5c2b7a9e10";
const andamento = (extra: Partial<SituacaoSuporte> = {}): SituacaoSuporte => ({
  fase: "em_andamento", id: ID, atendente: "Marta", controle: true, controlavel: true, segundos: 75,
  teclaEmergencia: true, ...extra,
});
const livre = andamento({ fase: "livre", id: null, atendente: null, controle: false, segundos: 0 });

const passar = (ms = 0) => act(async () => {
  await vi.advanceTimersByTimeAsync(ms);
});
const tempo = () => screen.getByRole("timer", { name: "Tempo de atendimento" }).textContent;

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__BALCORA__;
});

describe("banner page", () => {
  it("shows nothing until the session runs, then continues the session's time", async () => {
    let atual = livre;
    const chamadas = simularPonte({ suporte_situacao: () => atual });
    render(<FaixaSuporte />);
    await passar();
    expect(screen.queryByRole("status")).toBeNull();
    atual = andamento();
    await passar(2000);
    expect(tempo()).toBe("01:15");
    expect(screen.getByRole("status").textContent).toContain("Marta, da Pellmar, está vendo esta tela e usando o mouse e o teclado");
    expect(screen.getByRole("status").textContent).not.toContain("Ctrl+Alt+F12");
    atual = andamento({ segundos: 5, atendente: null, controle: false });
    await passar(2000);
    expect(tempo()).toBe("01:17");
    expect(screen.getByRole("status").textContent).toContain("Atendente, da Pellmar, está vendo esta tela");
    expect(chamadas.filter(([c]) => c === "suporte_situacao")).toHaveLength(3);
    atual = livre;
    await passar(2000);
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("ends, withdraws control and shows what the core answers, and drags the window by the strip", async () => {
    const chamadas = simularPonte({
      suporte_situacao: () => andamento(),
      suporte_encerrar: () => livre,
      suporte_retirar_controle: () => andamento({ controle: false }),
    });
    const arrastar = vi.fn(async () => {});
    window.__BALCORA__ = { ...window.__BALCORA__!, janela: "suporte-faixa", startDragging: arrastar };
    render(<FaixaSuporte />);
    await passar();
    fireEvent.mouseDown(screen.getByRole("button", { name: "Encerrar" }));
    expect(arrastar).not.toHaveBeenCalled();
    fireEvent.mouseDown(screen.getByRole("status"));
    expect(arrastar).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: "Retirar mouse e teclado" }));
    await passar();
    expect(screen.queryByRole("button", { name: "Retirar mouse e teclado" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Encerrar" }));
    await passar();
    expect(chamadas.map(([c]) => c).filter((c) => c !== "suporte_situacao"))
      .toEqual(["suporte_retirar_controle", "suporte_encerrar"]);
    expect(screen.getByRole("status").getAttribute("class")).toContain("flutuante");
  });
});
