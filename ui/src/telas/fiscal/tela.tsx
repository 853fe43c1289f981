// Fiscal and PIX: the issuer and its CSC with the NFC-e switch, the tax
// profiles, each product's fiscal data, the stored NFC-e documents with their
// XML, and the store's PIX key with a test QR code.
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { apiFiscal } from "../../shell/api";
import { formatarDinheiro } from "../../shell/ajudantes";
import { textoDoErro } from "../../shell/erros";
import { useFalha } from "../../shell/falha";
import { IconeDoMenu } from "../../shell/icones";
import { CampoRotulado, Mensagem, Pilula, QrCodeSvg } from "../../shell/widgets";
import type { Aviso } from "../excluir_cadastro";
import {
  UFS, categoriasDosProdutos, cstMostrado, escolherCst, escolherIbsCbs, escolherPisCofins, filtrarProdutos,
  ibsCbsMostrado, lerTaxa, perfilNovo, pisCofinsMostrado, pixDeTeste, resumoDoPerfil, situacoesDocumento, soDigitos,
  taxaNoCampo, ufComNfce, ufExigeCBenef, type Perfil, type ProdutoFiscal, type Regime,
} from "./regras_fiscal";

interface Emitente {
  cnpj: string; inscricao_estadual: string; razao_social: string; nome_fantasia: string;
  endereco: { logradouro: string; numero: string; bairro: string; codigo_municipio: string; municipio: string; uf: string; cep: string };
  crt: Regime; ambiente: "homologacao" | "producao"; csc_id: number;
}
interface Documento {
  id: number; venda_id: number; serie: number; numero: number; chave: string; ambiente: number; situacao: string;
  valor_centavos: number; ultimo_retorno: string | null; criado_em: string;
}
interface Pix { chave: string; nome: string; cidade: string }
interface DadosFiscais {
  emitente: Emitente | null; csc_cadastrado: boolean; csc_nao_abre: boolean; nfce_ativa: boolean; perfis: { id: number; perfil: Perfil; produtos: number }[];
  produtos: ProdutoFiscal[]; pendencias: number; documentos: Documento[]; serie_deste_caixa: number; computador: string;
  pix: Pix | null;
}

const EMITENTE_VAZIO: Emitente = {
  cnpj: "", inscricao_estadual: "", razao_social: "", nome_fantasia: "",
  endereco: { logradouro: "", numero: "", bairro: "", codigo_municipio: "", municipio: "", uf: "", cep: "" },
  crt: "simples_nacional", ambiente: "homologacao", csc_id: 1,
};
const REGIMES: ReadonlyArray<[Regime, string]> = [
  ["simples_nacional", "Simples Nacional"], ["simples_excesso", "Simples (excesso de sublimite)"],
  ["normal", "Regime normal (Presumido/Real)"], ["mei", "MEI"],
];
const CSOSNS: ReadonlyArray<[number, string]> = [
  [102, "102 – Tributada sem crédito"], [103, "103 – Isenção por faixa de receita"], [300, "300 – Imune"],
  [400, "400 – Não tributada"], [500, "500 – ICMS cobrado por ST"],
];
const CSTS: ReadonlyArray<[string, string]> = [
  ["00", "00 – Tributada integralmente"], ["40", "40 – Isenta"], ["41", "41 – Não tributada"], ["60", "60 – Cobrado por ST"],
];
const PIS_COFINS: ReadonlyArray<[string, string]> = [
  ["01", "01 – Tributado (1,65% / 7,6%)"], ["04", "04 – Monofásico"], ["06", "06 – Alíquota zero"], ["07", "07 – Isento"],
  ["49", "49 – Outras"],
];
const ORIGENS = [
  "0 – Nacional", "1 – Estrangeira, importação direta", "2 – Estrangeira, comprada no Brasil",
  "3 – Nacional, mais de 40% importado", "4 – Nacional, processo produtivo básico", "5 – Nacional, até 40% importado",
  "6 – Estrangeira direta, sem similar (CAMEX)", "7 – Estrangeira no Brasil, sem similar (CAMEX)",
  "8 – Nacional, mais de 70% importado",
];
const LIMITE_LINHAS = 300;

