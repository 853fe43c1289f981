import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { simularPonte } from "../ponte_de_teste";
import { SecaoBackupNuvem, textoEnvio } from "./backup_nuvem";
import type { NuvemBackup, SituacaoBackup } from "./regras_backup";

afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});

const DESLIGADA: NuvemBackup = { ativa: false, texto: null, por: null, em: null, ultimoEnvioEm: null, ultimoErro: null };
const LIGADA: NuvemBackup = {
  ativa: true, texto: "1.0", por: "ana", em: "2026-12-17T13:00:00.000Z", ultimoEnvioEm: null, ultimoErro: null,
};
// Only the cloud part is read by the block.
const situacao = (nuvem: NuvemBackup) => ({ nuvem }) as SituacaoBackup;

// The backup section as the block sees it: it keeps the status the block
// hands back and the failures.
function Secao(props: { inicial: NuvemBackup; aoFalhar: (f: unknown) => void }) {
  const [s, setS] = useState(situacao(props.inicial));
  return <SecaoBackupNuvem situacao={s} aoMudar={setS} aoFalhar={props.aoFalhar} />;
}

function adiado() {
  let resolver!: (v: unknown) => void;
  const promessa = new Promise((s) => { resolver = s; });
  return { promessa, resolver };
}

const botao = (nome: string) => screen.getByRole("button", { name: nome }) as HTMLButtonElement;
const consentimento = () =>
  screen.getByRole("checkbox", { name: "Li e autorizo o envio dos backups criptografados para a nuvem da Pellmar." });

