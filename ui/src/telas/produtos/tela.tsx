// The products screen: the catalogue list with its search, and the product
// form with the grid, the wholesale price, the photo and the categories.
import { useCallback, useEffect, useState, type FormEvent } from "react";
import {
  apiProdutos, type Categoria, type DadosProduto, type Produto, type ProdutoDaLista, type Sessao,
} from "../../shell/api";
import { formatarDinheiro, lerDinheiro } from "../../shell/ajudantes";
import { CampoRotulado, Mensagem, Pilula } from "../../shell/widgets";
import { BotaoExcluirCadastro, type Aviso } from "../excluir_cadastro";
import { CartaoGrade } from "./grade";
import { FotoDoProduto } from "./foto";
import {
  lerQuantidade, linhaNova, margemDoPreco, margemDosTextos, montarGrade, nomeDeCategoria, validarNomeCategoria,
  chaveDaGrade, type LinhaGrade,
} from "./regras_produtos";
import { useFalha, useListaRecusavel } from "../../shell/falha";

interface Rascunho {
  id: number | null;
  descricao: string;
  categoriaId: number;
  preco: string;
  custo: string;
  garantia: string;
  ativo: boolean;
  atacadoPreco: string;
  atacadoMinimo: string;
  tamanhos: string;
  cores: string;
  variacoes: LinhaGrade[];
}

const GARANTIAS: [string, string][] = [["", "Só a garantia legal"], ["3", "3 meses"], ["6", "6 meses"],
  ["12", "12 meses"], ["24", "24 meses"]];

// Two decimals with a comma, no "R$" and no thousands separators.
const textoDinheiro = (centavos: number) => (centavos / 100).toFixed(2).replace(".", ",");

const distintosNaoVazios = (vs: string[]) => vs.filter((v, i) => v !== "" && vs.indexOf(v) === i).join(", ");

function rascunhoNovo(categorias: Categoria[]): Rascunho {
  return { id: null, descricao: "", categoriaId: categorias[0]?.id ?? 1, preco: "", custo: "", garantia: "",
    ativo: true, atacadoPreco: "", atacadoMinimo: "", tamanhos: "", cores: "", variacoes: [linhaNova("", "")] };
}

function rascunhoDe(p: Produto): Rascunho {
  return {
    id: p.id, descricao: p.descricao, categoriaId: p.categoria_id, preco: textoDinheiro(p.preco),
    custo: textoDinheiro(p.custo), garantia: p.garantia_meses ? String(p.garantia_meses) : "", ativo: p.ativo,
    atacadoPreco: p.atacado ? textoDinheiro(p.atacado.preco) : "",
    atacadoMinimo: p.atacado ? String(p.atacado.minimo) : "",
    tamanhos: distintosNaoVazios(p.variacoes.map((v) => v.tamanho)),
    cores: distintosNaoVazios(p.variacoes.map((v) => v.cor)),
    variacoes: p.variacoes.map((v) => ({
      chave: chaveDaGrade(v.tamanho, v.cor), id: v.id, tamanho: v.tamanho, cor: v.cor, codigo: v.codigo,
      saldo: v.saldo, fora: v.fora, estoqueInicial: "0", minimo: String(v.estoque_minimo), ativa: v.ativa,
    })),
  };
}

// The form's texts as the command takes them, or the sentence that stops the save.
function dadosParaSalvar(r: Rascunho): DadosProduto | string {
  const preco = lerDinheiro(r.preco);
  if (preco === null) return "Preço de venda inválido: use números como 49,90.";
  const custo = r.custo.trim() === "" ? 0 : lerDinheiro(r.custo);
  if (custo === null) return "Custo inválido: use números como 22,40.";
  const atacadoPreco = r.atacadoPreco.trim() === "" ? null : lerDinheiro(r.atacadoPreco);
  const atacadoMinimo = r.atacadoMinimo.trim() === "" ? null : Number(r.atacadoMinimo.trim());
  if ((atacadoPreco === null) !== (atacadoMinimo === null) || (atacadoMinimo !== null && !Number.isInteger(atacadoMinimo)))
    return "Preço de atacado: preencha o preço e a quantidade mínima (ou deixe os dois em branco).";
  return {
    descricao: r.descricao, categoria_id: r.categoriaId, preco, custo,
    garantia_meses: r.garantia === "" ? null : Number(r.garantia), ativo: r.ativo,
    atacado: atacadoPreco !== null && atacadoMinimo !== null ? { preco: atacadoPreco, minimo: atacadoMinimo } : null,
    variacoes: r.variacoes.map((l) => ({
      id: l.id, tamanho: l.tamanho, cor: l.cor,
      codigo: l.id === null && l.codigo.trim() !== "" ? l.codigo.trim() : null,
      estoque_minimo: lerQuantidade(l.minimo),
      estoque_inicial: l.id === null ? lerQuantidade(l.estoqueInicial) : 0,
      ativa: l.ativa,
    })),
  };
}