// Where a message shows: in the section whose action it answers, so the user
// reads it beside the button just pressed; "topo" for the screen's own.
type Lugar = "topo" | "emitente" | "perfis" | "produtos" | "documentos" | "pix";
type MensagemNoLugar = Aviso & { lugar: Lugar };

// A message brought into view when it appears, without moving the page when it already is.
function MensagemVisivel(props: { mensagem: Aviso }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => ref.current?.scrollIntoView?.({ block: "nearest" }), [props.mensagem]);
  return <div ref={ref}><Mensagem tipo={props.mensagem.tipo}>{props.mensagem.texto}</Mensagem></div>;
}

// The message goes under the section's buttons, or above its tools where the
// section ends in a long scrolling list (`mensagemNoAlto`).
function Secao(props: { titulo: string; ajuda: string; mensagem: Aviso | null; aoEditar: () => void; mensagemNoAlto?: boolean;
  children: ReactNode }) {
  const mensagem = props.mensagem ? <MensagemVisivel mensagem={props.mensagem} /> : null;
  return (
    <section className="cartao secao-fiscal" aria-label={props.titulo} onChange={props.aoEditar}>
      <h2 className="com-icone"><IconeDoMenu tela="fiscal" /> {props.titulo}</h2>
      <p className="nota">{props.ajuda}</p>
      {props.mensagemNoAlto ? mensagem : null}
      {props.children}
      {props.mensagemNoAlto ? null : mensagem}
    </section>
  );
}

function Campo(props: { id: string; rotulo: string; valor: string; aoMudar: (v: string) => void; placeholder?: string;
  maximo?: number; tipo?: string }) {
  return (
    <CampoRotulado id={props.id} rotulo={props.rotulo}>
      <input id={props.id} className="entrada" type={props.tipo ?? "text"} value={props.valor} placeholder={props.placeholder}
        maxLength={props.maximo} onChange={(e) => props.aoMudar(e.target.value)} />
    </CampoRotulado>
  );
}

// A rate field: what is typed stays as typed (a comma may be on its way to a
// decimal) while the profile takes its hundredths.
function CampoTaxa(props: { id: string; rotulo: string; valor: number; aoMudar: (v: number) => void; vazioSeZero?: boolean;
  placeholder?: string }) {
  const mostrar = (v: number) => (props.vazioSeZero && v === 0 ? "" : taxaNoCampo(v));
  const [texto, setTexto] = useState(() => mostrar(props.valor));
  const atual = lerTaxa(texto) === props.valor ? texto : mostrar(props.valor);
  return (
    <Campo id={props.id} rotulo={props.rotulo} placeholder={props.placeholder} valor={atual}
      aoMudar={(v) => { setTexto(v); props.aoMudar(lerTaxa(v)); }} />
  );
}

// The refusals of turning the NFC-e on (state not enabled, no CSC, pending products).
export const recusaDaNfce = (texto: string) =>
  texto.startsWith("Para ligar a NFC-e") || texto.startsWith("NFC-e ainda não habilitada");

// A CSC sealed by another computer's vault (a store restored here) is stored but of no use.
export function rotuloCsc(d: Pick<DadosFiscais, "csc_cadastrado" | "csc_nao_abre">): string {
  if (d.csc_nao_abre) return "CSC (o guardado não abre neste computador: digite de novo)";
  return d.csc_cadastrado ? "CSC (já guardado; preencha só para trocar)" : "CSC (código da SEFAZ)";
}

