// The customers screen: the search and list, the customer form, and the
// store-credit detail with receiving one instalment and settling several.
import { useEffect, useState, type FormEvent } from "react";
import {
  apiClientes, apiCrediario, type ClienteComCrediario, type ClienteDaLista, type ParcelaCrediario,
  type Quitacao, type RecebimentoDeParcela, type RegrasCrediarioNaTela, type Sessao,
} from "../../shell/api";
import {
  cpfValido, formatarDinheiro, formatarPercentual, lerDinheiro, lerPercentual, mascaraCpf, rotulosFormaPagamento,
  textoData,
} from "../../shell/ajudantes";
import { CampoRotulado, Mensagem, Pilula } from "../../shell/widgets";
import { BotaoExcluirCadastro } from "../excluir_cadastro";
import { BlocoAniversariantes } from "./aniversariantes";
import { PainelQuitacao } from "./quitacao";
import { disponivel, seloDoCliente, telefoneMostrado, temGerenciaCrediario, textoDinheiroCampo } from "./regras_clientes";
import { useFalha, useListaRecusavel } from "../../shell/falha";

interface Rascunho {
  id: number | null;
  nome: string;
  cpf: string;
  telefone: string;
  endereco: string;
  limite: string;
  ativo: boolean;
  nascimento: string;
}

interface RascunhoRegras {
  juros: string;
  tolerancia: string;
  parcelas: string;
}

type Aviso = { tipo: "erro" | "ok" | "info"; texto: string };

export const FORMAS_RECEBIMENTO = rotulosFormaPagamento.slice(0, 4);
export const rotuloDaForma = (forma: string | null) => rotulosFormaPagamento.find(([f]) => f === forma)?.[1] ?? forma ?? "";
const AVISO_CAIXA = "O caixa precisa estar aberto. Em dinheiro, o valor entra na gaveta.";

const vazio = (): Rascunho => ({ id: null, nome: "", cpf: "", telefone: "", endereco: "", limite: "", ativo: true,
  nascimento: "" });

function Icone(props: { d: string }) {
  return (
    <svg width={16} height={16} viewBox="0 0 16 16" aria-hidden="true" fill="none" stroke="currentColor"
      strokeWidth={1.6} strokeLinecap="round" strokeLinejoin="round"><path d={props.d} /></svg>
  );
}

// A printing problem never fails the payment: it is shown beside its success.
function AvisoRecibo(props: { aviso: string | null }) {
  return props.aviso ? <Mensagem tipo="erro">{`O recibo não saiu: ${props.aviso}`}</Mensagem> : null;
}