describe("cloud backup block", () => {
  it("switches on only with the consent ticked and then waits for the first upload", async () => {
    const ligar = adiado();
    const chamadas = simularPonte({
      backup_nuvem_ativar: () => ligar.promessa,
      backup_nuvem_desativar: () => situacao(DESLIGADA),
    });
    render(<Secao inicial={DESLIGADA} aoFalhar={vi.fn()} />);
    expect(screen.getByText("Desligado")).toBeTruthy();
    const itens = screen.getAllByRole("listitem").map((li) => li.textContent);
    expect(itens).toEqual([
      "A cada backup, uma cópia criptografada de todos os dados da loja (produtos, estoque, vendas, caixa, clientes e " +
        "crediário) é enviada aos servidores da Pellmar, no Supabase (Amazon Web Services), nos Estados Unidos.",
      "A chave da criptografia também fica guardada com a PM, protegida, só para você recuperar os dados num " +
        "computador novo depois de confirmar o código enviado ao WhatsApp do dono.",
      "Os backups ficam guardados por 30 dias. O backup no próprio computador continua sendo feito.",
      "Você pode desligar quando quiser e pedir para apagar da nuvem todos os backups da loja.",
    ]);
    expect(screen.getByText("criptografada").tagName).toBe("STRONG");
    expect(consentimento()).toHaveProperty("checked", false);
    expect(botao("Ligar backup na nuvem").disabled).toBe(true);

    fireEvent.click(consentimento());
    fireEvent.click(botao("Ligar backup na nuvem"));
    expect(botao("Ligando…").disabled).toBe(true);
    ligar.resolver(situacao(LIGADA));
    expect(await screen.findByText("Ligado")).toBeTruthy();
    expect(screen.getByText("Ainda nenhum envio: vai no próximo backup. Ligado por ana em 17/12/2026 10:00."))
      .toBeTruthy();

    // Switched off again, switching on asks for the consent again.
    fireEvent.click(botao("Desligar"));
    expect(await screen.findByText("Desligado")).toBeTruthy();
    expect(consentimento()).toHaveProperty("checked", false);
    expect(chamadas).toEqual([["backup_nuvem_ativar", undefined], ["backup_nuvem_desativar", { excluir: false }]]);
  });

  it("writes the last upload and its failure", () => {
    for (const [nuvem, texto] of [
      [LIGADA, "Ainda nenhum envio: vai no próximo backup. Ligado por ana em 17/12/2026 10:00."],
      [{ ...LIGADA, ultimoEnvioEm: "2026-12-17T02:59:30Z" }, "Último envio: 16/12/2026 23:59. Ligado por ana em 17/12/2026 10:00."],
      [{ ...LIGADA, por: null, ultimoEnvioEm: "2026-12-17T02:59:30Z" }, "Último envio: 16/12/2026 23:59."],
      [{ ...LIGADA, em: null }, "Ainda nenhum envio: vai no próximo backup."],
    ] as const) expect(textoEnvio(nuvem)).toBe(texto);

    render(<Secao inicial={{ ...LIGADA, ultimoErro: "Sem conexão com a Pellmar. Confira a internet e tente de novo." }}
      aoFalhar={vi.fn()} />);
    expect(screen.getByRole("alert").textContent)
      .toBe("O último envio para a nuvem falhou: Sem conexão com a Pellmar. Confira a internet e tente de novo.");
  });

  it("deletes the cloud copies only after the second press", async () => {
    const desligar = adiado();
    const chamadas = simularPonte({ backup_nuvem_desativar: () => desligar.promessa });
    render(<Secao inicial={LIGADA} aoFalhar={vi.fn()} />);
    fireEvent.click(botao("Desligar e apagar da nuvem"));
    expect(screen.getByRole("alert").textContent).toContain("Apagar da nuvem todos os backups da loja? Isso não tem volta.");
    expect(screen.queryByRole("button", { name: "Desligar" })).toBeNull();
    fireEvent.click(botao("Cancelar"));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(chamadas).toEqual([]);

    fireEvent.click(botao("Desligar e apagar da nuvem"));
    fireEvent.click(botao("Apagar tudo"));
    expect(botao("Apagar tudo").disabled).toBe(true);
    desligar.resolver(situacao(DESLIGADA));
    expect(await screen.findByText("Desligado")).toBeTruthy();
    expect(chamadas).toEqual([["backup_nuvem_desativar", { excluir: true }]]);
  });

  it("hands a refusal to the section and stays as it was", async () => {
    const aoFalhar = vi.fn();
    const chamadas = simularPonte({ backup_nuvem_desativar: () => new Error("Só o dono pode fazer isso.") });
    render(<Secao inicial={LIGADA} aoFalhar={aoFalhar} />);
    fireEvent.click(botao("Desligar"));
    // The refusal is handed over before the block renders itself free again,
    // so both are waited for.
    await waitFor(() => {
      expect(aoFalhar).toHaveBeenCalledWith("Só o dono pode fazer isso.");
      expect(botao("Desligar").disabled).toBe(false);
    });
    expect(screen.getByText("Ligado")).toBeTruthy();
    expect(chamadas).toEqual([["backup_nuvem_desativar", { excluir: false }]]);
  });

  it("signs the store in with the WhatsApp code when it is not, then switches on", async () => {
    let conectada = false;
    const aoFalhar = vi.fn();
    const chamadas = simularPonte({
      backup_nuvem_ativar: () => (conectada ? situacao(LIGADA) : new Error("Entre na conta PM do dono da loja para ativar.")),
      backup_nuvem_pedir_codigo: () => "(11) 98765-4321",
      backup_nuvem_confirmar: () => { conectada = true; return { backups: [] }; },
    });
    render(<Secao inicial={DESLIGADA} aoFalhar={aoFalhar} />);
    fireEvent.click(consentimento());
    fireEvent.click(botao("Ligar backup na nuvem"));
    expect(await screen.findByRole("dialog", { name: "Entrar na conta PM" })).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Celular do dono, com WhatsApp"), { target: { value: "11987654321" } });
    fireEvent.click(botao("Enviar código pelo WhatsApp"));
    fireEvent.change(await screen.findByLabelText("Código de 6 números enviado pelo WhatsApp para (11) 98765-4321"),
      { target: { value: "123456" } });
    fireEvent.click(botao("Confirmar"));
    expect(await screen.findByText("Ligado")).toBeTruthy();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(aoFalhar).not.toHaveBeenCalled();
    expect(chamadas.map(([c]) => c)).toEqual(["backup_nuvem_ativar", "backup_nuvem_pedir_codigo", "backup_nuvem_confirmar",
      "backup_nuvem_ativar"]);
  });

  it("opens the cloud restore dialog whether the copy is on or off", () => {
    for (const nuvem of [DESLIGADA, LIGADA]) {
      render(<Secao inicial={nuvem} aoFalhar={vi.fn()} />);
      fireEvent.click(botao("Restaurar da nuvem"));
      expect(screen.getByRole("dialog", { name: "Restaurar meus dados da nuvem" })).toBeTruthy();
      fireEvent.click(botao("Cancelar"));
      expect(screen.queryByRole("dialog")).toBeNull();
      cleanup();
    }
  });
});
