// The day panel: greeting and date, the alerts of late consignments and
// bills, today's numbers for managers and owners, and shortcut cards.
import { useEffect, useState } from "react";
import { apiCondicionais, apiContas, apiRelatorios, type Sessao } from "../../shell/api";
import { formatarDinheiro, rotulosFormaPagamento, temAcesso } from "../../shell/ajudantes";
import { textoDoErro } from "../../shell/erros";
import { IconeDoMenu } from "../../shell/icones";
import type { TelaId } from "../../shell/menu";
import { CartaoNumero, Mensagem } from "../../shell/widgets";
import {
  avisoCondicionais, avisoContas, comparacaoComOntem, contagem, dataPorExtenso, saudacao, type ResumoContas,
} from "../relatorios/regras_relatorios";

export interface PainelDia {
  vendas: number;
  faturamento: number;
  pecas: number;
  ticket_medio: number;
  ontem_ate_agora: number;
  por_forma: { forma: string; valor: number }[];
  mais_vendidos: { descricao: string; pecas: number; receita: number }[];
  crediario_vencido: number;
  clientes_em_atraso: number;
  estoque_em_alerta: number;
  caixa_aberto: boolean;
}

export const rotuloDaForma = (forma: string) => rotulosFormaPagamento.find(([f]) => f === forma)?.[1] ?? forma;

const ATALHOS: ReadonlyArray<{ tela: TelaId; titulo: string; texto: string; gestao?: boolean }> = [
  { tela: "caixa", titulo: "Caixa", texto: "Vender com o leitor de código de barras." },
  { tela: "trocas", titulo: "Trocas", texto: "Troca pelo número do cupom e vale-troca." },
  { tela: "clientes", titulo: "Clientes e crediário", texto: "Parcelas, recebimentos e limite." },
  { tela: "produtos", titulo: "Produtos e grade", texto: "Cadastro, preços e estoque por tamanho e cor." },
  { tela: "relatorios", titulo: "Relatórios", texto: "Vendas, mais vendidos, margem e encalhados.", gestao: true },
];

export function TelaPainel(props: { usuario: Sessao; aoIr: (tela: TelaId) => void }) {
  const { usuario, aoIr } = props;
  const gestao = usuario.perfil === "gerente" || usuario.perfil === "dono";
  const [agora] = useState(() => new Date());
  const [painel, setPainel] = useState<PainelDia | null>(null);
  const [erro, setErro] = useState<string | null>(null);
  const [condicionaisVencidos, setCondicionaisVencidos] = useState(0);
  const [contas, setContas] = useState<ResumoContas | null>(null);

  useEffect(() => {
    apiCondicionais.listar().then((l) => setCondicionaisVencidos(l.filter((c) => c.situacao === "vencido").length), () => {});
    if (temAcesso(usuario, "contas_pagar")) apiContas.resumo().then((r) => setContas(r as ResumoContas), () => {});
    if (gestao) {
      apiRelatorios.painel().then((p) => setPainel(p as PainelDia),
        (falha) => setErro(textoDoErro(falha, "Não foi possível carregar os números de hoje.")));
    }
    // Read once when the screen opens: the panel has no timer.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return (
    <section className="tela-painel">
      <h1>{`${saudacao(agora.getHours())}, ${usuario.nome.split(" ")[0]}`}</h1>
      <p className="nota">{dataPorExtenso(agora)}</p>
      {erro ? <Mensagem tipo="erro">{erro}</Mensagem> : null}
      {condicionaisVencidos > 0 ? (
        <button type="button" className="aviso-botao" onClick={() => aoIr("condicionais")}>
          <Mensagem tipo="erro">{avisoCondicionais(condicionaisVencidos)}</Mensagem>
        </button>
      ) : null}
      {contas && (contas.vencidas > 0 || contas.vence_hoje > 0) ? (
        <button type="button" className="aviso-botao" onClick={() => aoIr("contas")}>
          <Mensagem tipo={contas.vencidas > 0 ? "erro" : "info"}>{avisoContas(contas)}</Mensagem>
        </button>
      ) : null}
      {painel && !erro ? (
        <section aria-label="Números de hoje">
          <h2>Números de hoje</h2>
          {!painel.caixa_aberto ? (
            <Mensagem tipo="info">O caixa deste computador está fechado. Abra o caixa para começar a vender.</Mensagem>
          ) : null}
          <div className="grade-cartoes">
            <CartaoNumero rotulo="Vendido hoje" valor={formatarDinheiro(painel.faturamento)}
              detalhe={comparacaoComOntem(painel.faturamento, painel.ontem_ate_agora)} />
            <CartaoNumero rotulo="Vendas" valor={painel.vendas} detalhe={contagem(painel.pecas, "peça", "peças")} />
            <CartaoNumero rotulo="Ticket médio" valor={formatarDinheiro(painel.ticket_medio)} />
            <CartaoNumero rotulo="Crediário vencido" valor={formatarDinheiro(painel.crediario_vencido)}
              tom={painel.crediario_vencido > 0 ? "alerta" : undefined}
              detalhe={painel.clientes_em_atraso > 0 ? `${painel.clientes_em_atraso} cliente(s) em atraso` : "Ninguém em atraso"} />
          </div>
          <div className="duas-caixas">
            <div className="cartao">
              <h3>Mais vendidos hoje</h3>
              {painel.mais_vendidos.length === 0 ? <p className="nota">Nenhuma venda ainda hoje.</p> : (
                <ol className="lista-numeros">
                  {painel.mais_vendidos.map((m, i) => (
                    <li key={i}>
                      <span>{`${i + 1}. ${m.descricao}`}</span>
                      <span className="nota">{`${m.pecas} pç · ${formatarDinheiro(m.receita)}`}</span>
                    </li>
                  ))}
                </ol>
              )}
            </div>
            <div className="cartao">
              <h3>Recebido hoje por forma</h3>
              {painel.por_forma.length === 0 ? <p className="nota">Nada recebido ainda.</p> : (
                <ul className="lista-numeros">
                  {painel.por_forma.map((f) => (
                    <li key={f.forma}><span>{rotuloDaForma(f.forma)}</span><b>{formatarDinheiro(f.valor)}</b></li>
                  ))}
                </ul>
              )}
              {painel.estoque_em_alerta > 0 ? (
                <button type="button" className="botao-link" onClick={() => aoIr("produtos")}>
                  {`${painel.estoque_em_alerta} tamanho(s)/cor(es) com estoque baixo ou zerado →`}
                </button>
              ) : null}
            </div>
          </div>
        </section>
      ) : null}
      <section aria-label="Atalhos">
        <h2>Atalhos</h2>
        <div className="grade-atalhos">
          {ATALHOS.filter((a) => !a.gestao || gestao).map((a) => (
            <button key={a.tela} type="button" className="cartao atalho" onClick={() => aoIr(a.tela)}>
              <IconeDoMenu tela={a.tela} />
              <b>{a.titulo}</b>
              <span className="nota">{a.texto}</span>
            </button>
          ))}
        </div>
      </section>
    </section>
  );
}