export function TelaFiscal(props: { aoSessaoPerdida: () => void }) {
  const [dados, setDados] = useState<DadosFiscais | null>(null);
  const [erroInicial, setErroInicial] = useState<string | null>(null);
  const [mensagem, setMensagem] = useState<MensagemNoLugar | null>(null);
  const lugar = useRef<Lugar>("topo");
  const [emitente, setEmitente] = useState<Emitente>(EMITENTE_VAZIO);
  const [csc, setCsc] = useState("");
  const [nfce, setNfce] = useState(false);
  const [editor, setEditor] = useState<{ id: number | null; perfil: Perfil } | null>(null);
  const [produto, setProduto] = useState<{ id: number; ncm: string; cest: string; origem: number; perfil_id: number | null } | null>(null);
  const [perfilEmMassa, setPerfilEmMassa] = useState("");
  const [categoriaEmMassa, setCategoriaEmMassa] = useState("");
  const [busca, setBusca] = useState("");
  const [soPendentes, setSoPendentes] = useState(true);
  const [pix, setPix] = useState<Pix>({ chave: "", nome: "", cidade: "" });
  const falhou = useFalha(props.aoSessaoPerdida, useCallback((m: Aviso) => setMensagem({ ...m, lugar: lugar.current }), []));

  const carregar = useCallback(() => {
    apiFiscal.tela().then((r) => {
      const d = r as DadosFiscais;
      setDados(d);
      setEmitente(d.emitente ?? EMITENTE_VAZIO);
      setNfce(d.nfce_ativa);
      setPix(d.pix ?? { chave: "", nome: "", cidade: "" });
    }, (falha) => {
      const texto = falhou(falha);
      setErroInicial(texto);
    });
  }, [falhou]);
  useEffect(carregar, [carregar]);

  if (!dados) return erroInicial ? <Mensagem tipo="erro">{erroInicial}</Mensagem> : <p className="nota">Carregando…</p>;

  const ok = (texto: string) => setMensagem({ tipo: "ok", texto, lugar: lugar.current });
  // An action answers in its own section; what an earlier one said is gone.
  const comecar = (onde: Lugar) => {
    lugar.current = onde;
    setMensagem(null);
  };
  // Moving on to edit another section clears a message left in the one
  // before (on a change, not on focus: the page must not shift under a click).
  const editarEm = (onde: Lugar) => () => {
    if (mensagem && mensagem.lugar !== onde) setMensagem(null);
  };
  const secao = (onde: Lugar) => ({ mensagem: mensagem?.lugar === onde ? mensagem : null, aoEditar: editarEm(onde) });
  const end = emitente.endereco;
  const mudarEnd = (k: keyof Emitente["endereco"], v: string) => setEmitente({ ...emitente, endereco: { ...end, [k]: v } });
  const nomeUf = UFS.find(([s]) => s === end.uf)?.[1];

  async function salvarEmitente() {
    comecar("emitente");
    const doForm = { ...emitente, cnpj: emitente.cnpj.replace(/[^0-9A-Za-z]/g, "").toUpperCase() };
    try {
      await apiFiscal.salvarEmitente(doForm, csc.trim() === "" ? null : csc.trim(), nfce);
      setCsc("");
      ok(nfce ? "Dados fiscais salvos. NFC-e ligada em homologação." : "Dados fiscais salvos.");
      carregar();
    } catch (falha) {
      // Nothing was stored. A refusal of the switch itself sets it back to what
      // is stored; any other refusal keeps the form as typed, switch included.
      if (recusaDaNfce(textoDoErro(falha))) setNfce(dados?.nfce_ativa ?? false);
      falhou(falha);
    }
  }
  async function salvarPerfil() {
    if (!editor) return;
    comecar("perfis");
    try {
      await apiFiscal.salvarPerfil(editor.id, editor.perfil);
      setEditor(null);
      ok("Perfil de tributação salvo.");
      carregar();
    } catch (falha) {
      falhou(falha);
    }
  }
  async function aplicarEmMassa() {
    comecar("produtos");
    try {
      const n = await apiFiscal.perfilNaCategoria(Number(perfilEmMassa), Number(categoriaEmMassa));
      ok(`Perfil aplicado a ${n} produto(s) da categoria.`);
      carregar();
    } catch (falha) {
      falhou(falha);
    }
  }
  async function salvarProduto() {
    if (!produto) return;
    comecar("produtos");
    try {
      await apiFiscal.salvarProduto(produto.id, { ncm: produto.ncm, cest: produto.cest, origem: produto.origem,
        perfil_id: produto.perfil_id });
      setProduto(null);
      ok("Dados fiscais do produto salvos.");
      carregar();
    } catch (falha) {
      falhou(falha);
    }
  }
  // The window opens within the click (a window opened after waiting would be
  // blocked), loses its way back to this page, then takes the XML.
  function verXml(id: number) {
    comecar("documentos");
    const janela = window.open("", "_blank");
    if (janela) janela.opener = null;
    apiFiscal.xml(id).then((xml) => {
      const url = URL.createObjectURL(new Blob([xml as string], { type: "application/xml" }));
      if (janela) janela.location.href = url;
    }, (falha) => {
      janela?.close();
      falhou(falha);
    });
  }
  async function salvarPix() {
    comecar("pix");
    try {
      const salvo = (await apiFiscal.salvarPix(pix)) as Pix;
      setPix(salvo);
      ok("Chave PIX salva. O caixa já mostra o QR Code com o valor da venda.");
    } catch (falha) {
      falhou(falha);
    }
  }

  const normal = emitente.crt === "normal";
  const p = editor?.perfil;
  const mudarPerfil = (mudado: Perfil) => editor && setEditor({ ...editor, perfil: mudado });
  const passaram = filtrarProdutos(dados.produtos, busca, soPendentes);
  const qr = (() => {
    try {
      return pixDeTeste(pix.chave, pix.nome, pix.cidade);
    } catch {
      return null;
    }
  })();

  return (
    <div className="tela-fiscal">
      <p>
        NFC-e (cupom fiscal eletrônico). Nesta versão a nota é montada, numerada e guardada em homologação, e o DANFE sai na
        impressora; o envio à SEFAZ (cupom com valor fiscal) entra em uma próxima versão, com o certificado digital da loja.
      </p>
      <p className="faixa-aviso">
        ⚠ A tributação de cada produto (CSOSN/CST, CFOP, alíquotas) é definida pelo contador da loja. Produção só é liberada
        depois da homologação aprovada no estado da loja.
      </p>
      {mensagem?.lugar === "topo" ? <Mensagem tipo={mensagem.tipo}>{mensagem.texto}</Mensagem> : null}

      <Secao titulo="Dados da loja (emitente)" ajuda="Como estão no cadastro da SEFAZ." {...secao("emitente")}>
        <div className="linha-campos quebra">
          <Campo id="fiscal-cnpj" rotulo="CNPJ" valor={emitente.cnpj} aoMudar={(v) => setEmitente({ ...emitente, cnpj: v })} />
          <Campo id="fiscal-ie" rotulo="Inscrição estadual (só números)" valor={emitente.inscricao_estadual}
            aoMudar={(v) => setEmitente({ ...emitente, inscricao_estadual: soDigitos(v) })} />
          <CampoRotulado id="fiscal-crt" rotulo="Regime tributário">
            <select id="fiscal-crt" className="entrada" value={emitente.crt}
              onChange={(e) => setEmitente({ ...emitente, crt: e.target.value as Regime })}>
              {REGIMES.map(([v, r]) => <option key={v} value={v}>{r}</option>)}
            </select>
          </CampoRotulado>
          <Campo id="fiscal-razao" rotulo="Razão social" valor={emitente.razao_social}
            aoMudar={(v) => setEmitente({ ...emitente, razao_social: v })} />
          <Campo id="fiscal-fantasia" rotulo="Nome fantasia" valor={emitente.nome_fantasia}
            aoMudar={(v) => setEmitente({ ...emitente, nome_fantasia: v })} />
          <Campo id="fiscal-logradouro" rotulo="Logradouro" valor={end.logradouro} aoMudar={(v) => mudarEnd("logradouro", v)} />
          <Campo id="fiscal-numero" rotulo="Número" valor={end.numero} aoMudar={(v) => mudarEnd("numero", v)} />
          <Campo id="fiscal-bairro" rotulo="Bairro" valor={end.bairro} aoMudar={(v) => mudarEnd("bairro", v)} />
          <Campo id="fiscal-municipio" rotulo="Município" valor={end.municipio} aoMudar={(v) => mudarEnd("municipio", v)} />
          <Campo id="fiscal-ibge" rotulo="Código IBGE" placeholder="3550308" valor={end.codigo_municipio}
            aoMudar={(v) => mudarEnd("codigo_municipio", soDigitos(v))} />
          <CampoRotulado id="fiscal-uf" rotulo="UF">
            <select id="fiscal-uf" className="entrada" value={end.uf} onChange={(e) => mudarEnd("uf", e.target.value)}>
              <option value="">Escolha o estado</option>
              {UFS.map(([s, n]) => <option key={s} value={s}>{`${s} – ${n}`}</option>)}
            </select>
          </CampoRotulado>
          <Campo id="fiscal-cep" rotulo="CEP" valor={end.cep} aoMudar={(v) => mudarEnd("cep", soDigitos(v))} />
        </div>
        <div className="painel-sombreado linha-campos quebra">
          <CampoRotulado id="fiscal-ambiente" rotulo="Ambiente">
            <select id="fiscal-ambiente" className="entrada" value={emitente.ambiente}
              onChange={(e) => setEmitente({ ...emitente, ambiente: e.target.value as Emitente["ambiente"] })}>
              <option value="homologacao">Homologação (testes)</option>
              <option value="producao" disabled>Produção (chega em uma próxima versão)</option>
            </select>
          </CampoRotulado>
          <Campo id="fiscal-csc-id" rotulo="ID do CSC" valor={String(emitente.csc_id)}
            aoMudar={(v) => setEmitente({ ...emitente, csc_id: Number(soDigitos(v) || "0") })} />
          <Campo id="fiscal-csc" tipo="password" valor={csc} aoMudar={setCsc}
            rotulo={rotuloCsc(dados)} />
          <label className="marcar">
            <input type="checkbox" checked={nfce} onChange={(e) => setNfce(e.target.checked)} /> Emitir NFC-e ao finalizar a venda
          </label>
          <button type="button" className="botao-primario com-icone" onClick={salvarEmitente}>
            <IconeDoMenu tela="fiscal" /> Salvar dados fiscais
          </button>
        </div>
        {end.uf !== "" && !ufComNfce(end.uf) ? (
          <p className="texto-aviso">
            {`A NFC-e de ${nomeUf} ainda está em preparação: os dados ficam salvos, mas a emissão só pode ser ligada quando o `
              + "estado for habilitado em uma atualização do sistema."}
          </p>
        ) : null}
        <p className="nota">
          {`O CSC fica guardado cifrado no cofre deste computador e nunca aparece na tela. Série deste computador (${dados.computador}): `
            + `${dados.serie_deste_caixa}.`}
        </p>
      </Secao>

      <Secao titulo="Perfis de tributação"
        ajuda="Monte com o contador um perfil para cada situação (tributado, substituição tributária, isento…) e aplique aos produtos."
        {...secao("perfis")}>
        <ul className="lista-perfis">
          {dados.perfis.map((q) => (
            <li key={q.id}>
              <div><b>{q.perfil.nome}</b><div className="nota">{resumoDoPerfil(q.perfil)}</div></div>
              <span className="nota">{`${q.produtos} produto(s)`}</span>
              <button type="button" className="botao-secundario pequeno"
                onClick={() => setEditor({ id: q.id, perfil: structuredClone(q.perfil) })}>Editar</button>
            </li>
          ))}
        </ul>
        {editor === null ? (
          <button type="button" className="botao-secundario" disabled={dados.emitente === null}
            title={dados.emitente === null ? "Salve antes os dados da loja" : undefined}
            onClick={() => setEditor({ id: null, perfil: perfilNovo(emitente.crt) })}>Novo perfil</button>
        ) : p ? (
          <div className="painel-sombreado" role="group" aria-label="Perfil em edição">
            <div className="linha-campos quebra">
              <Campo id="perfil-nome" rotulo="Nome do perfil" valor={p.nome} aoMudar={(v) => mudarPerfil({ ...p, nome: v })} />
              <Campo id="perfil-cfop" rotulo="CFOP" valor={p.cfop} aoMudar={(v) => mudarPerfil({ ...p, cfop: soDigitos(v, 4) })} />
              {!normal ? (
                <CampoRotulado id="perfil-csosn" rotulo="CSOSN">
                  <select id="perfil-csosn" className="entrada" value={p.icms.tipo === "csosn" ? p.icms.csosn : 102}
                    onChange={(e) => mudarPerfil({ ...p, icms: { tipo: "csosn", csosn: Number(e.target.value) } })}>
                    {CSOSNS.map(([v, r]) => <option key={v} value={v}>{r}</option>)}
                  </select>
                </CampoRotulado>
              ) : (
                <>
                  <CampoRotulado id="perfil-cst" rotulo="CST do ICMS">
                    <select id="perfil-cst" className="entrada" value={cstMostrado(p.icms)}
                      onChange={(e) => mudarPerfil(escolherCst(p, e.target.value))}>
                      {CSTS.map(([v, r]) => <option key={v} value={v}>{r}</option>)}
                    </select>
                  </CampoRotulado>
                  {p.icms.tipo === "cst00" ? (
                    <>
                      <CampoTaxa id="perfil-aliquota" rotulo="Alíquota ICMS (%)" valor={p.icms.aliquota}
                        aoMudar={(v) => mudarPerfil({ ...p, icms: { ...(p.icms as { tipo: "cst00"; aliquota: number }), aliquota: v } })} />
                      <CampoTaxa id="perfil-fcp" rotulo="FCP (%)" placeholder="0" valor={p.icms.fcp ?? 0} vazioSeZero
                        aoMudar={(v) => mudarPerfil({ ...p, icms: { ...(p.icms as { tipo: "cst00"; aliquota: number }), fcp: v } })} />
                    </>
                  ) : null}
                  {p.icms.tipo === "cst_isento" ? (
                    <Campo id="perfil-cbenef" valor={p.c_benef ?? ""} placeholder={`${end.uf || "UF"}800001`}
                      rotulo={ufExigeCBenef(end.uf) ? "cBenef (obrigatório na sua UF)" : "cBenef (benefício fiscal)"}
                      aoMudar={(v) => mudarPerfil({ ...p, c_benef: v.toUpperCase().slice(0, 10) || null })} />
                  ) : null}
                  <CampoRotulado id="perfil-pis" rotulo="PIS/COFINS">
                    <select id="perfil-pis" className="entrada" value={pisCofinsMostrado(p.pis_cofins)}
                      onChange={(e) => mudarPerfil(escolherPisCofins(p, e.target.value))}>
                      {PIS_COFINS.map(([v, r]) => <option key={v} value={v}>{r}</option>)}
                    </select>
                  </CampoRotulado>
                </>
              )}
            </div>
            <hr />
            <div className="linha-campos quebra">
              <CampoRotulado id="perfil-ibs" rotulo="IBS/CBS (Reforma Tributária)">
                <select id="perfil-ibs" className="entrada" value={ibsCbsMostrado(p.ibs_cbs)}
                  onChange={(e) => mudarPerfil(escolherIbsCbs(p, e.target.value))}>
                  {!normal ? <option value="">Não informar (Simples: a partir de 2027)</option> : null}
                  <option value="000">000 – Tributação integral</option>
                  <option value="200">200 – Alíquota reduzida</option>
                  <option value="410">410 – Isenção / imunidade</option>
                </select>
              </CampoRotulado>
              {p.ibs_cbs ? (
                <Campo id="perfil-cclass" rotulo="cClassTrib" placeholder="000001" valor={p.ibs_cbs.c_class_trib}
                  aoMudar={(v) => mudarPerfil({ ...p, ibs_cbs: { ...p.ibs_cbs!, c_class_trib: soDigitos(v, 6) } })} />
              ) : null}
              {p.ibs_cbs?.tipo === "reduzida" ? (
                <CampoTaxa id="perfil-reducao" rotulo="Redução (%)" valor={p.ibs_cbs.reducao}
                  aoMudar={(v) => mudarPerfil({ ...p, ibs_cbs: { ...(p.ibs_cbs as { tipo: "reduzida"; c_class_trib: string; reducao: number }), reducao: v } })} />
              ) : null}
            </div>
            <p className="nota">
              Em 2026: IBS 0,1% e CBS 0,9% (ano de teste), calculados por fora sobre o valor sem ICMS, PIS e COFINS. Ex.: cesta
              básica = 200 / 200003 com redução de 100%.
            </p>
            <div className="linha-botoes fim">
              <button type="button" className="botao-secundario" onClick={() => setEditor(null)}>Cancelar</button>
              <button type="button" className="botao-primario" onClick={salvarPerfil}>Salvar perfil</button>
            </div>
          </div>
        ) : null}
      </Secao>

      <Secao titulo={`Produtos (${dados.pendencias} com pendência)`}
        ajuda="A NFC-e só pode ser ligada quando todo produto ativo tem NCM e perfil de tributação. O NCM está na nota do fornecedor."
        {...secao("produtos")} mensagemNoAlto>
        <div className="linha-campos quebra">
          <CampoRotulado id="massa-perfil" rotulo="Aplicar o perfil">
            <select id="massa-perfil" className="entrada" value={perfilEmMassa} onChange={(e) => setPerfilEmMassa(e.target.value)}>
              <option value="">Escolha…</option>
              {dados.perfis.map((q) => <option key={q.id} value={q.id}>{q.perfil.nome}</option>)}
            </select>
          </CampoRotulado>
          <CampoRotulado id="massa-categoria" rotulo="a toda a categoria">
            <select id="massa-categoria" className="entrada" value={categoriaEmMassa} onChange={(e) => setCategoriaEmMassa(e.target.value)}>
              <option value="">Escolha…</option>
              {categoriasDosProdutos(dados.produtos).map((c) => <option key={c.id} value={c.id}>{c.nome}</option>)}
            </select>
          </CampoRotulado>
          <button type="button" className="botao-primario" disabled={perfilEmMassa === "" || categoriaEmMassa === ""}
            onClick={aplicarEmMassa}>Aplicar</button>
          <span className="espaco" />
          <Campo id="fiscal-busca" rotulo="Buscar produto" placeholder="Parte do nome ou NCM" maximo={60} valor={busca} aoMudar={setBusca} />
          <label className="marcar">
            <input type="checkbox" checked={soPendentes} onChange={(e) => setSoPendentes(e.target.checked)} /> Só os pendentes
          </label>
        </div>
        {passaram.length === 0 ? (
          <p className="positivo">
            {busca.trim() !== "" ? "Nenhum produto com esse nome ou NCM."
              : soPendentes ? "Nenhuma pendência: todos os produtos têm NCM e perfil." : "Nenhum produto ativo."}
          </p>
        ) : (
          <div className="rolagem-produtos">
            {passaram.length > LIMITE_LINHAS ? (
              <p className="nota">
                {`Mostrando ${LIMITE_LINHAS} de ${passaram.length} produtos (os pendentes vêm primeiro). Para achar um produto, `
                  + "digite parte do nome na busca."}
              </p>
            ) : null}
            <table className="tabela" aria-label="Dados fiscais dos produtos">
              <thead><tr><th>Produto</th><th>NCM</th><th>Perfil</th><th /></tr></thead>
              <tbody>
                {passaram.slice(0, LIMITE_LINHAS).map((q) => produto?.id === q.id ? (
                  <tr key={q.id}>
                    <td colSpan={4}>
                      <div className="linha-campos quebra">
                        <b>{q.descricao}</b>
                        <Campo id="produto-ncm" rotulo="NCM (8 números)" valor={produto.ncm}
                          aoMudar={(v) => setProduto({ ...produto, ncm: soDigitos(v, 8) })} />
                        <Campo id="produto-cest" rotulo="CEST (se tiver)" valor={produto.cest}
                          aoMudar={(v) => setProduto({ ...produto, cest: soDigitos(v, 7) })} />
                        <CampoRotulado id="produto-origem" rotulo="Origem">
                          <select id="produto-origem" className="entrada" value={produto.origem}
                            onChange={(e) => setProduto({ ...produto, origem: Number(e.target.value) })}>
                            {ORIGENS.map((o, i) => <option key={i} value={i}>{o}</option>)}
                          </select>
                        </CampoRotulado>
                        <CampoRotulado id="produto-perfil" rotulo="Perfil de tributação">
                          <select id="produto-perfil" className="entrada" value={produto.perfil_id ?? ""}
                            onChange={(e) => setProduto({ ...produto, perfil_id: e.target.value === "" ? null : Number(e.target.value) })}>
                            <option value="">Sem perfil</option>
                            {dados.perfis.map((x) => <option key={x.id} value={x.id}>{x.perfil.nome}</option>)}
                          </select>
                        </CampoRotulado>
                        <button type="button" className="botao-secundario" onClick={() => setProduto(null)}>Cancelar</button>
                        <button type="button" className="botao-primario" onClick={salvarProduto}>Salvar produto</button>
                      </div>
                    </td>
                  </tr>
                ) : (
                  <tr key={q.id}>
                    <td>{q.descricao} <span className="nota">{`· ${q.categoria}`}</span></td>
                    <td>{q.ncm ? q.ncm : <Pilula tom="erro">sem NCM</Pilula>}</td>
                    <td>{q.perfil_id !== null
                      ? dados.perfis.find((x) => x.id === q.perfil_id)?.perfil.nome ?? ""
                      : <Pilula tom="aviso">sem perfil</Pilula>}</td>
                    <td className="direita">
                      <button type="button" className="botao-secundario pequeno" aria-label={`Dados fiscais de ${q.descricao}`}
                        onClick={() => setProduto({ id: q.id, ncm: q.ncm ?? "", cest: q.cest ?? "", origem: q.origem, perfil_id: q.perfil_id })}>
                        Editar
                      </button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </Secao>

      <Secao titulo="Documentos emitidos"
        ajuda="As 50 NFC-e mais recentes. 'Aguardando envio' = montada e guardada; o envio à SEFAZ entra em uma próxima versão."
        {...secao("documentos")}>
        {dados.documentos.length === 0 ? <p className="nota">Nenhuma NFC-e emitida ainda.</p> : (
          <table className="tabela" aria-label="Documentos emitidos">
            <thead><tr><th>Nº / série</th><th>Data</th><th className="direita">Valor</th><th>Situação</th><th>Ambiente</th><th /></tr></thead>
            <tbody>
              {dados.documentos.map((d) => (
                <tr key={d.id}>
                  <td>{`${d.numero} / ${d.serie}`}<div className="nota pequena">{`venda nº ${d.venda_id}`}</div></td>
                  <td>{new Date(d.criado_em).toLocaleString("pt-BR", { dateStyle: "short", timeStyle: "short" })}</td>
                  <td className="direita">{formatarDinheiro(d.valor_centavos)}</td>
                  <td>{situacoesDocumento[d.situacao] ?? d.situacao}</td>
                  <td>{d.ambiente === 2 ? "Homologação" : "Produção"}</td>
                  <td className="direita"><button type="button" className="botao-secundario pequeno" onClick={() => verXml(d.id)}>XML</button></td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </Secao>

      <Secao titulo="PIX da loja (QR Code no caixa)"
        ajuda="O caixa mostra um QR Code com o valor da venda para a chave PIX da loja. A operadora confere no aplicativo do banco que o PIX caiu antes de concluir."
        {...secao("pix")}>
        <div className="linha-pix">
          <div className="linha-campos quebra">
            <Campo id="pix-chave" rotulo="Chave PIX" placeholder="CNPJ, e-mail, celular (+55…) ou aleatória" valor={pix.chave}
              aoMudar={(v) => setPix({ ...pix, chave: v })} />
            <Campo id="pix-nome" rotulo="Nome de quem recebe (até 25)" valor={pix.nome}
              aoMudar={(v) => setPix({ ...pix, nome: v.slice(0, 25) })} />
            <Campo id="pix-cidade" rotulo="Cidade (até 15)" valor={pix.cidade} aoMudar={(v) => setPix({ ...pix, cidade: v.slice(0, 15) })} />
            <button type="button" className="botao-primario com-icone" onClick={salvarPix}>
              <IconeDoMenu tela="caixa" /> Salvar chave PIX
            </button>
          </div>
          {qr ? (
            <div className="pix-teste">
              <QrCodeSvg texto={qr} tamanho={96} />
              <div><div>Teste: QR de R$ 1,00.</div><div className="nota">Leia com o app do banco e confira o nome.</div></div>
            </div>
          ) : null}
        </div>
        <p className="nota">
          QR Code estático (sem banco no meio, sem taxa): não confirma o pagamento sozinho. O PIX que confirma automaticamente
          (dinâmico) entra quando a loja escolher o provedor.
        </p>
      </Secao>
    </div>
  );
}