export function TelaClientes(props: { usuario: Sessao; aoSessaoPerdida: () => void }) {
  const gerencia = temGerenciaCrediario(props.usuario);
  const dono = props.usuario.perfil === "dono";
  const { aoSessaoPerdida } = props;
  const [busca, setBusca] = useState("");
  const [selecionado, setSelecionado] = useState<ClienteComCrediario | null>(null);
  const [rascunho, setRascunho] = useState<Rascunho | null>(null);
  const [regras, setRegras] = useState<RegrasCrediarioNaTela | null>(null);
  const [rascunhoRegras, setRascunhoRegras] = useState<RascunhoRegras | null>(null);
  const [emRecebimento, setEmRecebimento] = useState<ParcelaCrediario | null>(null);
  const [ultimoRecebimento, setUltimoRecebimento] = useState<RecebimentoDeParcela | null>(null);
  const [quitacaoAberta, setQuitacaoAberta] = useState(false);
  const [ultimaQuitacao, setUltimaQuitacao] = useState<Quitacao | null>(null);
  const [confirmandoLgpd, setConfirmandoLgpd] = useState(false);
  const [mensagem, setMensagem] = useState<Aviso | null>(null);

  const falhou = useFalha(aoSessaoPerdida, setMensagem);

  // The list refused (a station keeps no customers of its own): the refusal stands alone, nothing loads.
  const { lista, recusada, buscar } = useListaRecusavel<ClienteDaLista>(apiClientes.listar, falhou);
  // After a customer changed, every block that shows customers reads again.
  const [versaoClientes, setVersaoClientes] = useState(0);
  const clientesMudaram = () => {
    buscar(busca);
    setVersaoClientes((v) => v + 1);
  };

  useEffect(() => {
    buscar("");
    apiCrediario.regras().then(setRegras, falhou);
  }, [buscar, falhou]);

  // Opening a customer drops everything that belonged to the previous one.
  async function abrir(id: number, manterMensagem = false) {
    try {
      const c = await apiClientes.obter(id);
      setSelecionado(c);
      setRascunho(null);
      setEmRecebimento(null);
      setQuitacaoAberta(false);
      setUltimoRecebimento(null);
      setUltimaQuitacao(null);
      setConfirmandoLgpd(false);
      if (!manterMensagem) setMensagem(null);
    } catch (falha) {
      falhou(falha);
    }
  }

  const reler = async (id: number) => {
    try {
      setSelecionado(await apiClientes.obter(id));
    } catch (falha) {
      falhou(falha);
    }
  };

  function novo() {
    setSelecionado(null);
    setUltimoRecebimento(null);
    setMensagem(null);
    setRascunho(vazio());
  }

  function alterar(c: ClienteComCrediario) {
    setRascunho({ id: c.id, nome: c.nome, cpf: mascaraCpf(c.cpf), telefone: c.telefone, endereco: c.endereco,
      limite: textoDinheiroCampo(c.limite), ativo: c.ativo, nascimento: c.nascimento ?? "" });
  }

  async function salvar(e: FormEvent) {
    e.preventDefault();
    if (!rascunho) return;
    if (!cpfValido(rascunho.cpf)) {
      setMensagem({ tipo: "erro", texto: "CPF inválido: confira os números digitados." });
      return;
    }
    const limite = lerDinheiro(rascunho.limite.trim() === "" ? "0" : rascunho.limite);
    if (limite === null) {
      setMensagem({ tipo: "erro", texto: "Limite inválido: use números como 500,00." });
      return;
    }
    try {
      const salvo = await apiClientes.salvar(rascunho.id, {
        nome: rascunho.nome, cpf: rascunho.cpf, telefone: rascunho.telefone, endereco: rascunho.endereco, limite,
        ativo: rascunho.ativo, nascimento: rascunho.nascimento === "" ? null : rascunho.nascimento,
      });
      setMensagem({ tipo: "ok", texto: rascunho.id === null ? `Cliente ${salvo.nome} cadastrado.` : `${salvo.nome} atualizado.` });
      setRascunho(null);
      clientesMudaram();
      await abrir(salvo.id, true);
    } catch (falha) {
      falhou(falha);
    }
  }

  async function receber(forma: string) {
    if (!emRecebimento || !selecionado) return;
    try {
      const r = await apiCrediario.receber(emRecebimento.id, forma);
      setUltimoRecebimento(r);
      setEmRecebimento(null);
      await reler(selecionado.id);
      buscar(busca);
      setMensagem(null);
    } catch (falha) {
      falhou(falha);
    }
  }

  async function apagarDados() {
    if (!selecionado) return;
    try {
      await apiClientes.removerDados(selecionado.id);
      setConfirmandoLgpd(false);
      setSelecionado(null);
      clientesMudaram();
      setMensagem({ tipo: "ok", texto: "Dados pessoais apagados. O histórico de vendas ficou guardado." });
    } catch (falha) {
      setConfirmandoLgpd(false);
      falhou(falha);
    }
  }

  async function salvarRegras(e: FormEvent) {
    e.preventDefault();
    if (!rascunhoRegras) return;
    const juros = lerPercentual(rascunhoRegras.juros.trim() === "" ? "0" : rascunhoRegras.juros);
    if (juros === null) {
      setMensagem({ tipo: "erro", texto: "Juros inválidos: use números como 1 ou 0,5." });
      return;
    }
    const numero = (t: string) => Number(t.trim());
    const tolerancia = Number.isInteger(numero(rascunhoRegras.tolerancia)) ? numero(rascunhoRegras.tolerancia) : 0;
    const parcelas = numero(rascunhoRegras.parcelas);
    try {
      const r = await apiCrediario.salvarRegras({ juros_mora: juros, tolerancia_dias: tolerancia,
        parcelas_max: Number.isInteger(parcelas) && parcelas !== 0 ? parcelas : 1 });
      setRegras(r);
      setRascunhoRegras(null);
      setMensagem({ tipo: "ok", texto: "Regras do crediário salvas. Valem para as próximas vendas." });
    } catch (falha) {
      falhou(falha);
    }
  }

  const r = rascunho;
  const mudar = (parte: Partial<Rascunho>) => setRascunho((a) => (a ? { ...a, ...parte } : a));
  const mudarRegras = (parte: Partial<RascunhoRegras>) => setRascunhoRegras((a) => (a ? { ...a, ...parte } : a));
  const s = selecionado;
  const msg = mensagem ? <Mensagem tipo={mensagem.tipo}>{mensagem.texto}</Mensagem> : null;

  if (recusada && lista === null) return <section className="tela-clientes">{msg}</section>;
  return (
    <section className="tela-clientes">
      {regras ? (
        <div className="faixa-regras">
          <span>
            <b>Crediário:</b>
            {` até ${regras.parcelas_max}× sem juros · ${regras.texto} `}
            {regras.tolerancia_dias > 0
              ? `Bloqueia nova compra com atraso acima de ${regras.tolerancia_dias} dias.`
              : "Qualquer parcela vencida bloqueia nova compra no crediário."}
          </span>
          {regras.pode_alterar && !rascunhoRegras ? (
            <button type="button" className="botao-secundario pequeno" onClick={() => setRascunhoRegras({
              juros: formatarPercentual(regras.juros_mora).replace("%", ""),
              tolerancia: String(regras.tolerancia_dias), parcelas: String(regras.parcelas_max) })}>
              <Icone d="M8 5.5a2.5 2.5 0 1 0 0 5 2.5 2.5 0 0 0 0-5zM8 1v2M8 13v2M1 8h2M13 8h2" /> Regras
            </button>
          ) : null}
        </div>
      ) : null}
      {rascunhoRegras ? (
        <form className="cartao" aria-label="Regras do crediário" onSubmit={salvarRegras}>
          <div className="linha-campos tres">
            <CampoRotulado id="regras-juros" rotulo="Juros de mora (% ao mês, até 1)" dica="Confira com seu contador.">
              <input id="regras-juros" className="entrada" inputMode="decimal" value={rascunhoRegras.juros}
                onChange={(e) => mudarRegras({ juros: e.target.value })} />
            </CampoRotulado>
            <CampoRotulado id="regras-tolerancia" rotulo="Tolerância de atraso (dias)">
              <input id="regras-tolerancia" className="entrada" inputMode="numeric" value={rascunhoRegras.tolerancia}
                onChange={(e) => mudarRegras({ tolerancia: e.target.value })} />
            </CampoRotulado>
            <CampoRotulado id="regras-parcelas" rotulo="Parcelas no máximo">
              <input id="regras-parcelas" className="entrada" inputMode="numeric" value={rascunhoRegras.parcelas}
                onChange={(e) => mudarRegras({ parcelas: e.target.value })} />
            </CampoRotulado>
          </div>
          <p className="nota">Multa de atraso: 2% (máximo do Código de Defesa do Consumidor).</p>
          <div className="linha-botoes">
            <button type="button" className="botao-secundario" onClick={() => setRascunhoRegras(null)}>Cancelar</button>
            <button type="submit" className="botao-primario">Salvar regras</button>
          </div>
        </form>
      ) : null}
      {msg}
      <BlocoAniversariantes aoFalhar={falhou} versao={versaoClientes} />
      <div className="clientes-colunas">
        <div className="cartao clientes-lista">
          <form role="search" className="busca" onSubmit={(e) => { e.preventDefault(); buscar(busca); }}>
            <label htmlFor="busca-cliente" className="so-leitor">Buscar cliente</label>
            <input id="busca-cliente" className="entrada" placeholder="Nome ou CPF" autoFocus value={busca}
              onChange={(e) => setBusca(e.target.value)} />
            <button type="button" className="botao-primario" aria-label="Novo cliente" title="Novo cliente" onClick={novo}>
              <Icone d="M8 3v10M3 8h10" />
            </button>
          </form>
          {lista === null ? (
            <p className="nota">Carregando…</p>
          ) : lista.length === 0 ? (
            <p className="nota">Nenhum cliente encontrado.</p>
          ) : (
            <>
              {lista.length >= 300 ? (
                <p className="nota">
                  A lista mostra os 300 primeiros clientes. Para achar os outros, digite o nome ou o CPF na busca.
                </p>
              ) : null}
              <ul className="lista-clientes">
                {lista.map((c) => {
                  const selo = seloDoCliente(c);
                  return (
                    <li key={c.id}>
                      <button type="button" className="cliente-linha" aria-pressed={s?.id === c.id}
                        onClick={() => abrir(c.id)}>
                        <span className="cliente-nome" title={c.nome}>{c.nome}</span>
                        <span className="cliente-aberto">{`Em aberto ${formatarDinheiro(c.em_aberto)}`}</span>
                        <Pilula tom={selo.tom}>{selo.texto}</Pilula>
                      </button>
                    </li>
                  );
                })}
              </ul>
            </>
          )}
        </div>
        <div className="clientes-detalhe">
          {r ? (
            <form className="cartao" onSubmit={salvar}>
              <h2>{r.id === null ? "Novo cliente" : "Alterar cliente"}</h2>
              <div className="linha-campos">
                <CampoRotulado id="cliente-nome" rotulo="Nome completo">
                  <input id="cliente-nome" className="entrada" maxLength={80} autoFocus value={r.nome}
                    onChange={(e) => mudar({ nome: e.target.value })} />
                </CampoRotulado>
                <CampoRotulado id="cliente-cpf" rotulo="CPF"
                  dica={r.id !== null ? "O CPF não muda depois de cadastrado." : undefined}>
                  <input id="cliente-cpf" className="entrada" inputMode="numeric" maxLength={14} value={r.cpf}
                    disabled={r.id !== null} onChange={(e) => mudar({ cpf: e.target.value })} />
                </CampoRotulado>
                <CampoRotulado id="cliente-telefone" rotulo="Telefone (com DDD)">
                  <input id="cliente-telefone" className="entrada" type="tel" inputMode="tel" maxLength={16}
                    value={r.telefone} onChange={(e) => mudar({ telefone: e.target.value })} />
                </CampoRotulado>
                <CampoRotulado id="cliente-limite" rotulo="Limite de crédito (R$)"
                  dica={gerencia ? "Soma das parcelas em aberto que o cliente pode ter."
                    : "Só o gerente ou o dono definem o limite."}>
                  <input id="cliente-limite" className="entrada" inputMode="decimal" value={r.limite}
                    disabled={!gerencia} onChange={(e) => mudar({ limite: e.target.value })} />
                </CampoRotulado>
                <CampoRotulado id="cliente-nascimento" rotulo="Nascimento (opcional)" dica="Para a lista de aniversariantes.">
                  <input id="cliente-nascimento" className="entrada" type="date" value={r.nascimento}
                    onChange={(e) => mudar({ nascimento: e.target.value })} />
                </CampoRotulado>
              </div>
              <CampoRotulado id="cliente-endereco" rotulo="Endereço (opcional)">
                <input id="cliente-endereco" className="entrada" maxLength={120} value={r.endereco}
                  onChange={(e) => mudar({ endereco: e.target.value })} />
              </CampoRotulado>
              <label className="marcador">
                <input type="checkbox" checked={r.ativo} onChange={(e) => mudar({ ativo: e.target.checked })} />
                Ativo (pode comprar no crediário)
              </label>
              <div className="linha-botoes">
                <button type="button" className="botao-secundario" onClick={() => setRascunho(null)}>Cancelar</button>
                <button type="submit" className="botao-primario">Salvar cliente</button>
              </div>
            </form>
          ) : !s ? (
            <p className="cartao nota">Escolha um cliente na lista para ver as parcelas, ou cadastre um novo no botão +.</p>
          ) : (
            <section className="cartao" aria-label={`Crediário de ${s.nome}`}>
              <div className="cliente-topo">
                <div className="cliente-identidade">
                  <h2>{s.nome}</h2>
                  <div className="nota">
                    {`CPF ${mascaraCpf(s.cpf)}`}{s.telefone ? ` · tel. ${telefoneMostrado(s.telefone)}` : ""}
                  </div>
                  <Pilula tom="info">
                    {`Limite ${formatarDinheiro(s.limite)} · disponível ${formatarDinheiro(disponivel(s.limite, s.em_aberto))}`}
                  </Pilula>
                </div>
                <div className="linha-botoes">
                  <button type="button" className="botao-secundario" onClick={() => alterar(s)}>Alterar</button>
                  {gerencia ? (
                    <BotaoExcluirCadastro qual="cliente" id={s.id} nome="este cliente" compacto
                      aoAvisar={setMensagem} aoExcluir={() => { setSelecionado(null); clientesMudaram(); }} />
                  ) : null}
                  {dono && gerencia && !confirmandoLgpd ? (
                    <button type="button" className="botao-secundario" onClick={() => setConfirmandoLgpd(true)}
                      title="A pedido do cliente (LGPD): apaga nome, CPF, telefone e endereço">Apagar dados (LGPD)</button>
                  ) : null}
                </div>
              </div>
              {confirmandoLgpd ? (
                <div className="confirmar-exclusao confirmar-lgpd" role="alertdialog" aria-label="Apagar os dados pessoais">
                  <b>{`Apagar os dados pessoais de ${s.nome}?`}</b>
                  <span>
                    {`Use só quando o cliente pedir. Nome, CPF, telefone e endereço são apagados e não voltam. As vendas continuam no histórico ligadas a "Cliente removido nº ${s.id}", porque a loja precisa guardá-las. Com parcela em aberto, não dá: receba ou quite antes.`}
                  </span>
                  <div className="linha-botoes">
                    <button type="button" className="botao-primario botao-perigo" onClick={apagarDados}>Apagar os dados</button>
                    <button type="button" className="botao-secundario" onClick={() => setConfirmandoLgpd(false)}>Cancelar</button>
                  </div>
                </div>
              ) : null}
              {ultimaQuitacao ? (
                <>
                  <Mensagem tipo="ok">
                    {`${ultimaQuitacao.parcelas.length} parcela(s) quitada(s): ${formatarDinheiro(ultimaQuitacao.pago)}`}
                    {ultimaQuitacao.desconto > 0 ? ` (desconto de ${formatarDinheiro(ultimaQuitacao.desconto)})` : ""}
                    {`. Ainda em aberto: ${formatarDinheiro(ultimaQuitacao.restante_em_aberto)}.`}
                  </Mensagem>
                  <AvisoRecibo aviso={ultimaQuitacao.aviso_impressao} />
                </>
              ) : null}
              {quitacaoAberta ? (
                <PainelQuitacao cliente={s} gerencia={gerencia} aoCancelar={() => setQuitacaoAberta(false)}
                  aoQuitar={(q) => {
                    setUltimaQuitacao(q);
                    setQuitacaoAberta(false);
                    reler(s.id);
                    buscar(busca);
                  }} />
              ) : null}
              {ultimoRecebimento ? (
                <>
                  <Mensagem tipo="ok">
                    {`Parcela ${ultimoRecebimento.parcela.numero}/${ultimoRecebimento.parcela.de} recebida: ${formatarDinheiro(ultimoRecebimento.parcela.total)} em ${rotuloDaForma(ultimoRecebimento.parcela.forma)}`}
                    {ultimoRecebimento.parcela.multa + ultimoRecebimento.parcela.juros > 0
                      ? ` (multa ${formatarDinheiro(ultimoRecebimento.parcela.multa)} + juros ${formatarDinheiro(ultimoRecebimento.parcela.juros)})`
                      : ""}
                    {`. Ainda em aberto: ${formatarDinheiro(ultimoRecebimento.restante_em_aberto)}.`}
                  </Mensagem>
                  <AvisoRecibo aviso={ultimoRecebimento.aviso_impressao} />
                </>
              ) : null}
              {emRecebimento ? (
                <div className="painel-receber" role="region" aria-label="Receber parcela">
                  <b>{`Receber parcela ${emRecebimento.numero}/${emRecebimento.de} · ${formatarDinheiro(emRecebimento.total)}`}</b>
                  {emRecebimento.dias_atraso > 0 ? (
                    <div className="nota">
                      {`${formatarDinheiro(emRecebimento.valor)} + multa ${formatarDinheiro(emRecebimento.multa)} + juros ${formatarDinheiro(emRecebimento.juros)} (${emRecebimento.dias_atraso} dias de atraso)`}
                    </div>
                  ) : null}
                  <div className="linha-botoes">
                    {FORMAS_RECEBIMENTO.map(([forma, rotulo]) => (
                      <button key={forma} type="button" className="botao-primario" onClick={() => receber(forma)}>{rotulo}</button>
                    ))}
                    <button type="button" className="botao-secundario" onClick={() => setEmRecebimento(null)}>Cancelar</button>
                  </div>
                  <p className="nota">{AVISO_CAIXA}</p>
                </div>
              ) : null}
              {s.abertas.length > 0 && !quitacaoAberta && !emRecebimento ? (
                <button type="button" className="botao-secundario pequeno" onClick={() => {
                  setQuitacaoAberta(true);
                  setUltimaQuitacao(null);
                  setUltimoRecebimento(null);
                }}>Quitar várias / antecipar</button>
              ) : null}
              {s.abertas.length === 0 ? (
                <p className="nota">Nenhuma parcela em aberto. Cliente em dia.</p>
              ) : (
                <table className="tabela">
                  <caption className="tabela-titulo">Parcelas em aberto</caption>
                  <thead>
                    <tr><th>Parcela</th><th>Vencimento</th><th>Valor</th><th>Multa</th><th>Juros</th><th>A pagar hoje</th>
                      <th><span className="so-leitor">Receber</span></th></tr>
                  </thead>
                  <tbody>
                    {s.abertas.map((p) => (
                      <tr key={p.id}>
                        <td>
                          {`${p.numero}/${p.de}`}
                          <div className="nota">{p.venda ? `venda nº ${p.venda}` : "compra anterior"}</div>
                        </td>
                        <td>
                          {textoData(p.vencimento)}
                          <div>
                            {p.dias_atraso > 0 ? <Pilula tom="erro">{`Vencida há ${p.dias_atraso} dias`}</Pilula>
                              : <Pilula tom="neutro">Em aberto</Pilula>}
                          </div>
                        </td>
                        <td>{formatarDinheiro(p.valor)}</td>
                        <td>{p.multa === 0 ? "—" : formatarDinheiro(p.multa)}</td>
                        <td>{p.juros === 0 ? "—" : formatarDinheiro(p.juros)}</td>
                        <td><b>{formatarDinheiro(p.total)}</b></td>
                        <td>
                          <button type="button" className="botao-primario pequeno"
                            aria-label={`Receber parcela ${p.numero} de ${p.de} da venda ${p.venda ?? 0}`}
                            onClick={() => { setEmRecebimento(p); setUltimoRecebimento(null); }}>Receber</button>
                        </td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              )}
              {s.pagas.length > 0 ? (
                <details className="parcelas-pagas">
                  <summary>{`Parcelas pagas (${s.pagas.length})`}</summary>
                  <ul>
                    {s.pagas.map((p) => (
                      <li key={p.id}>
                        <span>{`${p.numero}/${p.de} · venceu ${textoData(p.vencimento)} · paga ${p.paga_em ?? ""}`}</span>
                        <span>
                          {formatarDinheiro(p.total)}
                          {p.forma ? ` (${rotuloDaForma(p.forma)})` : ""}
                          {p.desconto > 0 ? ` · desconto ${formatarDinheiro(p.desconto)}` : ""}
                        </span>
                      </li>
                    ))}
                  </ul>
                </details>
              ) : null}
            </section>
          )}
        </div>
      </div>
    </section>
  );
}
