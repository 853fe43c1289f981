// The shift forms drawn by the till: opening with the float, cash in and out,
// the two-step closing count, the closing report, and the recent sales.
import { useEffect, useState, type FormEvent } from "react";
import { apiCaixa } from "../../shell/api";
import { formatarDinheiro, lerDinheiro, rotulosFormaPagamento } from "../../shell/ajudantes";
import { CampoRotulado, Mensagem, Pilula } from "../../shell/widgets";

type AoErro = (falha: unknown) => void;

export interface RelatorioFechamento {
  turno_id: number;
  dinheiro: { fundo: number; vendas: number; suprimentos: number; sangrias: number; devolucoes: number;
    recebimentos: number };
  esperado: number;
  contado: number;
  diferenca: number;
  por_forma: { forma: string; valor: number }[];
  vendas: number;
  canceladas: number;
  total_vendido: number;
  crediario_recebido: number;
  aviso_impressao: string | null;
}

const rotulos = new Map<string, string>(rotulosFormaPagamento);
export const rotuloDaForma = (forma: string) => rotulos.get(forma) ?? forma;

// Each form's `aoMudar` tells the till its input changed: a message the form's
// last attempt left is then out of date.
export function FormAbrirCaixa(props: { aoErro: AoErro; aoMudar: () => void; aoAbrir: () => void }) {
  const [fundo, setFundo] = useState("");
  const [invalido, setInvalido] = useState(false);
  const [ocupado, setOcupado] = useState(false);
  async function enviar(e: FormEvent) {
    e.preventDefault();
    const valor = fundo.trim() === "" ? 0 : lerDinheiro(fundo);
    setInvalido(valor === null);
    // One error at a time: this attempt's, never beside the last attempt's.
    props.aoMudar();
    if (valor === null || ocupado) return;
    setOcupado(true);
    try {
      await apiCaixa.abrir(valor);
      props.aoAbrir();
    } catch (falha) {
      props.aoErro(falha);
    } finally {
      setOcupado(false);
    }
  }
  return (
    <form className="cartao caixa-form" onSubmit={enviar}>
      <h2>Abrir o caixa</h2>
      <p className="nota">Conte o dinheiro de troco que está na gaveta antes de começar a vender.</p>
      <CampoRotulado id="caixa-fundo" rotulo="Fundo de troco (R$)" dica="Deixe em branco se a gaveta começa vazia.">
        <input id="caixa-fundo" className="entrada numero" inputMode="decimal" autoFocus value={fundo}
          onChange={(e) => { setFundo(e.target.value); setInvalido(false); props.aoMudar(); }} />
      </CampoRotulado>
      {invalido ? <Mensagem tipo="erro">Valor inválido: use números como 100,00.</Mensagem> : null}
      <button type="submit" className="botao-primario" disabled={ocupado}>Abrir caixa</button>
    </form>
  );
}

export function FormMovimentoCaixa(props: {
  tipo: "sangria" | "suprimento"; aoErro: AoErro; aoMudar: () => void; aoVoltar: () => void;
  aoRegistrar: (texto: string) => void;
}) {
  const [valor, setValor] = useState("");
  const [motivo, setMotivo] = useState("");
  const titulo = props.tipo === "sangria" ? "Sangria" : "Suprimento";
  async function enviar(e: FormEvent) {
    e.preventDefault();
    const v = lerDinheiro(valor);
    if (v === null || v <= 0) {
      props.aoErro("Informe um valor maior que zero, como 50,00.");
      return;
    }
    try {
      await apiCaixa.movimentar({ tipo: props.tipo, valor: v, motivo });
      props.aoRegistrar(`${titulo} de ${formatarDinheiro(v)} ${props.tipo === "sangria" ? "registrada" : "registrado"}.`);
    } catch (falha) {
      props.aoErro(falha);
    }
  }
  return (
    <form className="cartao caixa-form" onSubmit={enviar}>
      <h2>{titulo}</h2>
      <p className="nota">{props.tipo === "sangria" ? "Retirada de dinheiro da gaveta (para o cofre ou um pagamento)."
        : "Dinheiro colocado na gaveta para reforçar o troco."}</p>
      <CampoRotulado id="movimento-valor" rotulo="Valor (R$)">
        <input id="movimento-valor" className="entrada numero" inputMode="decimal" autoFocus value={valor}
          onChange={(e) => { setValor(e.target.value); props.aoMudar(); }} />
      </CampoRotulado>
      <CampoRotulado id="movimento-motivo" rotulo="Motivo (opcional)">
        <input id="movimento-motivo" className="entrada" maxLength={100} value={motivo}
          onChange={(e) => setMotivo(e.target.value)} />
      </CampoRotulado>
      <div className="lado-a-lado">
        <button type="button" className="botao-secundario" onClick={props.aoVoltar}>Voltar</button>
        <button type="submit" className="botao-primario">Registrar {props.tipo}</button>
      </div>
    </form>
  );
}

