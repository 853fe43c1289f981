// The purchase invoice's import: the supplier's NF-e XML previewed with one
// decision per item, then brought into stock, with its bills sent to the
// accounts payable.
import { useEffect, useState, type ChangeEvent } from "react";
import { apiContas, apiNotas, apiProdutos, type Categoria, type ItemDaNota, type PreviaNota } from "../../shell/api";
import { formatarDinheiro, textoData } from "../../shell/ajudantes";
import { textoDoErro } from "../../shell/erros";
import { CampoRotulado, Mensagem } from "../../shell/widgets";
import { custoUnitario, decisaoPadrao, montarDecisoes, pecasDaNota, type DecisaoDigitada } from "./regras_nota";

const LIMITE_XML = 3145728;

const plural = (n: number, um: string, varios: string) => `${n} ${n === 1 ? um : varios}`;

function quantidadeDaNota(q: number): string {
  return (q / 10000).toLocaleString("pt-BR", { maximumFractionDigits: 4 });
}

export function ImportacaoNota(props: { aoErro: (texto: string) => void }) {
  const [categorias, setCategorias] = useState<Categoria[]>([]);
  const [xml, setXml] = useState<string | null>(null);
  const [previa, setPrevia] = useState<PreviaNota | null>(null);
  const [decisoes, setDecisoes] = useState<Record<number, DecisaoDigitada>>({});
  const [margem, setMargem] = useState("100");
  const [atualizarCusto, setAtualizarCusto] = useState(true);
  const [mensagem, setMensagem] = useState<{ tipo: "ok" | "erro" | "info"; texto: string } | null>(null);
  const [lancando, setLancando] = useState(false);

  useEffect(() => {
    apiProdutos.categorias().then(setCategorias, () => {});
  }, []);

  const falhou = (falha: unknown) => {
    const texto = textoDoErro(falha);
    setMensagem({ tipo: "erro", texto });
    props.aoErro(texto);
  };

  async function abrir(e: ChangeEvent<HTMLInputElement>) {
    const arquivo = e.target.files?.[0];
    e.target.value = "";
    setMensagem(null);
    if (!arquivo) return;
    if (arquivo.size > LIMITE_XML) {
      setMensagem({ tipo: "erro", texto: "Arquivo grande demais para uma NF-e (máximo 3 MB)." });
      return;
    }
    try {
      const texto = await arquivo.text();
      const p = await apiNotas.previa(texto);
      const m = Number(margem);
      setXml(texto);
      setPrevia(p);
      setDecisoes(Object.fromEntries(p.itens.map((i) => [i.numero, decisaoPadrao(i, Number.isFinite(m) ? m : 0)])));
    } catch (falha) {
      setXml(null);
      setPrevia(null);
      falhou(falha);
    }
  }

  async function lancar() {
    if (!previa || xml === null) return;
    setMensagem(null);
    const lista = montarDecisoes(previa.itens, decisoes);
    if (typeof lista === "string") {
      setMensagem({ tipo: "erro", texto: lista });
      return;
    }
    setLancando(true);
    try {
      const r = await apiNotas.confirmar(xml, lista, atualizarCusto);
      let sufixo = "";
      try {
        const t = await apiContas.daNota(r.notaId);
        if (t > 0) sufixo = ` ${t} ${t === 1 ? "duplicata entrou" : "duplicatas entraram"} no contas a pagar.`;
      } catch {
        // The bills are left out of the message; the stock is in.
      }
      let texto = `Nota ${previa.numero} lançada: ${plural(r.lancados, "item entrou", "itens entraram")} no estoque`;
      if (r.cadastrados > 0) texto += `, ${plural(r.cadastrados, "produto cadastrado", "produtos cadastrados")}`;
      if (r.ignorados > 0) texto += `, ${r.ignorados} fora do estoque`;
      setMensagem({ tipo: "ok", texto: `${texto}.${sufixo}` });
      setPrevia(null);
      setXml(null);
    } catch (falha) {
      falhou(falha);
    } finally {
      setLancando(false);
    }
  }

  const mudar = (numero: number, parte: Partial<DecisaoDigitada>) =>
    setDecisoes((ds) => ({ ...ds, [numero]: { ...ds[numero], ...parte } }));

  return (
    <div className="importacao-nota">
      <div className="cartao">
        <p className="nota">
          Abra o arquivo XML da nota fiscal (NF-e) que o fornecedor mandou por e-mail ou que você baixou no portal da SEFAZ.
          Cada item vira um produto da loja (já cadastrado ou novo) e entra no estoque com o custo da nota. A mesma nota não
          entra duas vezes.
        </p>
        <div className="linha-nota">
          <label className="botao-primario botao-arquivo">
            Abrir XML da nota
            <input type="file" accept=".xml,text/xml,application/xml" onChange={abrir} />
          </label>
          <CampoRotulado id="nota-margem" rotulo="Margem para o preço sugerido (%)">
            <input id="nota-margem" className="entrada curta" inputMode="numeric" value={margem}
              onChange={(e) => setMargem(e.target.value)} />
          </CampoRotulado>
          <label className="marcador">
            <input type="checkbox" checked={atualizarCusto} onChange={(e) => setAtualizarCusto(e.target.checked)} />
            Atualizar o custo dos produtos com o da nota
          </label>
        </div>
      </div>
      {mensagem ? <Mensagem tipo={mensagem.tipo}>{mensagem.texto}</Mensagem> : null}
      {previa ? (
        <section className="cartao previa-nota" aria-label={`Nota ${previa.numero}`}>
          <div className="secao-topo">
            <h2>{`NF-e ${previa.numero} · ${previa.fornecedor}`}</h2>
            <span className="nota">{`Emissão ${textoData(previa.emissao)} · total ${formatarDinheiro(previa.valorTotal)}`}</span>
          </div>
          {previa.aviso ? <Mensagem tipo="info">{previa.aviso}</Mensagem> : null}
          {previa.jaLancada ? (
            <Mensagem tipo="erro">
              {`Esta nota já foi lançada por ${previa.jaLancada.usuario} em ${textoData(previa.jaLancada.quando.slice(0, 10))}.`}
            </Mensagem>
          ) : null}
          <ul className="itens-nota" aria-label="Itens da nota">
            {previa.itens.map((item) => (
              <ItemNota key={item.numero} item={item} decisao={decisoes[item.numero]} categorias={categorias}
                aoMudar={(parte) => mudar(item.numero, parte)} />
            ))}
          </ul>
          <button type="button" className="botao-primario" disabled={lancando || previa.jaLancada !== null} onClick={lancar}>
            {lancando ? "Lançando…" : "Lançar a nota no estoque"}
          </button>
        </section>
      ) : null}
    </div>
  );
}