function situacao(p: ProdutoDaLista) {
  if (p.estoque <= 0) return <Pilula tom="erro">Sem estoque</Pilula>;
  if (p.em_alerta === 1) return <Pilula tom="aviso">1 variação baixa</Pilula>;
  if (p.em_alerta > 1) return <Pilula tom="aviso">{`${p.em_alerta} variações baixas`}</Pilula>;
  return <Pilula tom="ok">Em dia</Pilula>;
}

export function TelaProdutos(props: { usuario: Sessao; aoSessaoPerdida: () => void }) {
  const gerencia = props.usuario.perfil === "gerente" || props.usuario.perfil === "dono";
  const dono = props.usuario.perfil === "dono";
  const { aoSessaoPerdida } = props;
  const [categorias, setCategorias] = useState<Categoria[]>([]);
  const [busca, setBusca] = useState("");
  const [rascunho, setRascunho] = useState<Rascunho | null>(null);
  const [mensagem, setMensagem] = useState<Aviso | null>(null);
  const [novaCategoria, setNovaCategoria] = useState<string | null>(null);
  const [salvando, setSalvando] = useState(false);

  const falhou = useFalha(aoSessaoPerdida, setMensagem);

  // The list refused (a station keeps no catalogue): nothing to load, nothing to add here.
  const { lista, recusada, buscar } = useListaRecusavel<ProdutoDaLista>(apiProdutos.listar, falhou);
  const lerCategorias = useCallback(() => apiProdutos.categorias().then((c) => { setCategorias(c); return c; }), []);

  // A message from the bottom of a long form must not pass unseen.
  useEffect(() => {
    if (mensagem) document.querySelector(".tela-produtos .mensagem")?.scrollIntoView?.({ block: "nearest" });
  }, [mensagem]);

  useEffect(() => {
    lerCategorias().catch(falhou);
    buscar("");
  }, [lerCategorias, buscar, falhou]);

  // A new product opened before the categories arrived starts in the first
  // real category once they do, never in an id the store may not have.
  useEffect(() => {
    setRascunho((r) => r && r.id === null && categorias[0] && !categorias.some((c) => c.id === r.categoriaId)
      ? { ...r, categoriaId: categorias[0].id } : r);
  }, [categorias]);

  const abrir = async (id: number) => {
    setMensagem(null);
    try {
      setRascunho(rascunhoDe(await apiProdutos.obter(id)));
    } catch (falha) {
      falhou(falha);
    }
  };

  if (!rascunho) {
    return (
      <section className="tela-produtos">
        <div className="tela-topo">
          <h1>Produtos e grade</h1>
          <form role="search" className="busca" onSubmit={(e) => { e.preventDefault(); buscar(busca); }}>
            <label htmlFor="busca-produto" className="so-leitor">Buscar produto</label>
            <input id="busca-produto" className="entrada" maxLength={60} value={busca}
              placeholder="Buscar pela descrição ou passar o código de barras" onChange={(e) => setBusca(e.target.value)} />
            <button type="submit" className="botao-secundario">Buscar</button>
          </form>
          {gerencia && !recusada ? (
            <button type="button" className="botao-primario"
              onClick={() => { setMensagem(null); setRascunho(rascunhoNovo(categorias)); }}>Novo produto</button>
          ) : null}
        </div>
        {mensagem ? <Mensagem tipo={mensagem.tipo}>{mensagem.texto}</Mensagem> : null}
        {recusada && lista === null ? null : <div className="cartao">
          {lista === null ? (
            <p className="nota">Carregando produtos…</p>
          ) : lista.length === 0 ? (
            <p className="nota">
              {busca.trim() !== "" ? "Nenhum produto encontrado com essa busca."
                : gerencia ? "Nenhum produto cadastrado ainda. Clique em \"Novo produto\"."
                  : "Nenhum produto cadastrado ainda. Quem cadastra é o gerente ou o dono."}
            </p>
          ) : (
            <>
              {lista.length >= 500 ? (
                <p className="nota">
                  A lista mostra os 500 primeiros produtos. Para achar os outros, digite parte do nome ou o código na busca.
                </p>
              ) : null}
              <table className="tabela">
                <caption className="so-leitor">Produtos da loja</caption>
                <thead>
                  <tr><th>Produto</th><th>Categoria</th><th>Preço</th><th>Margem</th><th>Variações</th><th>Estoque</th>
                    <th>Situação</th></tr>
                </thead>
                <tbody>
                  {lista.map((p) => (
                    <tr key={p.id} className={p.ativo ? undefined : "inativo"}>
                      <td>
                        <button type="button" className="botao-link" aria-label={`Abrir ${p.descricao}`}
                          onClick={() => abrir(p.id)}>{p.descricao}</button>
                        {p.ativo ? null : " (inativo)"}
                      </td>
                      <td>{p.categoria}</td>
                      <td>{formatarDinheiro(p.preco)}</td>
                      <td>{margemDoPreco(p.preco, p.custo)}</td>
                      <td>{p.variacoes}</td>
                      <td>{p.estoque}</td>
                      <td>{situacao(p)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </>
          )}
        </div>}
      </section>
    );
  }

  const r = rascunho;
  const mudar = (parte: Partial<Rascunho>) => setRascunho((atual) => (atual ? { ...atual, ...parte } : atual));
  const montar = () => setRascunho((a) => (a ? { ...a, variacoes: montarGrade(a.tamanhos, a.cores, a.variacoes) } : a));
  const categoriaEscolhida = categorias.find((c) => c.id === r.categoriaId);

  async function salvar(e: FormEvent) {
    e.preventDefault();
    setMensagem(null);
    const dados = dadosParaSalvar(r);
    if (typeof dados === "string") {
      setMensagem({ tipo: "erro", texto: dados });
      return;
    }
    setSalvando(true);
    try {
      const id = await apiProdutos.salvar(r.id, dados);
      setRascunho(rascunhoDe(await apiProdutos.obter(id)));
      buscar(busca);
      setMensagem({ tipo: "ok", texto: r.id === null ? "Produto cadastrado." : "Produto salvo." });
    } catch (falha) {
      falhou(falha);
    } finally {
      setSalvando(false);
    }
  }

  async function criarCategoria() {
    try {
      const nova = await apiProdutos.criarCategoria(novaCategoria ?? "");
      await lerCategorias();
      mudar({ categoriaId: nova.id });
      setNovaCategoria(null);
      setMensagem({ tipo: "ok", texto: `Categoria "${nova.nome}" criada.` });
    } catch (falha) {
      falhou(falha);
    }
  }

  const erroCategoria = novaCategoria !== null ? validarNomeCategoria(novaCategoria) : null;
  const ficaCategoria = novaCategoria !== null ? nomeDeCategoria(novaCategoria) : "";

  return (
    <section className="tela-produtos">
      <div className="tela-topo">
        <button type="button" className="botao-secundario"
          onClick={() => { setRascunho(null); setMensagem(null); setNovaCategoria(null); }}>Voltar à lista</button>
        <h1>{r.id === null ? "Novo produto" : r.descricao}</h1>
        {gerencia ? null : <Pilula tom="neutro">Somente consulta</Pilula>}
      </div>
      {mensagem ? <Mensagem tipo={mensagem.tipo}>{mensagem.texto}</Mensagem> : null}
      <form aria-label="Cadastro do produto" onSubmit={salvar} noValidate>
        <fieldset className="cartao dados-produto" disabled={!gerencia}>
          <legend className="so-leitor">Dados do produto</legend>
          <div className="largura-2">
            <CampoRotulado id="produto-descricao" rotulo="Descrição">
              <input id="produto-descricao" className="entrada" maxLength={120} value={r.descricao}
                onChange={(e) => mudar({ descricao: e.target.value })} />
            </CampoRotulado>
          </div>
          <CampoRotulado id="produto-categoria" rotulo="Categoria">
            <div className="linha-categoria">
              <select id="produto-categoria" className="entrada" value={r.categoriaId}
                onChange={(e) => mudar({ categoriaId: Number(e.target.value) })}>
                {[...categorias].sort((a, b) => a.nome.localeCompare(b.nome, "pt-BR")).map((c) => (
                  <option key={c.id} value={c.id}>{c.nome}</option>
                ))}
              </select>
              {dono ? (
                <button type="button" className="botao-secundario" aria-label="Nova categoria" title="Nova categoria"
                  onClick={() => setNovaCategoria("")}>+</button>
              ) : null}
              {dono && categoriaEscolhida && !categoriaEscolhida.de_fabrica ? (
                <BotaoExcluirCadastro qual="categoria" id={categoriaEscolhida.id} compacto
                  nome={`a categoria ${categoriaEscolhida.nome}`} rotulo="Excluir categoria" aoAvisar={setMensagem}
                  aoExcluir={() => lerCategorias().then((c) => { if (c[0]) mudar({ categoriaId: c[0].id }); }, falhou)} />
              ) : null}
            </div>
          </CampoRotulado>
          <CampoRotulado id="produto-preco" rotulo="Preço de venda (R$)">
            <input id="produto-preco" className="entrada" inputMode="decimal" placeholder="49,90" value={r.preco}
              onChange={(e) => mudar({ preco: e.target.value })} />
          </CampoRotulado>
          <CampoRotulado id="produto-custo" rotulo="Custo (R$)" dica={`Margem: ${margemDosTextos(r.preco, r.custo)}`}>
            <input id="produto-custo" className="entrada" inputMode="decimal" placeholder="22,40" value={r.custo}
              onChange={(e) => mudar({ custo: e.target.value })} />
          </CampoRotulado>
          <CampoRotulado id="produto-garantia" rotulo="Garantia extra"
            dica="Além da garantia legal: 30 dias (não durável) ou 90 dias (durável).">
            <select id="produto-garantia" className="entrada" value={r.garantia}
              onChange={(e) => mudar({ garantia: e.target.value })}>
              {GARANTIAS.some(([v]) => v === r.garantia) ? null : <option value={r.garantia}>{`${r.garantia} meses`}</option>}
              {GARANTIAS.map(([v, t]) => <option key={v} value={v}>{t}</option>)}
            </select>
          </CampoRotulado>
          <CampoRotulado id="produto-atacado-preco" rotulo="Preço de atacado (R$, opcional)"
            dica="Vale somando tamanhos e cores do produto.">
            <input id="produto-atacado-preco" className="entrada direita" inputMode="decimal" placeholder="34,90"
              value={r.atacadoPreco} onChange={(e) => mudar({ atacadoPreco: e.target.value })} />
          </CampoRotulado>
          <CampoRotulado id="produto-atacado-minimo" rotulo="A partir de (peças)">
            <input id="produto-atacado-minimo" className="entrada" inputMode="numeric" placeholder="6"
              value={r.atacadoMinimo} onChange={(e) => mudar({ atacadoMinimo: e.target.value })} />
          </CampoRotulado>
          <label className="marcador largura-3">
            <input type="checkbox" checked={r.ativo} onChange={(e) => mudar({ ativo: e.target.checked })} />
            Produto ativo (aparece no caixa)
          </label>
        </fieldset>
        {novaCategoria !== null ? (
          <div className="cartao nova-categoria" role="dialog" aria-label="Nova categoria">
            <h3>Nova categoria</h3>
            <div className="linha-categoria">
              <CampoRotulado id="nome-categoria" rotulo="Nome da categoria">
                <input id="nome-categoria" className="entrada" maxLength={60} autoFocus value={novaCategoria}
                  onChange={(e) => setNovaCategoria(e.target.value)}
                  onKeyDown={(e) => {
                    if (e.key === "Enter") { e.preventDefault(); criarCategoria(); }
                    if (e.key === "Escape") setNovaCategoria(null);
                  }} />
              </CampoRotulado>
              <button type="button" className="botao-primario" disabled={erroCategoria !== null} onClick={criarCategoria}>
                Criar categoria
              </button>
              <button type="button" className="botao-secundario" onClick={() => setNovaCategoria(null)}>Cancelar</button>
            </div>
            <p className="nota">
              {novaCategoria.trim() !== "" && erroCategoria ? <span className="erro">{erroCategoria}</span>
                : ficaCategoria !== "" ? <>Vai ficar: <b>{ficaCategoria}</b></>
                : "Cada palavra começa com letra maiúscula. Ex.: \"capas de chuva\" vira \"Capas De Chuva\"."}
            </p>
          </div>
        ) : null}
        <CartaoGrade tamanhos={r.tamanhos} cores={r.cores} linhas={r.variacoes} somenteLeitura={!gerencia}
          aoMudarTextos={mudar} aoMontar={montar}
          aoMudarLinha={(i, parte) => setRascunho((a) => a && {
            ...a, variacoes: a.variacoes.map((l, j) => (j === i ? { ...l, ...parte } : l)) })} />
        {r.id !== null ? <FotoDoProduto produtoId={r.id} podeAlterar={gerencia} aoAvisar={setMensagem} /> : null}
        {gerencia ? (
          <div className="linha-rodape">
            {r.id !== null ? (
              <BotaoExcluirCadastro qual="produto" id={r.id} nome="este produto" aoAvisar={setMensagem}
                aoExcluir={() => { setRascunho(null); buscar(busca); }} />
            ) : <span />}
            <button type="submit" className="botao-primario" disabled={salvando}>
              {salvando ? "Salvando…" : r.id === null ? "Cadastrar produto" : "Salvar produto"}
            </button>
          </div>
        ) : null}
      </form>
    </section>
  );
}