export function FormFecharCaixa(props: { aoErro: AoErro; aoMudar: () => void; aoVoltar: () => void;
  aoFechar: (r: RelatorioFechamento) => void }) {
  const [texto, setTexto] = useState("");
  const [confirmando, setConfirmando] = useState<number | null>(null);
  const [ocupado, setOcupado] = useState(false);
  async function enviar(e: FormEvent) {
    e.preventDefault();
    if (confirmando === null) {
      const v = texto.trim() === "" ? null : lerDinheiro(texto);
      if (v === null) props.aoErro("Digite quanto dinheiro você contou na gaveta (ex.: 352,50).");
      else {
        props.aoMudar();
        setConfirmando(v);
      }
      return;
    }
    if (ocupado) return;
    setOcupado(true);
    try {
      props.aoFechar(await apiCaixa.fechar(confirmando));
    } catch (falha) {
      props.aoErro(falha);
    } finally {
      setOcupado(false);
    }
  }
  return (
    <form className="cartao caixa-form" onSubmit={enviar}>
      <h2>Fechar o caixa</h2>
      <p className="nota">Conte todo o dinheiro da gaveta (notas e moedas, com o fundo de troco) e digite o total. O
        sistema mostra a conferência depois.</p>
      <CampoRotulado id="caixa-contado" rotulo="Dinheiro contado na gaveta (R$)">
        <input id="caixa-contado" className="entrada numero" inputMode="decimal" autoFocus value={texto}
          onChange={(e) => { setTexto(e.target.value); setConfirmando(null); props.aoMudar(); }} />
      </CampoRotulado>
      {confirmando !== null ? (
        <Mensagem tipo="info">Confirma {formatarDinheiro(confirmando)} contados? Depois de fechar, a contagem não pode
          ser mudada.</Mensagem>
      ) : null}
      <div className="lado-a-lado">
        <button type="button" className="botao-secundario" onClick={props.aoVoltar}>Voltar</button>
        <button type="submit" className="botao-primario" disabled={ocupado}>
          {confirmando === null ? "Fechar caixa" : "Confirmar e fechar"}
        </button>
      </div>
    </form>
  );
}