function ItemNota(props: {
  item: ItemDaNota;
  decisao: DecisaoDigitada;
  categorias: readonly Categoria[];
  aoMudar: (parte: Partial<DecisaoDigitada>) => void;
}) {
  const { item, decisao: d } = props;
  const id = (campo: string) => `nota-item-${item.numero}-${campo}`;
  const pecas = pecasDaNota(item.quantidade, Number(d.fator.trim() === "" ? NaN : d.fator));
  const origem = item.sugestao?.origem === "fornecedor" ? "ligado na nota anterior deste fornecedor" : "achado pelo código de barras";
  return (
    <li className="item-nota" aria-label={`Item ${item.numero}`}>
      <div className="item-nota-topo">
        <b>{`${item.numero}. ${item.descricao}`}</b>
        <span>{`${quantidadeDaNota(item.quantidade)} ${item.unidade} · ${formatarDinheiro(item.custoTotal)}`}</span>
      </div>
      <div className="nota">
        {`Cód. fornecedor ${item.codigo}`}
        {item.ean ? ` · código de barras ${item.ean}` : ""}
        {` · NCM ${item.ncm}`}
        {item.sugestao ? ` · ${origem}: ${item.sugestao.descricao}` : ""}
      </div>
      <div className="linha-campos-nota">
        <CampoRotulado id={id("acao")} rotulo="O que fazer">
          <select id={id("acao")} className="entrada" value={d.acao}
            onChange={(e) => props.aoMudar({ acao: e.target.value as DecisaoDigitada["acao"] })}>
            <option value="existente">Produto que já tenho</option>
            <option value="novo">Cadastrar produto novo</option>
            <option value="ignorar">Não lançar no estoque</option>
          </select>
        </CampoRotulado>
        {d.acao !== "ignorar" ? (
          <CampoRotulado id={id("fator")} rotulo="Peças por unidade"
            dica={pecas ? `${plural(pecas, "peça", "peças")} · ${formatarDinheiro(custoUnitario(item.custoTotal, pecas))} cada`
              : "não dá peças inteiras"}>
            <input id={id("fator")} className="entrada curta" inputMode="numeric" value={d.fator}
              onChange={(e) => props.aoMudar({ fator: e.target.value })} />
          </CampoRotulado>
        ) : null}
        {d.acao === "existente" ? (
          <CampoRotulado id={id("codigo")} rotulo="Código do produto na loja (barras ou interno)">
            <input id={id("codigo")} className="entrada" value={d.codigo} onChange={(e) => props.aoMudar({ codigo: e.target.value })} />
          </CampoRotulado>
        ) : null}
      </div>
      {d.acao === "novo" ? (
        <div className="linha-campos-nota">
          <CampoRotulado id={id("nome")} rotulo="Nome do produto">
            <input id={id("nome")} className="entrada" maxLength={120} value={d.descricao}
              onChange={(e) => props.aoMudar({ descricao: e.target.value })} />
          </CampoRotulado>
          <CampoRotulado id={id("categoria")} rotulo="Categoria">
            <select id={id("categoria")} className="entrada" value={d.categoriaId ?? ""}
              onChange={(e) => props.aoMudar({ categoriaId: e.target.value === "" ? null : Number(e.target.value) })}>
              <option value="">Escolha…</option>
              {props.categorias.map((c) => <option key={c.id} value={c.id}>{c.nome}</option>)}
            </select>
          </CampoRotulado>
          <CampoRotulado id={id("preco")} rotulo="Preço de venda (R$)">
            <input id={id("preco")} className="entrada" inputMode="decimal" value={d.preco}
              onChange={(e) => props.aoMudar({ preco: e.target.value })} />
          </CampoRotulado>
          <CampoRotulado id={id("tamanho")} rotulo="Tamanho">
            <input id={id("tamanho")} className="entrada" maxLength={20} value={d.tamanho}
              onChange={(e) => props.aoMudar({ tamanho: e.target.value })} />
          </CampoRotulado>
          <CampoRotulado id={id("cor")} rotulo="Cor">
            <input id={id("cor")} className="entrada" maxLength={20} value={d.cor}
              onChange={(e) => props.aoMudar({ cor: e.target.value })} />
          </CampoRotulado>
          {item.ean ? (
            <label className="marcador">
              <input type="checkbox" checked={d.usarCodigo} onChange={(e) => props.aoMudar({ usarCodigo: e.target.checked })} />
              {`Usar o código de barras da nota (${item.ean}) no produto`}
            </label>
          ) : null}
        </div>
      ) : null}
    </li>
  );
}
