// The payment panel of the till and the view of the completed sale.
import { useEffect, useLayoutEffect, useRef, useState, type FormEvent, type KeyboardEvent } from "react";
import { apiCaixa, apiClientes, apiFiscal, apiTrocas, imprimirPresente } from "../../shell/api";
import {
  formatarDinheiro, mascaraCpf, rotulosFormaPagamento, textoData, type FormaPagamento,
} from "../../shell/ajudantes";
import { CampoRotulado, Mensagem, QrCodeSvg } from "../../shell/widgets";
import { contasDoPagamento, recebidoParaConferir, teclaDeCodigo, textoValor, type LinhaPagamento,
  type Tetos } from "./regras_caixa";

export interface ClienteDaVenda {
  id: number;
  nome: string;
  cpf: string;
  telefone?: string | null;
  limite: number;
  em_aberto: number;
  vencidas: number;
}

export interface CobrancaPix {
  copia_e_cola: string;
  nome: string;
  chave: string;
  valor: number;
}

export interface EstadoPagamento {
  linhas: LinhaPagamento[];
  cliente: ClienteDaVenda | null;
  busca: string;
  encontrados: ClienteDaVenda[] | null;
  pedirCliente: boolean;
  cashback: { cliente: number; saldo: { saldo: number; proximo_vencimento: string | null } } | null;
  parcelas: number;
  vale: string;
  valeConsultado: { codigo: string; valor: number; saldo: number; criado_em: string } | null;
  mostrarCpf: boolean;
  cpf: string;
  pix: CobrancaPix | null;
  pixConferido: boolean;
  autorizacao: boolean;
  // Refusals met while the authorisation block shows: each puts the focus back
  // in it, in the field the refusal points at.
  recusasAutorizacao: number;
  campoAutorizacao: "login" | "senha";
  login: string;
  senha: string;
}

export const pagamentoVazio = (): EstadoPagamento => ({
  linhas: [], cliente: null, busca: "", encontrados: null, pedirCliente: false, cashback: null, parcelas: 1,
  vale: "", valeConsultado: null, mostrarCpf: false, cpf: "", pix: null, pixConferido: false, autorizacao: false,
  recusasAutorizacao: 0, campoAutorizacao: "login", login: "", senha: "",
});

const rotulos = new Map<string, string>(rotulosFormaPagamento);
const valorOuVazio = (centavos: number) => (centavos > 0 ? textoValor(centavos) : "");

// What the cashback and voucher rows can take: the chosen customer's balance, the looked-up voucher's.
export function tetosDoPagamento(p: EstadoPagamento): Tetos {
  return {
    cashback: p.cliente && p.cashback?.cliente === p.cliente.id ? p.cashback.saldo.saldo : undefined,
    vale_troca: p.valeConsultado?.saldo,
  };
}

export function pixPendente(p: EstadoPagamento, total: number): boolean {
  const x = contasDoPagamento(p.linhas, total).pix;
  return x > 0 && !(p.pixConferido && p.pix?.valor === x);
}

