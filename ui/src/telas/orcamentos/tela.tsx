// The quotes screen: the list of quotes made at the till and one quote's
// detail, from which it goes to the till, is cancelled or printed.
import { useCallback, useEffect, useState } from "react";
import { apiOrcamentos, type OrcamentoDaLista, type OrcamentoLido } from "../../shell/api";
import { formatarDinheiro, textoData } from "../../shell/ajudantes";
import { Mensagem, Pilula } from "../../shell/widgets";
import { useFalha } from "../../shell/falha";

const SELOS = {
  aberto: ["aviso", "Aberto"],
  vencido: ["erro", "Vencido"],
  vendido: ["ok", "Vendido"],
  cancelado: ["neutro", "Cancelado"],
} as const;

function Selo(props: { situacao: OrcamentoDaLista["situacao"] }) {
  const [tom, texto] = SELOS[props.situacao] ?? SELOS.cancelado;
  return <Pilula tom={tom}>{texto}</Pilula>;
}

export function TelaOrcamentos(props: { aoSessaoPerdida: () => void; aoVenderNoCaixa: (id: number) => void }) {
  const { aoSessaoPerdida } = props;
  const [lista, setLista] = useState<OrcamentoDaLista[] | null>(null);
  const [escolhido, setEscolhido] = useState<OrcamentoLido | null>(null);
  const [mensagem, setMensagem] = useState<{ tipo: "ok" | "erro"; texto: string } | null>(null);

  const falhou = useFalha(aoSessaoPerdida, setMensagem);

  const recarregar = useCallback(() => apiOrcamentos.listar().then(setLista, falhou), [falhou]);
  useEffect(() => {
    recarregar();
  }, [recarregar]);

  async function abrir(id: number) {
    try {
      setEscolhido(await apiOrcamentos.obter(id));
      setMensagem(null);
    } catch (falha) {
      falhou(falha);
    }
  }

  async function cancelar(o: OrcamentoLido) {
    try {
      await apiOrcamentos.cancelar(o.id);
      setMensagem({ tipo: "ok", texto: `Orçamento nº ${o.id} cancelado. As peças reservadas voltaram para a prateleira.` });
      setEscolhido(await apiOrcamentos.obter(o.id));
      recarregar();
    } catch (falha) {
      falhou(falha);
    }
  }

  async function imprimir(o: OrcamentoLido) {
    try {
      await apiOrcamentos.imprimir(o.id);
      setMensagem({ tipo: "ok", texto: "Orçamento enviado para a impressora." });
    } catch (falha) {
      falhou(falha);
    }
  }

  const o = escolhido;
  return (
    <section className="tela-orcamentos clientes-colunas">
      <div className="cartao clientes-lista">
        <h1>Orçamentos e reservas</h1>
        <p className="nota">Para criar: no Caixa, passe as peças e toque em "Salvar como orçamento".</p>
        {lista === null ? (
          <p className="nota">Carregando…</p>
        ) : lista.length === 0 ? (
          <p className="nota">Nenhum orçamento ainda.</p>
        ) : (
          <ul className="lista-clientes">
            {lista.map((r) => (
              <li key={r.id}>
                <button type="button" className="cliente-linha" aria-pressed={o?.id === r.id} onClick={() => abrir(r.id)}>
                  <span className="cliente-nome">{`nº ${r.id} · ${r.cliente}`}</span>
                  <span className="cliente-aberto">
                    {`${r.pecas} peça(s) · válido até ${textoData(r.validade)}${r.reservar ? " · peças separadas" : ""}`}
                  </span>
                  <span className="linha-botoes"><Selo situacao={r.situacao} /><b>{formatarDinheiro(r.total)}</b></span>
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
      <div className="clientes-detalhe">
        {mensagem ? <Mensagem tipo={mensagem.tipo}>{mensagem.texto}</Mensagem> : null}
        {!o ? (
          <p className="cartao nota">Escolha um orçamento na lista.</p>
        ) : (
          <section className="cartao" aria-label={`Orçamento nº ${o.id}`}>
            <h2>{`Orçamento nº ${o.id} · ${o.cliente}`}</h2>
            <div className="nota">{`Feito em ${o.criado_em} por ${o.usuario} · válido até ${textoData(o.validade)}`}</div>
            <div><Selo situacao={o.situacao} /></div>
            <ul className="lista-aniversariantes">
              {o.itens.map((i) => (
                <li key={i.variacao_id}>
                  <span>{`${i.quantidade} × ${i.descricao} · ${i.variacao}`}</span>
                  <span>{formatarDinheiro(i.preco_unitario * i.quantidade)}</span>
                </li>
              ))}
            </ul>
            <b>{`Total ${formatarDinheiro(o.total)}`}</b>
            <p className="nota">O preço orçado vale até a validade. Se o preço do dia estiver menor, o caixa cobra o menor.</p>
            <div className="linha-botoes">
              {o.situacao === "aberto" ? (
                <>
                  <button type="button" className="botao-primario" onClick={() => props.aoVenderNoCaixa(o.id)}>
                    Vender no caixa
                  </button>
                  <button type="button" className="botao-primario botao-perigo" onClick={() => cancelar(o)}>
                    Cliente desistiu
                  </button>
                </>
              ) : null}
              <button type="button" className="botao-secundario" onClick={() => imprimir(o)}>Imprimir</button>
            </div>
          </section>
        )}
      </div>
    </section>
  );
}