export function ConferenciaFechamento(props: { relatorio: RelatorioFechamento; aoNovoCaixa: () => void }) {
  const r = props.relatorio;
  const linhas: [string, number, boolean][] = [
    ["Fundo de troco", r.dinheiro.fundo, false],
    ["+ Vendas em dinheiro (sem o troco)", r.dinheiro.vendas, false],
    ["+ Suprimentos", r.dinheiro.suprimentos, false],
    ["\u2212 Sangrias", r.dinheiro.sangrias, false],
    ["\u2212 Devoluções de vendas canceladas", r.dinheiro.devolucoes, false],
    ["+ Parcelas do crediário recebidas em dinheiro", r.dinheiro.recebimentos, false],
    ["= Esperado na gaveta", r.esperado, true],
    ["Contado", r.contado, true],
  ];
  return (
    <section className="cartao caixa-form" aria-label="Conferência do fechamento">
      <div className="secao-topo">
        <h2>Caixa fechado</h2>
        {r.diferenca === 0 ? <Pilula tom="ok">Bateu certinho</Pilula>
          : <Pilula tom="erro">{r.diferenca < 0 ? `Falta ${formatarDinheiro(-r.diferenca)}`
            : `Sobra ${formatarDinheiro(r.diferenca)}`}</Pilula>}
      </div>
      <table className="tabela valores">
        <caption className="so-leitor">Dinheiro na gaveta</caption>
        <tbody>
          {linhas.map(([rotulo, valor, forte]) => (
            <tr key={rotulo} className={forte ? "forte" : undefined}>
              <td>{rotulo}</td><td className="numero">{formatarDinheiro(valor)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p>
        {r.vendas === 1 ? "1 venda" : `${r.vendas} vendas`} · {formatarDinheiro(r.total_vendido)}
        {r.canceladas > 0 ? ` · ${r.canceladas} cancelada(s)` : ""}
      </p>
      <table className="tabela valores">
        <tbody>
          {r.crediario_recebido > 0 ? (
            <tr><td>Parcelas do crediário recebidas (todas as formas)</td>
              <td className="numero">{formatarDinheiro(r.crediario_recebido)}</td></tr>
          ) : null}
          {r.por_forma.map((f) => (
            <tr key={f.forma}><td>{rotuloDaForma(f.forma)}</td><td className="numero">{formatarDinheiro(f.valor)}</td></tr>
          ))}
        </tbody>
      </table>
      {r.aviso_impressao ? <Mensagem tipo="erro">O resumo não foi impresso: {r.aviso_impressao}</Mensagem> : null}
      <button type="button" className="botao-primario" autoFocus onClick={props.aoNovoCaixa}>Abrir novo caixa</button>
    </section>
  );
}

export interface VendaRecente {
  numero: number;
  criada_em: string;
  operador: string;
  vendedor: string | null;
  total: number;
  pecas: number;
  formas: string;
  cancelada: boolean;
}

const dois = (n: number) => n.toString().padStart(2, "0");
// Timestamps come in UTC; the list shows local day/month and time.
function quando(instante: string): string {
  const d = new Date(/[zZ]|[+-]\d\d:?\d\d$/.test(instante) ? instante : `${instante.replace(" ", "T")}Z`);
  if (Number.isNaN(d.getTime())) return instante;
  return `${dois(d.getDate())}/${dois(d.getMonth() + 1)} ${dois(d.getHours())}:${dois(d.getMinutes())}`;
}
export const horaLocal = (instante: string) => quando(instante).slice(6);

export function VendasRecentes(props: { aoErro: AoErro; aoVoltar: () => void; aoAviso: (texto: string) => void }) {
  const [lista, setLista] = useState<VendaRecente[] | null>(null);
  const [achada, setAchada] = useState<VendaRecente | null>(null);
  const [numero, setNumero] = useState("");
  const [cancelar, setCancelar] = useState<number | null>(null);
  const [motivo, setMotivo] = useState("");
  const [login, setLogin] = useState("");
  const [senha, setSenha] = useState("");
  const { aoErro } = props;

  async function carregar() {
    try {
      setLista(await apiCaixa.vendas());
    } catch (falha) {
      aoErro(falha);
    }
  }
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useEffect(() => { void carregar(); }, []);

  async function buscar(e: FormEvent) {
    e.preventDefault();
    const n = Number(numero.replace(/\D/g, "") || "0");
    if (n === 0) {
      aoErro("Digite o número do comprovante.");
      return;
    }
    try {
      const v = await apiCaixa.venda(n);
      if (v === null) {
        setAchada(null);
        aoErro(`Venda nº ${n} não encontrada.`);
        return;
      }
      const formas = (v.pagamentos as { forma: string }[]).map((p) => p.forma)
        .filter((f, i, t) => t.indexOf(f) === i).join(", ");
      setAchada({ numero: v.numero, criada_em: v.criada_em, operador: v.operador, vendedor: v.vendedor,
        total: v.resumo.total, pecas: v.resumo.pecas, formas, cancelada: v.cancelada });
    } catch (falha) {
      aoErro(falha);
    }
  }

  async function reimprimir(n: number) {
    try {
      await apiCaixa.reimprimir(n);
      props.aoAviso(`Cupom da venda nº ${n} enviado para a impressora.`);
    } catch (falha) {
      aoErro(falha);
    }
  }

  async function confirmarCancelamento(e: FormEvent) {
    e.preventDefault();
    if (cancelar === null) return;
    try {
      await apiCaixa.cancelar(cancelar, motivo, { login, senha });
      props.aoAviso(`Venda nº ${cancelar} cancelada. As peças voltaram ao estoque.`);
      if (achada?.numero === cancelar) setAchada({ ...achada, cancelada: true });
      setCancelar(null);
      setMotivo("");
      setLogin("");
      setSenha("");
      await carregar();
    } catch (falha) {
      setSenha("");
      aoErro(falha);
    }
  }

  const linhas = lista === null ? [] : [...(achada ? [achada] : []),
    ...lista.filter((v) => v.numero !== achada?.numero)];
  return (
    <section className="cartao caixa-vendas" aria-label="Vendas recentes">
      <div className="secao-topo">
        <h2>Vendas recentes</h2>
        <button type="button" className="botao-secundario" onClick={props.aoVoltar}>Voltar ao caixa</button>
      </div>
      {cancelar !== null ? (
        <form className="caixa-destaque" aria-label="Cancelar venda" onSubmit={confirmarCancelamento}>
          <h3>Cancelar a venda nº {cancelar}</h3>
          <p className="nota">Só o dono cancela venda. As peças voltam ao estoque; o dinheiro devolvido sai do caixa
            aberto.</p>
          <CampoRotulado id="cancelar-motivo" rotulo="Motivo">
            <input id="cancelar-motivo" className="entrada" maxLength={200} autoFocus value={motivo}
              onChange={(e) => setMotivo(e.target.value)} />
          </CampoRotulado>
          <div className="linha-campos">
            <CampoRotulado id="cancelar-login" rotulo="Usuário do dono">
              <input id="cancelar-login" className="entrada" value={login} onChange={(e) => setLogin(e.target.value)} />
            </CampoRotulado>
            <CampoRotulado id="cancelar-senha" rotulo="Senha do dono">
              <input id="cancelar-senha" className="entrada" type="password" value={senha}
                onChange={(e) => setSenha(e.target.value)} />
            </CampoRotulado>
          </div>
          <div className="lado-a-lado">
            <button type="button" className="botao-secundario" onClick={() => setCancelar(null)}>Desistir</button>
            <button type="submit" className="botao-primario">Cancelar venda</button>
          </div>
        </form>
      ) : null}
      <form className="busca lado-a-lado" aria-label="Buscar venda pelo número" onSubmit={buscar}>
        <CampoRotulado id="venda-numero" rotulo="Nº do comprovante">
          <input id="venda-numero" className="entrada" inputMode="numeric" maxLength={12} autoFocus value={numero}
            onChange={(e) => setNumero(e.target.value)} />
        </CampoRotulado>
        <button type="submit" className="botao-secundario alinhar-base">Buscar venda</button>
      </form>
      {lista === null ? <p className="nota">Carregando…</p>
        : lista.length >= 100 ? <p className="nota">A lista mostra as 100 vendas mais recentes. Para uma venda mais
          antiga, digite o número do comprovante.</p> : null}
      {lista !== null && linhas.length === 0 ? <p className="nota">Nenhuma venda ainda.</p> : null}
      {linhas.length > 0 ? (
        <table className="tabela">
          <caption className="so-leitor">Lista de vendas</caption>
          <thead><tr><th>Nº</th><th>Quando</th><th>Vendedor(a)</th><th>Pagamento</th><th className="numero">Peças</th>
            <th className="numero">Total</th><th><span className="so-leitor">Ações</span></th></tr></thead>
          <tbody>
            {linhas.map((v) => (
              <tr key={v.numero} className={v.cancelada ? "inativo" : undefined}>
                <td>{v.numero}</td>
                <td>{quando(v.criada_em)}</td>
                <td>{v.vendedor ?? "—"}</td>
                <td>{v.formas.split(", ").filter((f) => f !== "").map(rotuloDaForma).join(", ")}</td>
                <td className="numero">{v.pecas}</td>
                <td className="numero">
                  {v.cancelada ? <><s>{formatarDinheiro(v.total)}</s> <Pilula tom="erro">Cancelada</Pilula></>
                    : formatarDinheiro(v.total)}
                </td>
                <td className="acoes">
                  <button type="button" className="botao-secundario" aria-label={`Reimprimir venda ${v.numero}`}
                    onClick={() => void reimprimir(v.numero)}>Reimprimir</button>
                  {v.cancelada ? null : (
                    <button type="button" className="botao-secundario" aria-label={`Cancelar venda ${v.numero}`}
                      onClick={() => setCancelar(v.numero)}>Cancelar</button>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
    </section>
  );
}