export function PainelPagamento(props: {
  total: number;
  estado: EstadoPagamento;
  mudar: (parcial: Partial<EstadoPagamento>) => void;
  parcelasMax: number;
  podeTrocarCliente: boolean;
  ocupado: boolean;
  mensagem: { tipo: "ok" | "erro" | "info"; texto: string } | null;
  aoErro: (falha: unknown) => void;
  aoErroVale: (falha: unknown) => void;
  aoValeMudou: () => void;
  aoEscolherCliente: (c: ClienteDaVenda | null) => void;
  aoVoltar: () => void;
  aoConcluir: () => void;
}) {
  const { estado: p, mudar, total } = props;
  const contas = contasDoPagamento(p.linhas, total);
  const campos = useRef<(HTMLInputElement | null)[]>([]);
  const focarLinha = (i: number) => {
    campos.current[i]?.focus();
    campos.current[i]?.select();
  };
  // The last row takes the focus, its amount selected so what is typed replaces
  // it: when the panel opens (F10) and whenever a row is added. A row taken out
  // (its "×" pressed, by the keyboard too) leaves the focus in the panel, where
  // Enter still means something: the row that took its place (or the one
  // above), else the first form button (nothing is received then).
  const quantasLinhas = useRef(0);
  const tirada = useRef<number | null>(null);
  const formulario = useRef<HTMLFormElement | null>(null);
  useEffect(() => {
    if (p.linhas.length > quantasLinhas.current) focarLinha(p.linhas.length - 1);
    else if (tirada.current !== null && p.linhas.length > 0) focarLinha(Math.min(tirada.current, p.linhas.length - 1));
    else if (tirada.current !== null) formulario.current?.querySelector<HTMLButtonElement>(".formas button")?.focus();
    tirada.current = null;
    quantasLinhas.current = p.linhas.length;
  }, [p.linhas.length]);

  // Amounts that cannot be what the cashier meant wait for a confirmation of
  // these very rows; any change to a row asks again.
  const [conferencia, setConferencia] = useState<{ linhas: LinhaPagamento[]; confirmada: boolean } | null>(null);
  const suspeito = recebidoParaConferir(p.linhas, total);
  const conferindo = suspeito !== null && conferencia?.linhas === p.linhas && !conferencia.confirmada;
  function confirmar() {
    setConferencia({ linhas: p.linhas, confirmada: true });
    props.aoConcluir();
  }
  // Esc, or a character typed (a code read while the question shows), goes back
  // to the row to correct, its text selected: a reading never confirms by its Enter.
  function teclaNaConferencia(e: KeyboardEvent) {
    if (e.key !== "Escape" && !teclaDeCodigo(e)) return;
    if (e.key === "Escape") e.preventDefault();
    e.stopPropagation();
    setConferencia(null);
    focarLinha(suspeito?.linha ?? 0);
  }

  const tem = (forma: string) => p.linhas.some((l) => l.forma === forma);
  const saldoCashback = p.cliente && p.cashback?.cliente === p.cliente.id ? p.cashback.saldo : null;

  function acrescentar(forma: FormaPagamento) {
    const quanto = forma === "cashback" && saldoCashback ? Math.min(contas.falta, saldoCashback.saldo) : contas.falta;
    mudar({ linhas: [...p.linhas, { forma, texto: valorOuVazio(quanto), preenchida: true }] });
  }
  const mudarLinha = (i: number, texto: string) =>
    mudar({ linhas: p.linhas.map((l, j) => (j === i ? { ...l, texto, preenchida: false } : l)) });

  // The focus goes where the next key belongs: the customer search once it is
  // asked for, the PIX confirmation once its QR code shows (Space ticks it).
  const buscaCliente = useRef<HTMLInputElement | null>(null);
  const conferePix = useRef<HTMLInputElement | null>(null);
  useEffect(() => { if (p.pedirCliente) buscaCliente.current?.focus(); }, [p.pedirCliente]);
  useEffect(() => { if (p.pix) conferePix.current?.focus(); }, [p.pix]);
  // Whoever authorises types next, the password being emptied after every
  // attempt: after a wrong password the password field takes the focus (the
  // login stays typed), so a password typed again never shows in clear; the
  // login, its text selected, only when it is what must change. The field is
  // brought above the foot that holds the sentence and the button.
  const loginAutoriza = useRef<HTMLInputElement | null>(null);
  const senhaAutoriza = useRef<HTMLInputElement | null>(null);
  useEffect(() => {
    if (p.recusasAutorizacao === 0) return;
    const campo = p.campoAutorizacao === "senha" ? senhaAutoriza.current : loginAutoriza.current;
    campo?.focus({ preventScroll: true });
    campo?.select();
    campo?.scrollIntoView?.({ block: "nearest" });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [p.recusasAutorizacao]);

  async function buscarCliente() {
    try {
      mudar({ encontrados: await apiClientes.listar(p.busca) });
    } catch (falha) {
      props.aoErro(falha);
    }
  }

  async function consultarVale() {
    try {
      const v = await apiTrocas.vale(p.vale);
      if (v === null) {
        props.aoErroVale("Vale-troca não encontrado.");
        return;
      }
      props.aoValeMudou();
      const i = p.linhas.findIndex((l) => l.forma === "vale_troca");
      const atual = i < 0 ? 0 : contas.valores[i] ?? 0;
      const texto = valorOuVazio(Math.min(v.saldo, contas.falta + atual));
      mudar({ valeConsultado: v, linhas: p.linhas.map((l, j) => (j === i ? { ...l, texto, preenchida: true } : l)) });
    } catch (falha) {
      props.aoErroVale(falha);
    }
  }

  async function mostrarPix() {
    const valor = contas.pix;
    try {
      const c = await apiFiscal.pixDoCaixa(valor);
      mudar({ pix: { ...c, valor }, pixConferido: false });
    } catch (falha) {
      props.aoErro(falha);
    }
  }

  function enviar(e: FormEvent) {
    e.preventDefault();
    if (suspeito !== null && !(conferencia?.linhas === p.linhas && conferencia.confirmada)) {
      if (!props.ocupado && contas.falta === 0 && !pixPendente(p, total)) setConferencia({ linhas: p.linhas, confirmada: false });
      return;
    }
    props.aoConcluir();
  }

  const blocoCliente = tem("crediario") || tem("cashback") || p.pedirCliente || p.cliente !== null;
  const crediario = p.linhas.findIndex((l) => l.forma === "crediario");
  const pendente = pixPendente(p, total);
  const cobrado = p.pix !== null && p.pix.valor === contas.pix;

  // What the cashier presses next, each time it changes, is brought whole
  // above the pinned foot: the PIX button once a PIX amount is there, the QR
  // code and its confirmation once shown, then the manager's fields. A heavy
  // panel is taller than a small screen, and the foot would cover it.
  const pe = useRef<HTMLDivElement | null>(null);
  const botaoPix = useRef<HTMLButtonElement | null>(null);
  const blocoPix = useRef<HTMLDivElement | null>(null);
  const blocoAutoriza = useRef<HTMLFieldSetElement | null>(null);
  const proximo = contas.pix > 0 && !cobrado ? botaoPix : pendente ? blocoPix : p.autorizacao ? blocoAutoriza : null;
  useLayoutEffect(() => {
    if (proximo?.current && pe.current) trazerAcimaDoPe(proximo.current, pe.current);
  }, [proximo]);
  return (
    <form ref={formulario} className="cartao caixa-pagamento" aria-label="Pagamento" onSubmit={enviar}>
      <div className="secao-topo">
        <h2>Pagamento</h2>
        <button type="button" className="botao-secundario" onClick={props.aoVoltar}>Voltar aos itens</button>
      </div>
      <div className="formas" role="group" aria-label="Formas de pagamento">
        {rotulosFormaPagamento.map(([forma, rotulo]) => (
          <button key={forma} type="button" className="botao-secundario" disabled={tem(forma)}
            onClick={() => acrescentar(forma)}>{rotulo}</button>
        ))}
      </div>
      {p.linhas.map((l, i) => {
        const rotulo = rotulos.get(l.forma) ?? l.forma;
        return (
          <div key={l.forma} className="linha-pagamento">
            <CampoRotulado id={`pagamento-${l.forma}`} rotulo={`Valor em ${rotulo}`}>
              <input id={`pagamento-${l.forma}`} className="entrada numero" inputMode="decimal" value={l.texto}
                ref={(e) => { campos.current[i] = e; }} onChange={(e) => mudarLinha(i, e.target.value)} />
            </CampoRotulado>
            <button type="button" className="botao-secundario alinhar-base" aria-label={`Tirar ${rotulo}`}
              onClick={() => { tirada.current = i; mudar({ linhas: p.linhas.filter((_, j) => j !== i) }); }}>×</button>
          </div>
        );
      })}
      <div className="caixa-linha-total">
        {contas.falta > 0 ? (
          <><span>Falta receber</span><b className="valor-erro numero">{formatarDinheiro(contas.falta)}</b></>
        ) : (
          <><span>Troco</span><b className="valor-ok numero">{formatarDinheiro(contas.troco)}</b></>
        )}
      </div>

      {blocoCliente ? (
        <div className="caixa-destaque">
          {p.cliente ? (
            <>
              <div className="linha-nome">
                <b>{p.cliente.nome}</b>
                {props.podeTrocarCliente ? (
                  <button type="button" className="botao-link" onClick={() => props.aoEscolherCliente(null)}>
                    Trocar</button>
                ) : null}
              </div>
              <div className="nota">CPF {mascaraCpf(p.cliente.cpf)} · disponível{" "}
                {formatarDinheiro(Math.max(0, p.cliente.limite - p.cliente.em_aberto))}</div>
              {saldoCashback && saldoCashback.saldo > 0 ? (
                <div className="nota">Cashback: {formatarDinheiro(saldoCashback.saldo)}
                  {saldoCashback.proximo_vencimento ? ` (vence ${textoData(saldoCashback.proximo_vencimento)})` : ""}
                </div>
              ) : null}
              {p.cliente.vencidas > 0 ? <div className="valor-erro">Tem parcela vencida</div> : null}
              {crediario >= 0 ? (
                <CampoRotulado id="pagamento-parcelas" rotulo="Parcelas (sem juros)">
                  <select id="pagamento-parcelas" className="entrada" value={p.parcelas}
                    onChange={(e) => mudar({ parcelas: Number(e.target.value) })}>
                    {Array.from({ length: props.parcelasMax }, (_, i) => i + 1).map((n) => (
                      <option key={n} value={n}>
                        {n} × {formatarDinheiro(Math.floor((contas.valores[crediario] ?? 0) / n))}
                      </option>
                    ))}
                  </select>
                </CampoRotulado>
              ) : null}
            </>
          ) : (
            <>
              <div className="lado-a-lado">
                <CampoRotulado id="pagamento-cliente" rotulo="Cliente da venda (nome ou CPF)">
                  <input id="pagamento-cliente" ref={buscaCliente} className="entrada" value={p.busca}
                    onChange={(e) => mudar({ busca: e.target.value })}
                    onKeyDown={(e) => { if (e.key === "Enter") { e.preventDefault(); void buscarCliente(); } }} />
                </CampoRotulado>
                <button type="button" className="botao-secundario alinhar-base"
                  onClick={() => void buscarCliente()}>Buscar</button>
              </div>
              {p.encontrados !== null ? (
                p.encontrados.length === 0 ? <p className="nota">Nenhum cliente. Cadastre em Clientes e crediário.</p> : (
                  <ul className="lista-escolha" aria-label="Clientes encontrados">
                    {p.encontrados.slice(0, 6).map((c) => (
                      <li key={c.id}><button type="button" className="botao-secundario"
                        onClick={() => props.aoEscolherCliente(c)}>{c.nome} · {mascaraCpf(c.cpf)}</button></li>
                    ))}
                  </ul>
                )
              ) : null}
            </>
          )}
        </div>
      ) : null}
      {p.cliente === null && !p.pedirCliente ? (
        <button type="button" className="botao-link" onClick={() => mudar({ pedirCliente: true })}>
          + Cliente na venda (cashback)</button>
      ) : null}

      {tem("vale_troca") ? (
        <div className="lado-a-lado">
          <CampoRotulado id="pagamento-vale" rotulo="Código do vale-troca">
            <input id="pagamento-vale" className="entrada maiusculas" maxLength={14} value={p.vale}
              onChange={(e) => { mudar({ vale: e.target.value, valeConsultado: null }); props.aoValeMudou(); }}
              onKeyDown={(e) => { if (e.key === "Enter") { e.preventDefault(); void consultarVale(); } }} />
          </CampoRotulado>
          <button type="button" className="botao-secundario alinhar-base"
            onClick={() => void consultarVale()}>Consultar</button>
        </div>
      ) : null}
      {tem("vale_troca") && p.valeConsultado ? (
        <p className="nota">Saldo do vale: {formatarDinheiro(p.valeConsultado.saldo)}</p>
      ) : null}

      {contas.pix > 0 ? (
        p.pix && cobrado ? (
          <div className="caixa-pix" ref={blocoPix}>
            <QrCodeSvg texto={p.pix.copia_e_cola} tamanho={132} />
            <div>
              <p>PIX de {formatarDinheiro(contas.pix)} para {p.pix.nome}. Peça para o cliente ler o QR Code no app do
                banco.</p>
              <label className="marcar">
                <input type="checkbox" ref={conferePix} checked={p.pixConferido}
                  onChange={(e) => mudar({ pixConferido: e.target.checked })} />
                Conferi no aplicativo do banco da loja que o PIX de {formatarDinheiro(contas.pix)} caiu
              </label>
            </div>
          </div>
        ) : (
          <button type="button" ref={botaoPix} className="botao-secundario" onClick={() => void mostrarPix()}>
            Mostrar QR Code do PIX</button>
        )
      ) : null}

      {p.mostrarCpf ? (
        <CampoRotulado id="pagamento-cpf" rotulo="CPF/CNPJ na nota (opcional)">
          <input id="pagamento-cpf" className="entrada" inputMode="numeric" maxLength={18} autoFocus value={p.cpf}
            onChange={(e) => mudar({ cpf: e.target.value })} />
        </CampoRotulado>
      ) : (
        <button type="button" className="botao-link bloco" onClick={() => mudar({ mostrarCpf: true })}>
          + CPF/CNPJ na nota</button>
      )}

      {p.autorizacao ? (
        <fieldset className="caixa-acoes" ref={blocoAutoriza}>
          <legend>Autorização do gerente ou do dono</legend>
          <div className="linha-campos">
            <CampoRotulado id="autoriza-login" rotulo="Usuário de quem autoriza">
              <input id="autoriza-login" ref={loginAutoriza} className="entrada" value={p.login}
                onChange={(e) => mudar({ login: e.target.value })} />
            </CampoRotulado>
            <CampoRotulado id="autoriza-senha" rotulo="Senha de quem autoriza">
              <input id="autoriza-senha" ref={senhaAutoriza} className="entrada" type="password" value={p.senha}
                onChange={(e) => mudar({ senha: e.target.value })} />
            </CampoRotulado>
          </div>
        </fieldset>
      ) : null}

      {/* The sentence and the button stay in the window however long the panel grows. */}
      <div className="caixa-pagamento-pe" ref={pe}>
        {props.mensagem ? <Mensagem tipo={props.mensagem.tipo}>{props.mensagem.texto}</Mensagem> : null}
        {conferindo ? (
          <ConferirTroco troco={contas.troco} recebido={contas.recebido} total={total} aoTecla={teclaNaConferencia}
            aoCorrigir={() => { setConferencia(null); focarLinha(suspeito.linha); }} aoConfirmar={confirmar} />
        ) : (
          <button type="submit" className="botao-primario grande"
            disabled={props.ocupado || contas.falta > 0 || pendente}>
            {p.autorizacao ? "Autorizar e concluir" : "Concluir venda"}
          </button>
        )}
      </div>
    </form>
  );
}

// Scrolls the page as little as needed to bring `alvo` whole between the top
// of the window and the top of the panel's pinned foot; never past the
// element's own top when it is taller than the room.
function trazerAcimaDoPe(alvo: HTMLElement, pe: HTMLElement) {
  let area = alvo.parentElement;
  while (area && !(area.scrollHeight > area.clientHeight && /auto|scroll/.test(getComputedStyle(area).overflowY))) {
    area = area.parentElement;
  }
  if (!area) return;
  const folga = 8;
  const r = alvo.getBoundingClientRect();
  const topo = Math.max(area.getBoundingClientRect().top, 0) + folga;
  const descer = Math.min(r.bottom - (pe.getBoundingClientRect().top - folga), r.top - topo);
  if (descer > 0) area.scrollTop += descer;
}

// The question about an amount that cannot be what the cashier meant. The
// Enter that asked it is often followed by a second one of the same burst,
// which lands on the focused "Está certo, concluir": like "Nova venda", it
// answers the keyboard only after a pause (a click is meant at once).
function ConferirTroco(props: {
  troco: number;
  recebido: number;
  total: number;
  aoTecla: (e: KeyboardEvent) => void;
  aoCorrigir: () => void;
  aoConfirmar: () => void;
}) {
  const pronto = useProntoDepois(ESPERA_NOVA_VENDA_MS);
  return (
    <div className="caixa-conferir" role="alertdialog" aria-label="Confira o troco" onKeyDown={props.aoTecla}>
      <b>Confira o valor recebido antes de concluir.</b>
      <div className="destaque-valor"><span>Troco</span><b className="numero">{formatarDinheiro(props.troco)}</b></div>
      <p className="nota">
        Recebido {formatarDinheiro(props.recebido)} para o total de {formatarDinheiro(props.total)}.</p>
      <div className="lado-a-lado">
        <button type="button" className="botao-secundario" onClick={props.aoCorrigir}>Corrigir · Esc</button>
        <button type="button" className="botao-primario" autoFocus aria-disabled={!pronto}
          onClick={(e) => { if (pronto || e.detail > 0) props.aoConfirmar(); }}>Está certo, concluir</button>
      </div>
    </div>
  );
}

// False until `ms` after the component appeared: a button that must not take
// the Enter of the burst that drew it.
function useProntoDepois(ms: number): boolean {
  const [pronto, setPronto] = useState(false);
  useEffect(() => {
    const t = setTimeout(() => setPronto(true), ms);
    return () => clearTimeout(t);
  }, [ms]);
  return pronto;
}

export interface ResultadoVenda {
  venda: {
    numero: number;
    resumo: { total: number; troco: number };
    vendedor: string | null;
    cliente: string | null;
    parcelas: { numero: number; vencimento: string; valor: number }[];
    vale_troca: string | null;
    cashback_ganho: number;
    cashback_vence: string | null;
    repetida: boolean;
  };
  nfce: { numero: number; serie: number; homologacao: boolean } | null;
  aviso_fiscal: string | null;
  aviso_impressao: string | null;
}

// A hurried cashier presses Enter twice on "Concluir venda": the second press
// lands on "Nova venda", focused as soon as the sale completes, and would hide
// the change before anyone read it. "Nova venda" answers the keyboard only
// after this pause (a click of the mouse is meant); a code read meanwhile still
// starts the next sale.
export const ESPERA_NOVA_VENDA_MS = 1000;

export function VendaConcluida(props: {
  resultado: ResultadoVenda;
  mensagem: { tipo: "ok" | "erro" | "info"; texto: string } | null;
  aoAviso: (texto: string) => void;
  aoErro: (falha: unknown) => void;
  aoNovaVenda: () => void;
}) {
  const { venda: v, nfce } = props.resultado;
  const pronta = useProntoDepois(ESPERA_NOVA_VENDA_MS);
  // A printing button pressed gives the focus back to "Nova venda" at once, so
  // the Enter that habitually starts the next sale does not print again.
  const novaVenda = useRef<HTMLButtonElement | null>(null);
  async function imprimir(chamada: () => Promise<unknown>, texto: string) {
    novaVenda.current?.focus();
    try {
      await chamada();
      props.aoAviso(texto);
    } catch (falha) {
      props.aoErro(falha);
    }
  }
  return (
    <section className="cartao venda-concluida" aria-label="Venda concluída">
      <h2>Venda nº {v.numero} concluída</h2>
      {v.resumo.troco > 0 ? (
        <div className="destaque-valor"><span>Troco</span><b className="numero">{formatarDinheiro(v.resumo.troco)}</b></div>
      ) : (
        <div className="destaque-valor"><b className="numero">{formatarDinheiro(v.resumo.total)}</b></div>
      )}
      {v.vendedor ? <p>Vendedor(a): {v.vendedor}</p> : null}
      {v.parcelas.length > 0 ? (
        <div className="caixa-destaque" aria-label="Carnê">
          <b>Crediário de {v.cliente}: {v.parcelas.length}× sem juros</b>
          <table className="tabela valores"><tbody>
            {v.parcelas.map((p) => (
              <tr key={p.numero}><td>{p.numero}ª · vence {textoData(p.vencimento)}</td>
                <td className="numero">{formatarDinheiro(p.valor)}</td></tr>
            ))}
          </tbody></table>
          <p className="nota">O carnê sai no cupom para o cliente assinar.</p>
        </div>
      ) : null}
      {v.vale_troca ? <p>Vale-troca usado: {v.vale_troca}</p> : null}
      {v.cashback_ganho > 0 ? (
        <p>{v.cliente} ganhou {formatarDinheiro(v.cashback_ganho)} de cashback
          {v.cashback_vence ? `, para usar até ${textoData(v.cashback_vence)}` : ""}.</p>
      ) : null}
      {nfce ? (
        <p>NFC-e nº {nfce.numero} · série {nfce.serie}{nfce.homologacao ? " · homologação (sem valor fiscal)" : ""}
          {" · aguardando envio à SEFAZ"}</p>
      ) : null}
      {props.resultado.aviso_fiscal ? (
        <Mensagem tipo="erro">A NFC-e não foi gerada: {props.resultado.aviso_fiscal.replace(/\.$/, "")}. Chame o
          gerente.</Mensagem>
      ) : null}
      {props.resultado.aviso_impressao ? (
        <Mensagem tipo="erro">O cupom não saiu: {props.resultado.aviso_impressao}</Mensagem>
      ) : null}
      {props.mensagem ? <Mensagem tipo={props.mensagem.tipo}>{props.mensagem.texto}</Mensagem> : null}
      <div className="lado-a-lado">
        <button type="button" className="botao-secundario"
          onClick={() => void imprimir(() => apiCaixa.reimprimir(v.numero), "Cupom enviado para a impressora.")}>
          Reimprimir cupom</button>
        <button type="button" className="botao-secundario"
          onClick={() => void imprimir(() => imprimirPresente(v.numero),
            "Cupom de presente enviado para a impressora.")}>
          Cupom de presente</button>
        <button type="button" ref={novaVenda} className="botao-primario" autoFocus aria-disabled={!pronta}
          onClick={(e) => { if (pronta || e.detail > 0) props.aoNovaVenda(); }}>Nova venda</button>
      </div>
    </section>
  );
}
