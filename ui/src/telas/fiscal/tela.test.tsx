import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, within, waitFor } from "@testing-library/react";
import { simularPonte } from "../ponte_de_teste";
import { TelaFiscal, rotuloCsc } from "./tela";

const emitente = {
  cnpj: "11222333000181", inscricao_estadual: "110042490114", razao_social: "Loja Ltda", nome_fantasia: "Loja",
  endereco: { logradouro: "Rua A", numero: "1", bairro: "Centro", codigo_municipio: "3550308", municipio: "São Paulo",
    uf: "SP", cep: "01310100" },
  crt: "normal", ambiente: "homologacao", csc_id: 1,
};
const tela = {
  emitente, csc_cadastrado: true, csc_nao_abre: false, nfce_ativa: false, perfis: [], produtos: [], pendencias: 0, documentos: [],
  serie_deste_caixa: 3, computador: "CAIXA-1", pix: null,
};

let chamadas: [string, any][] = [];
afterEach(() => {
  cleanup();
  delete window.__BALCORA__;
});
const chamou = (nome: string) => chamadas.filter(([c]) => c === nome).map(([, a]) => a);
const campo = (rotulo: string) => screen.getByLabelText(rotulo) as HTMLInputElement;
const digitar = (rotulo: string, texto: string) => fireEvent.change(campo(rotulo), { target: { value: texto } });

describe("fiscal screen", () => {
  it("sends the issuer's CNPJ as letters and digits and keeps the stored CSC when the field is empty", async () => {
    chamadas = simularPonte({ fiscal_tela: () => tela, fiscal_salvar_emitente: () => null });
    render(<TelaFiscal aoSessaoPerdida={vi.fn()} />);
    await screen.findByText("Série deste computador (CAIXA-1): 3.", { exact: false });
    digitar("CNPJ", "12.abc.345/01DE-35");
    fireEvent.click(screen.getByRole("button", { name: "Salvar dados fiscais" }));
    expect(await screen.findByText("Dados fiscais salvos.")).toBeTruthy();
    expect(chamou("fiscal_salvar_emitente")).toEqual([
      { emitente: { ...emitente, cnpj: "12ABC34501DE35" }, csc: null, nfceAtiva: false }]);
  });

  it("reads the ICMS rate as typed, a comma on its way included, and an emptied field as zero", async () => {
    chamadas = simularPonte({ fiscal_tela: () => tela, fiscal_salvar_perfil: () => null });
    render(<TelaFiscal aoSessaoPerdida={vi.fn()} />);
    fireEvent.click(await screen.findByRole("button", { name: "Novo perfil" }));
    digitar("Nome do perfil", "Tributado");
    digitar("Alíquota ICMS (%)", "12,");
    expect(campo("Alíquota ICMS (%)").value).toBe("12,");
    digitar("Alíquota ICMS (%)", "12,5");
    fireEvent.click(screen.getByRole("button", { name: "Salvar perfil" }));
    expect(await screen.findByText("Perfil de tributação salvo.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Novo perfil" }));
    digitar("Alíquota ICMS (%)", "");
    fireEvent.click(screen.getByRole("button", { name: "Salvar perfil" }));
    await waitFor(() => expect(chamou("fiscal_salvar_perfil")).toHaveLength(2));
    expect(chamou("fiscal_salvar_perfil").map((a) => a.perfil.icms)).toEqual([
      { tipo: "cst00", aliquota: 1250 }, { tipo: "cst00", aliquota: 0 }]);
  });

  it("labels the CSC field by what is stored and whether it opens on this computer", () => {
    expect([[false, false], [true, false], [true, true]].map(([csc_cadastrado, csc_nao_abre]) =>
      rotuloCsc({ csc_cadastrado, csc_nao_abre }))).toEqual([
      "CSC (código da SEFAZ)",
      "CSC (já guardado; preencha só para trocar)",
      "CSC (o guardado não abre neste computador: digite de novo)",
    ]);
  });

  it("keeps the switch as typed after a refusal of the form, and as stored after the switch's own refusal", async () => {
    const recusas = ["CSC: de 16 a 36 letras e números, como fornecido pela SEFAZ.",
      "Para ligar a NFC-e, corrija antes 4 produto(s) sem NCM ou sem perfil de tributação."];
    let resposta: unknown = new Error(recusas[0]);
    chamadas = simularPonte({ fiscal_tela: () => tela, fiscal_salvar_emitente: () => resposta });
    render(<TelaFiscal aoSessaoPerdida={vi.fn()} />);
    const caixa = await screen.findByRole("checkbox", { name: "Emitir NFC-e ao finalizar a venda" }) as HTMLInputElement;
    fireEvent.click(caixa);
    digitar("CSC (já guardado; preencha só para trocar)", "curto");
    fireEvent.click(screen.getByRole("button", { name: "Salvar dados fiscais" }));
    expect((await screen.findByRole("alert")).textContent).toBe(recusas[0]);
    expect([caixa.checked, campo("CSC (já guardado; preencha só para trocar)").value]).toEqual([true, "curto"]);
    resposta = new Error(recusas[1]);
    fireEvent.click(screen.getByRole("button", { name: "Salvar dados fiscais" }));
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe(recusas[1]));
    expect(caixa.checked).toBe(false);
    expect(chamou("fiscal_salvar_emitente").map((a) => a.nfceAtiva)).toEqual([true, true]);
  });

  it("answers in the section acted on, shows what is stored after a refusal and clears an old error on moving on", async () => {
    const recusa = "Para ligar a NFC-e, corrija antes 4 produto(s) sem NCM ou sem perfil de tributação.";
    chamadas = simularPonte({
      fiscal_tela: () => tela,
      fiscal_salvar_emitente: () => new Error(recusa),
      pix_salvar: (a) => ({ ...a.dados, chave: "loja@exemplo.com.br" }),
    });
    render(<TelaFiscal aoSessaoPerdida={vi.fn()} />);
    const emitenteSecao = await screen.findByRole("region", { name: "Dados da loja (emitente)" });
    const caixa = within(emitenteSecao).getByRole("checkbox", { name: "Emitir NFC-e ao finalizar a venda" }) as HTMLInputElement;
    fireEvent.click(caixa);
    expect(caixa.checked).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Salvar dados fiscais" }));
    expect((await within(emitenteSecao).findByRole("alert")).textContent).toBe(recusa);
    expect(caixa.checked).toBe(false);
    expect(chamou("fiscal_salvar_emitente")[0].nfceAtiva).toBe(true);

    const pix = screen.getByRole("region", { name: "PIX da loja (QR Code no caixa)" });
    digitar("Chave PIX", "LOJA@exemplo.com.br");
    expect(screen.queryByRole("alert")).toBeNull();
    digitar("Nome de quem recebe (até 25)", "Loja");
    digitar("Cidade (até 15)", "São Paulo");
    fireEvent.click(within(pix).getByRole("button", { name: "Salvar chave PIX" }));
    expect((await within(pix).findByRole("status")).textContent)
      .toBe("Chave PIX salva. O caixa já mostra o QR Code com o valor da venda.");
    expect(campo("Chave PIX").value).toBe("loja@exemplo.com.br");
  });
});
