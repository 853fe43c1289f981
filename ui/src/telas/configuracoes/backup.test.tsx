import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, within, waitFor } from "@testing-library/react";
import { simularPonte } from "../ponte_de_teste";
import type { ComponentType } from "react";
import { SecaoBackup, type PropsBlocoNuvem } from "./backup";
import type { ArquivoBackup, SituacaoBackup } from "./regras_backup";

const backup = (arquivo: string, chaveId: string | null, extra: Partial<ArquivoBackup> = {}): ArquivoBackup => ({
  arquivo, nome: arquivo.split("/").pop()!, local: "padrao", criadoEm: new Date().toISOString(), motivo: "manual",
  tamanho: 2048, loja: "Loja da Ana", computador: "CAIXA-1", app: "1.2.1", chaveId, ...extra,
});

const situacao = (extra: Partial<SituacaoBackup> = {}): SituacaoBackup => ({
  disponivel: true, ativo: true, intervaloHoras: 4, pastaPadrao: "/dados/backups", pastaExtra: null, chaveId: "k1",
  recuperacaoVistaEm: null, emAndamento: false, ultimoErro: null, ultimoAviso: null, caixaDaRede: false,
  backups: [backup("/dados/backups/a.pmbk", "k1"), backup("/pen/b.pmbk", "k0", { local: "extra" })],
  nuvem: { ativa: false, texto: null, por: null, em: null, ultimoEnvioEm: null, ultimoErro: null },
  ...extra,
});

function abrir(perfil: string, respostas: Record<string, (args: any) => unknown> = {},
  Nuvem: ComponentType<PropsBlocoNuvem> = () => <p>bloco da nuvem</p>) {
  const chamadas = simularPonte({
    gestao_situacao: () => ({ nome: "Ana", perfil, acessos: null, vendedorId: null }),
    backup_situacao: () => situacao(),
    ...respostas,
  });
  const aoSessaoPerdida = vi.fn();
  render(<SecaoBackup aoSessaoPerdida={aoSessaoPerdida} blocoNuvem={Nuvem} />);
  const chamou = (nome: string) => chamadas.filter(([c]) => c === nome).map(([, a]) => a);
  return { chamou, aoSessaoPerdida };
}

afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});

