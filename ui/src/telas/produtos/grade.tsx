// The grid card: the sizes and colours, the stock matrix and the variations' table.
import { Fragment } from "react";
import { CampoRotulado } from "../../shell/widgets";
import { numeroOuZero, rotuloVariacao, type LinhaGrade } from "./regras_produtos";

export function NumeroEstoque(props: { valor: number; minimo: number }) {
  const tom = props.valor <= 0 ? "zerado" : props.valor <= props.minimo ? "baixo" : "normal";
  return <span className={`numero-estoque ${tom}`}>{props.valor}</span>;
}

const estoqueDaLinha = (l: LinhaGrade) => (l.id === null ? numeroOuZero(l.estoqueInicial) : l.saldo);

function distintos(valores: string[]): string[] {
  return valores.filter((v, i) => valores.indexOf(v) === i);
}

export function CartaoGrade(props: {
  tamanhos: string;
  cores: string;
  linhas: LinhaGrade[];
  somenteLeitura: boolean;
  aoMudarTextos: (parte: { tamanhos?: string; cores?: string }) => void;
  aoMontar: () => void;
  aoMudarLinha: (i: number, parte: Partial<LinhaGrade>) => void;
}) {
  const { linhas } = props;
  const tamanhos = distintos(linhas.map((l) => l.tamanho));
  const cores = distintos(linhas.map((l) => l.cor));
  return (
    <section className="cartao grade">
      <h3>Grade: tamanho × cor</h3>
      <div className="grade-topo">
        <CampoRotulado id="produto-tamanhos" rotulo="Tamanhos (separe por vírgula)">
          <input id="produto-tamanhos" className="entrada" placeholder="P, M, G, GG ou 36, 38, 40"
            disabled={props.somenteLeitura} value={props.tamanhos}
            onChange={(e) => props.aoMudarTextos({ tamanhos: e.target.value })} onBlur={props.aoMontar} />
        </CampoRotulado>
        <CampoRotulado id="produto-cores" rotulo="Cores (separe por vírgula)">
          <input id="produto-cores" className="entrada" placeholder="Preta, Branca, Mescla"
            disabled={props.somenteLeitura} value={props.cores}
            onChange={(e) => props.aoMudarTextos({ cores: e.target.value })} onBlur={props.aoMontar} />
        </CampoRotulado>
        <button type="button" className="botao-secundario" disabled={props.somenteLeitura} onClick={props.aoMontar}>
          Montar grade
        </button>
      </div>
      <table className="matriz" aria-label="Estoque por tamanho e cor">
        <thead>
          <tr>
            <th>Cor</th>
            {tamanhos.map((t) => <th key={t}>{t || "Único"}</th>)}
          </tr>
        </thead>
        <tbody>
          {cores.map((c) => (
            <tr key={c}>
              <th scope="row">{c || "—"}</th>
              {tamanhos.map((t) => {
                const l = linhas.find((x) => x.tamanho === t && x.cor === c);
                return (
                  <td key={t}>
                    {l ? (
                      <>
                        <NumeroEstoque valor={estoqueDaLinha(l)} minimo={numeroOuZero(l.minimo)} />
                        <span className="nota">{` mín. ${numeroOuZero(l.minimo)}`}</span>
                      </>
                    ) : <span className="nota">—</span>}
                  </td>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
      <p className="nota legenda">
        <NumeroEstoque valor={0} minimo={2} /> sem estoque <NumeroEstoque valor={2} minimo={2} /> no mínimo ou abaixo
      </p>
      <table className="tabela variacoes">
        <caption className="so-leitor">Variações</caption>
        <thead>
          <tr><th>Variação</th><th>Código de barras</th><th>Estoque</th><th>Mínimo</th><th>Ativa</th></tr>
        </thead>
        <tbody>
          {linhas.map((l, i) => {
            const rotulo = rotuloVariacao(l.tamanho, l.cor);
            return (
              <tr key={l.id ?? `novo-${l.chave}`}>
                <td>{rotulo}</td>
                <td>
                  {l.id === null ? (
                    <input className="entrada" aria-label={`Código de ${rotulo}`} placeholder="Em branco: gera automático"
                      maxLength={20} disabled={props.somenteLeitura} value={l.codigo}
                      onChange={(e) => props.aoMudarLinha(i, { codigo: e.target.value })} />
                  ) : l.codigo}
                </td>
                <td>
                  {l.id === null ? (
                    <input className="entrada curta" aria-label={`Estoque inicial de ${rotulo}`} inputMode="numeric"
                      disabled={props.somenteLeitura} value={l.estoqueInicial}
                      onChange={(e) => props.aoMudarLinha(i, { estoqueInicial: e.target.value })} />
                  ) : (
                    <Fragment>
                      <NumeroEstoque valor={l.saldo} minimo={numeroOuZero(l.minimo)} />
                      {l.fora > 0 ? <div className="aviso-texto">{`${l.fora} fora (condicional/reserva)`}</div> : null}
                    </Fragment>
                  )}
                </td>
                <td>
                  <input className="entrada curta" aria-label={`Estoque mínimo de ${rotulo}`} inputMode="numeric"
                    disabled={props.somenteLeitura} value={l.minimo}
                    onChange={(e) => props.aoMudarLinha(i, { minimo: e.target.value })} />
                </td>
                <td>
                  <input type="checkbox" aria-label={`${rotulo} ativa`} disabled={props.somenteLeitura} checked={l.ativa}
                    onChange={(e) => props.aoMudarLinha(i, { ativa: e.target.checked })} />
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </section>
  );
}
