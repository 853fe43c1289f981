// Bills to pay: the summary of what is overdue and due, the month's cash flow,
// a new bill (optionally monthly), paying from the drawer or from outside and
// cancelling with a reason.
import { useCallback, useEffect, useState, type FormEvent } from "react";
import { apiContas } from "../../shell/api";
import { dataLocal, formatarDinheiro, lerDinheiro, textoData } from "../../shell/ajudantes";
import { useFalha } from "../../shell/falha";
import { IconeDoMenu, Mais } from "../../shell/icones";
import { CampoRotulado, Mensagem, Pilula } from "../../shell/widgets";
import type { Aviso } from "../excluir_cadastro";
import { periodoDoAtalho, type ResumoContas } from "../relatorios/regras_relatorios";

export type SituacaoConta = "aberta" | "vence_hoje" | "vencida" | "paga" | "cancelada";
export interface Conta {
  id: number; descricao: string; fornecedor: string; vencimento: string; valor: number; situacao: SituacaoConta;
  paga_em: string | null; forma: "caixa" | "fora" | null;
}
interface Fluxo {
  vendas_recebidas: number; crediario_recebido: number; contas_pagas: number; saldo: number; a_receber_30: number;
  a_pagar_30: number;
}
type Forma = "caixa" | "fora";

export const situacoesDeConta: Record<SituacaoConta, ["info" | "aviso" | "erro" | "ok" | "neutro", string]> = {
  aberta: ["info", "A vencer"],
  vence_hoje: ["aviso", "Vence hoje"],
  vencida: ["erro", "Vencida"],
  paga: ["ok", "Paga"],
  cancelada: ["neutro", "Cancelada"],
};
export const contaAberta = (s: SituacaoConta) => s === "aberta" || s === "vence_hoje" || s === "vencida";

export function perguntaDePagamento(forma: Forma, valor: number): string {
  return forma === "caixa"
    ? `Tirar ${formatarDinheiro(valor)} da gaveta e dar como paga?`
    : `Confirmar que ${formatarDinheiro(valor)} foram pagos pelo banco ou PIX?`;
}

export function Calendario() {
  return (
    <svg width={14} height={14} viewBox="0 0 16 16" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth={1.4}>
      <path d="M2.5 3.5h11v10h-11zM2.5 6.5h11M5.5 2v3M10.5 2v3" />
    </svg>
  );
}