describe("backup section", () => {
  it.each([
    ["dono", true],
    ["gerente", false],
  ])("a %s sees the owner's parts: %s", async (perfil, dono) => {
    abrir(perfil);
    expect(await screen.findByText("Backups (2)")).toBeTruthy();
    expect(screen.queryAllByRole("button", { name: /^Restaurar backup de / }).length).toBe(dono ? 2 : 0);
    expect(!!screen.queryByRole("button", { name: "Ver chave de recuperação" })).toBe(dono);
    expect(!!screen.queryByText("bloco da nuvem")).toBe(dono);
  });

  it("renders nothing for an operator, nor when the store refuses the status", async () => {
    const { chamou } = abrir("operador");
    await waitFor(() => expect(chamou("gestao_situacao").length).toBe(1));
    expect(chamou("backup_situacao")).toEqual([]);
    cleanup();
    const outro = abrir("gerente", { backup_situacao: () => new Error("Entre com seu usuário e senha.") });
    await waitFor(() => expect(outro.aoSessaoPerdida).toHaveBeenCalled());
    expect(screen.queryByText("Backup")).toBeNull();
  });

  it("shows only the demonstration line when backup is unavailable", async () => {
    abrir("dono", { backup_situacao: () => situacao({ disponivel: false }) });
    expect(await screen.findByText("No modo demonstração do programa não há backup.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Fazer backup agora" }).matches(":disabled")).toBe(true);
    expect(screen.queryByText(/Backups \(/)).toBeNull();
  });

  it("saves the settings with the folder trimmed or null, and takes the status back", async () => {
    const { chamou } = abrir("gerente", {
      backup_situacao: () => situacao({ intervaloHoras: 5 }),
      backup_configurar: (a) => situacao({ ativo: a.ativo, intervaloHoras: a.intervaloHoras, pastaExtra: a.pastaExtra }),
    });
    const intervalo = (await screen.findByLabelText("A cada")) as HTMLSelectElement;
    // Five hours is not a choice: none is shown until one is picked.
    expect(intervalo.value).toBe("");
    fireEvent.change(intervalo, { target: { value: "8" } });
    fireEvent.change(screen.getByLabelText("Pasta extra (pen drive, outro disco)"), { target: { value: "  /media/pen " } });
    fireEvent.click(screen.getByRole("button", { name: "Salvar" }));
    expect(await screen.findByText("Configuração do backup salva.")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Pasta extra (pen drive, outro disco)"), { target: { value: "  " } });
    fireEvent.click(screen.getByLabelText("Backup automático"));
    fireEvent.click(screen.getByRole("button", { name: "Salvar" }));
    await waitFor(() => expect(chamou("backup_configurar").length).toBe(2));
    expect(chamou("backup_configurar")).toEqual([
      { ativo: true, intervaloHoras: 8, pastaExtra: "/media/pen" },
      { ativo: false, intervaloHoras: 8, pastaExtra: null },
    ]);
  });

  it("shows the key once after the password, and asks again on the next opening", async () => {
    let senhas = 0;
    const { chamou } = abrir("dono", {
      backup_chave_recuperacao: (a) => (++senhas === 1 ? new Error("Senha incorreta.")
        : { chave: `ABCD-${a.senha}`, id: "k1" }),
    });
    expect(await screen.findByText(/^Anote a chave de recuperação/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Ver chave de recuperação" }));
    const dialogo = screen.getByRole("dialog", { name: "Chave de recuperação" });
    const senha = within(dialogo).getByLabelText("Senha do dono") as HTMLInputElement;
    expect(document.activeElement).toBe(senha);
    fireEvent.change(senha, { target: { value: "errada" } });
    fireEvent.click(within(dialogo).getByRole("button", { name: "Mostrar" }));
    expect((await within(dialogo).findByRole("alert")).textContent).toBe("Senha incorreta.");
    expect(senha.value).toBe("");
    fireEvent.change(senha, { target: { value: "certa1" } });
    fireEvent.click(within(dialogo).getByRole("button", { name: "Mostrar" }));
    expect(await within(dialogo).findByText("ABCD-certa1")).toBeTruthy();
    expect(screen.getByText(/^A chave de recuperação já foi anotada/)).toBeTruthy();
    fireEvent.click(within(dialogo).getByRole("button", { name: "Já anotei" }));
    fireEvent.click(screen.getByRole("button", { name: "Ver chave de recuperação" }));
    expect(screen.getByRole("dialog", { name: "Chave de recuperação" }).textContent).toContain("Confirme com a sua senha de dono.");
    expect(chamou("backup_chave_recuperacao").length).toBe(2);
  });

  it.each([
    ["the store's own key", 0, false, null],
    ["another key", 1, true, "WXYZ-1234"],
  ])("a restore of a backup made with %s", async (_, posicao, pedeChave, enviada) => {
    const { chamou } = abrir("dono", { backup_restaurar: () => null });
    const botoes = await screen.findAllByRole("button", { name: /^Restaurar backup de / });
    fireEvent.click(botoes[posicao]);
    const dialogo = screen.getByRole("dialog", { name: "Restaurar backup" });
    expect(dialogo.textContent).toContain("(Loja da Ana, CAIXA-1)");
    expect(!!within(dialogo).queryByLabelText("Chave de recuperação (backup feito com outra chave)")).toBe(pedeChave);
    if (pedeChave) {
      fireEvent.change(within(dialogo).getByLabelText("Chave de recuperação (backup feito com outra chave)"),
        { target: { value: " WXYZ-1234 " } });
    }
    fireEvent.change(within(dialogo).getByLabelText("Senha do dono"), { target: { value: "segredo" } });
    fireEvent.click(within(dialogo).getByRole("button", { name: "Restaurar" }));
    expect(await screen.findByText("Restauração preparada. O programa vai reiniciar com os dados do backup.")).toBeTruthy();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(chamou("backup_restaurar")).toEqual([
      { arquivo: posicao === 0 ? "/dados/backups/a.pmbk" : "/pen/b.pmbk", chaveRecuperacao: enviada, senha: "segredo" }]);
  });

  it("keeps a refused restore open with the sentence and an empty password", async () => {
    abrir("dono", { backup_restaurar: () => new Error("Chave de recuperação inválida: confira as letras e os números.") });
    fireEvent.click((await screen.findAllByRole("button", { name: /^Restaurar backup de / }))[1]);
    const dialogo = screen.getByRole("dialog", { name: "Restaurar backup" });
    fireEvent.change(within(dialogo).getByLabelText("Senha do dono"), { target: { value: "segredo" } });
    fireEvent.click(within(dialogo).getByRole("button", { name: "Restaurar" }));
    expect((await within(dialogo).findByRole("alert")).textContent)
      .toBe("Chave de recuperação inválida: confira as letras e os números.");
    expect((within(dialogo).getByLabelText("Senha do dono") as HTMLInputElement).value).toBe("");
  });

  it("makes a backup now and reports a failure in the message line", async () => {
    let vezes = 0;
    abrir("gerente", {
      backup_fazer_agora: () => (++vezes === 1 ? situacao({ backups: [] }) : new Error("Não foi possível gravar o backup.")),
    });
    fireEvent.click(await screen.findByRole("button", { name: "Fazer backup agora" }));
    expect(await screen.findByText("Backup feito e conferido.")).toBeTruthy();
    expect(screen.getByText("Nenhum backup feito ainda")).toBeTruthy();
    expect(screen.getByText("Nenhum backup ainda.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Fazer backup agora" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Não foi possível gravar o backup.");
  });

  it("shows the cloud block's failure in the message line and clears it with the block's new status", async () => {
    const Nuvem = (p: PropsBlocoNuvem) => (
      <>
        <button type="button" onClick={() => p.aoFalhar("Entre na conta PM do dono da loja para ativar.")}>falhar</button>
        <button type="button" onClick={() => p.aoMudar({ ...p.situacao, nuvem: { ...p.situacao.nuvem, ativa: true } })}>
          {p.situacao.nuvem.ativa ? "ligada" : "ligar"}
        </button>
      </>
    );
    abrir("dono", {}, Nuvem);
    fireEvent.click(await screen.findByRole("button", { name: "falhar" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Entre na conta PM do dono da loja para ativar.");
    fireEvent.click(screen.getByRole("button", { name: "ligar" }));
    expect(await screen.findByRole("button", { name: "ligada" })).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
