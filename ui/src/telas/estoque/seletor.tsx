// The product picker of the stock and label screens: a search that a barcode
// reader completes in one step.
import { useState, type FormEvent } from "react";
import { apiProdutos, type Produto, type ProdutoDaLista } from "../../shell/api";
import { textoDoErro } from "../../shell/erros";

export function SeletorProduto(props: { id: string; aoEscolher: (p: Produto) => void; aoErro: (texto: string) => void }) {
  const [texto, setTexto] = useState("");
  const [resultados, setResultados] = useState<ProdutoDaLista[] | null>(null);

  const escolher = (p: Produto) => {
    props.aoEscolher(p);
    setTexto("");
    setResultados(null);
  };

  async function buscar(e: FormEvent) {
    e.preventDefault();
    const t = texto.trim();
    if (t === "") return;
    try {
      const ativos = (await apiProdutos.listar(t)).filter((p) => p.ativo);
      if (ativos.length === 1 && /^[\p{L}\p{N}]{1,20}$/u.test(t)) {
        const p = await apiProdutos.obter(ativos[0].id);
        if (p.variacoes.some((v) => v.codigo === t.toUpperCase())) {
          escolher(p);
          return;
        }
      }
      setResultados(ativos);
    } catch (falha) {
      props.aoErro(textoDoErro(falha));
    }
  }

  async function abrir(id: number) {
    try {
      escolher(await apiProdutos.obter(id));
    } catch (falha) {
      props.aoErro(textoDoErro(falha));
    }
  }

  return (
    <div className="seletor-produto">
      <form role="search" className="busca" onSubmit={buscar}>
        <label htmlFor={props.id} className="so-leitor">Buscar produto</label>
        <input id={props.id} className="entrada" maxLength={60} autoComplete="off" value={texto}
          placeholder="Passe o código de barras ou digite parte do nome" onChange={(e) => setTexto(e.target.value)} />
        <button type="submit" className="botao-secundario">Buscar</button>
      </form>
      {resultados !== null ? (
        <ul className="resultados" aria-label="Produtos encontrados">
          {resultados.length === 0 ? <li className="nota">Nenhum produto ativo encontrado.</li> : null}
          {resultados.slice(0, 20).map((p) => (
            <li key={p.id}>
              <button type="button" className="resultado" onClick={() => abrir(p.id)}>
                {p.descricao}
                <span className="nota">
                  {` ${p.categoria} · ${p.variacoes} ${p.variacoes === 1 ? "variação" : "variações"} · estoque ${p.estoque}`}
                </span>
              </button>
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}