export function TelaContas(props: { aoSessaoPerdida: () => void }) {
  const [lista, setLista] = useState<Conta[] | null>(null);
  const [resumo, setResumo] = useState<ResumoContas | null>(null);
  const [fluxo, setFluxo] = useState<Fluxo | null>(null);
  const [mensagem, setMensagem] = useState<Aviso | null>(null);
  const [novaAberta, setNovaAberta] = useState(false);
  const [descricao, setDescricao] = useState("");
  const [fornecedor, setFornecedor] = useState("");
  const [vencimento, setVencimento] = useState(() => dataLocal(new Date()));
  const [valor, setValor] = useState("");
  const [vezes, setVezes] = useState("1");
  const [cancelando, setCancelando] = useState<Conta | null>(null);
  const [motivo, setMotivo] = useState("");
  const [pagando, setPagando] = useState<{ conta: Conta; forma: Forma } | null>(null);
  const falhou = useFalha(props.aoSessaoPerdida, setMensagem);

  const recarregar = useCallback(() => {
    const mes = periodoDoAtalho("mes", new Date());
    apiContas.listar().then((l) => setLista(l as Conta[]), falhou);
    apiContas.resumo().then((r) => setResumo(r as ResumoContas), falhou);
    apiContas.fluxo(mes.de, mes.ate).then((f) => setFluxo(f as Fluxo), () => setFluxo(null));
  }, [falhou]);
  useEffect(recarregar, [recarregar]);

  async function lancar(e: FormEvent) {
    e.preventDefault();
    const v = lerDinheiro(valor);
    if (v === null || v <= 0) {
      setMensagem({ tipo: "erro", texto: "Valor inválido: use números como 280,00." });
      return;
    }
    try {
      const criadas = (await apiContas.lancar({ descricao, fornecedor, vencimento, valor: v, vezes: Number(vezes) })) as unknown[];
      setMensagem({ tipo: "ok", texto: criadas.length > 1 ? `${criadas.length} contas lançadas, uma por mês.` : "Conta lançada." });
      setNovaAberta(false);
      setDescricao("");
      setFornecedor("");
      setValor("");
      setVezes("1");
      recarregar();
    } catch (falha) {
      falhou(falha);
    }
  }

  async function pagar() {
    if (!pagando) return;
    const { conta, forma } = pagando;
    setPagando(null);
    try {
      await apiContas.pagar(conta.id, forma);
      setMensagem({ tipo: "ok", texto: forma === "caixa"
        ? `Conta paga com o dinheiro da gaveta: virou uma sangria de ${formatarDinheiro(conta.valor)} no caixa.`
        : "Conta marcada como paga." });
      recarregar();
    } catch (falha) {
      falhou(falha);
    }
  }

  async function cancelar(e: FormEvent) {
    e.preventDefault();
    if (!cancelando) return;
    try {
      await apiContas.cancelar(cancelando.id, motivo);
      setCancelando(null);
      setMotivo("");
      setMensagem({ tipo: "ok", texto: "Conta cancelada." });
      recarregar();
    } catch (falha) {
      falhou(falha);
    }
  }

  const r = resumo ?? { vencidas: 0, valor_vencidas: 0, vence_hoje: 0, valor_hoje: 0, proximos_7_dias: 0 };
  return (
    <section className="tela-contas">
      <div className="grade-resumo">
        <div className="cartao cartao-numero">
          <div className="cartao-numero-rotulo">Vencidas</div>
          <div className="cartao-numero-valor alerta">{formatarDinheiro(r.valor_vencidas)}</div>
          <div className="cartao-numero-detalhe">{`${r.vencidas} conta(s)`}</div>
        </div>
        <div className="cartao cartao-numero">
          <div className="cartao-numero-rotulo">Vencem hoje</div>
          <div className="cartao-numero-valor">{formatarDinheiro(r.valor_hoje)}</div>
          <div className="cartao-numero-detalhe">{`${r.vence_hoje} hoje · ${r.proximos_7_dias ?? 0} nos próximos 7 dias`}</div>
        </div>
        <div className="cartao cartao-numero" aria-label="Fluxo de caixa do mês">
          <div className="cartao-numero-rotulo">Fluxo do mês (até hoje)</div>
          {fluxo ? (
            <>
              <div className={`cartao-numero-valor ${fluxo.saldo < 0 ? "negativo" : "positivo"}`}>{formatarDinheiro(fluxo.saldo)}</div>
              <div className="cartao-numero-detalhe">
                {`Entrou ${formatarDinheiro(fluxo.vendas_recebidas + fluxo.crediario_recebido)} · saiu ${formatarDinheiro(fluxo.contas_pagas)}`}
              </div>
              <div className="cartao-numero-detalhe">
                {`Próximos 30 dias: a receber ${formatarDinheiro(fluxo.a_receber_30)} · a pagar ${formatarDinheiro(fluxo.a_pagar_30)}`}
              </div>
            </>
          ) : <p className="nota">Só o gerente ou o dono veem o fluxo.</p>}
        </div>
      </div>
      {mensagem ? <Mensagem tipo={mensagem.tipo}>{mensagem.texto}</Mensagem> : null}
      <div className="cartao">
        <div className="secao-topo">
          <div>
            <h2>Contas a pagar</h2>
            <p className="nota">A nota do fornecedor lança as duplicatas sozinha (Estoque › Entrada pela nota).</p>
          </div>
          <button type="button" className="botao-primario com-icone" onClick={() => setNovaAberta(!novaAberta)}><Mais /> Lançar conta</button>
        </div>
        {novaAberta ? (
          <form className="linha-campos quebra" aria-label="Nova conta" onSubmit={lancar}>
            <CampoRotulado id="conta-descricao" rotulo="Descrição">
              <input id="conta-descricao" className="entrada" maxLength={80} value={descricao}
                onChange={(e) => setDescricao(e.target.value)} />
            </CampoRotulado>
            <CampoRotulado id="conta-fornecedor" rotulo="Fornecedor (opcional)">
              <input id="conta-fornecedor" className="entrada" maxLength={80} value={fornecedor}
                onChange={(e) => setFornecedor(e.target.value)} />
            </CampoRotulado>
            <CampoRotulado id="conta-vencimento" rotulo="Vencimento">
              <input id="conta-vencimento" type="date" className="entrada" value={vencimento}
                onChange={(e) => setVencimento(e.target.value)} />
            </CampoRotulado>
            <CampoRotulado id="conta-valor" rotulo="Valor (R$)">
              <input id="conta-valor" className="entrada direita" inputMode="decimal" value={valor}
                onChange={(e) => setValor(e.target.value)} />
            </CampoRotulado>
            <CampoRotulado id="conta-vezes" rotulo="Repetir (meses)">
              <select id="conta-vezes" className="entrada" value={vezes} onChange={(e) => setVezes(e.target.value)}>
                {Array.from({ length: 12 }, (_, i) => i + 1).map((n) => (
                  <option key={n} value={String(n)}>{n === 1 ? "Só esta" : `${n} meses`}</option>
                ))}
              </select>
            </CampoRotulado>
            <button type="submit" className="botao-primario">Lançar</button>
          </form>
        ) : null}
        {cancelando ? (
          <form className="cancelar-conta" aria-label="Cancelar conta" onSubmit={cancelar}>
            <CampoRotulado id="conta-motivo" rotulo={`Por que cancelar a conta nº ${cancelando.id}?`}>
              <input id="conta-motivo" className="entrada" maxLength={120} value={motivo} onChange={(e) => setMotivo(e.target.value)} />
            </CampoRotulado>
            <div className="linha-botoes">
              <button type="submit" className="botao-primario destrutivo">Cancelar conta</button>
              <button type="button" className="botao-secundario" onClick={() => setCancelando(null)}>Voltar</button>
            </div>
          </form>
        ) : null}
        {lista === null ? <p className="nota">Carregando…</p> : lista.length === 0 ? <p className="nota">Nenhuma conta lançada.</p> : (
          <table className="tabela" aria-label="Contas">
            <thead>
              <tr><th>Conta</th><th>Vencimento</th><th className="direita">Valor</th><th>Situação</th><th /></tr>
            </thead>
            <tbody>
              {lista.map((c) => {
                const [tom, rotulo] = situacoesDeConta[c.situacao] ?? ["neutro", c.situacao];
                return (
                  <tr key={c.id}>
                    <td><b>{c.descricao}</b><div className="nota pequena">{c.fornecedor || "—"}</div></td>
                    <td><span className="com-icone"><Calendario /> {textoData(c.vencimento)}</span></td>
                    <td className="direita"><b>{formatarDinheiro(c.valor)}</b></td>
                    <td>
                      <Pilula tom={tom}>{rotulo}</Pilula>
                      {c.situacao === "paga" && c.paga_em
                        ? <div className="nota pequena">{`em ${c.paga_em}${c.forma === "caixa" ? " · da gaveta" : ""}`}</div> : null}
                    </td>
                    <td className="direita">
                      {!contaAberta(c.situacao) ? null : pagando?.conta.id === c.id ? (
                        <div role="alertdialog" aria-label="Confirmar pagamento" className="confirmacao">
                          <span>{perguntaDePagamento(pagando.forma, c.valor)}</span>
                          <button type="button" className="botao-primario pequeno" onClick={pagar}>Sim, paga</button>
                          <button type="button" className="botao-secundario pequeno" onClick={() => setPagando(null)}>Voltar</button>
                        </div>
                      ) : (
                        <div className="linha-botoes fim">
                          <button type="button" className="botao-secundario pequeno"
                            onClick={() => setPagando({ conta: c, forma: "fora" })}>Paguei (banco/PIX)</button>
                          <button type="button" className="botao-secundario pequeno com-icone"
                            onClick={() => setPagando({ conta: c, forma: "caixa" })}><IconeDoMenu tela="caixa" /> Pagar da gaveta</button>
                          <button type="button" className="botao-link texto-erro"
                            onClick={() => { setCancelando(c); setMotivo(""); }}>Cancelar</button>
                        </div>
                      )}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
      </div>
    </section>
  );
}
