// The price-check kiosk: a label is scanned and the product, its photo and
// the price of the day are shown, clearing themselves 20 seconds later.
import { useEffect, useRef, useState, type FormEvent } from "react";
import { apiCaixa, apiProdutos } from "../../shell/api";
import { formatarDinheiro } from "../../shell/ajudantes";
import { sessaoPerdida, textoDoErro } from "../../shell/erros";
import { melhorPreco, type ItemDoCaixa } from "../caixa/regras_caixa";

const ESPERA_MS = 20_000;

export function TelaConsulta(props: { aoSessaoPerdida: () => void }) {
  const [codigo, setCodigo] = useState("");
  const [item, setItem] = useState<ItemDoCaixa | null>(null);
  const [foto, setFoto] = useState<string | null>(null);
  const [mensagem, setMensagem] = useState<string | null>(null);
  const campo = useRef<HTMLInputElement | null>(null);

  useEffect(() => {
    if (item === null && mensagem === null) return;
    const t = setTimeout(() => {
      setItem(null);
      setFoto(null);
      setMensagem(null);
      campo.current?.focus();
    }, ESPERA_MS);
    return () => clearTimeout(t);
  }, [item, mensagem]);

  async function consultar(e: FormEvent) {
    e.preventDefault();
    const texto = codigo.trim();
    setCodigo("");
    if (texto === "") return;
    setFoto(null);
    try {
      const achado: ItemDoCaixa | null = await apiCaixa.ler(texto);
      setItem(achado);
      setMensagem(achado ? null : "Produto não encontrado. Peça ajuda a um vendedor.");
      if (achado) apiProdutos.foto(achado.produto_id).then(setFoto, () => {});
    } catch (falha) {
      const frase = textoDoErro(falha);
      if (sessaoPerdida(frase)) props.aoSessaoPerdida();
      setItem(null);
      setMensagem(frase);
    } finally {
      campo.current?.focus();
    }
  }

  function telaCheia() {
    document.documentElement.requestFullscreen?.().catch(() => {});
    campo.current?.focus();
  }

  const preco = item ? melhorPreco(item.preco, 1, item.promocoes, null) : null;
  return (
    <section className="tela-consulta">
      <div className="tela-topo">
        <h1>Consulta de preço</h1>
        <button type="button" className="botao-secundario" onClick={telaCheia}>Tela cheia</button>
      </div>
      <p className="nota">Passe o código de barras da etiqueta no leitor.</p>
      <form className="caixa-leitor" role="search" onSubmit={consultar}>
        <label htmlFor="consulta-codigo" className="so-leitor">Código de barras</label>
        <input id="consulta-codigo" ref={campo} className="entrada grande" inputMode="numeric" maxLength={20} autoFocus
          placeholder="Código de barras" value={codigo} onChange={(e) => setCodigo(e.target.value)} />
        <button type="submit" className="botao-primario">Consultar</button>
      </form>
      <div className="cartao consulta-resultado" aria-live="polite">
        {item && preco ? (
          <div className="consulta-item">
            {foto ? <img className="consulta-foto" src={`data:image/jpeg;base64,${foto}`} alt={item.descricao} /> : null}
            <div className="consulta-texto">
              <div className="consulta-descricao">{item.descricao}</div>
              <div className="nota">{item.variacao}</div>
              {preco.unitario < item.preco ? (
                <>
                  <div className="riscado">{formatarDinheiro(item.preco)}</div>
                  <div className="consulta-preco numero">{formatarDinheiro(preco.unitario)}</div>
                  <div className="valor-ok">{preco.motivo}</div>
                </>
              ) : <div className="consulta-preco numero">{formatarDinheiro(item.preco)}</div>}
              {item.promocoes.map((p, i) => p.regra.tipo === "leve_pague" ? (
                <div key={i} className="valor-ok">{p.nome}: Leve {p.regra.leve} pague {p.regra.pague}</div>
              ) : null)}
              {item.atacado ? (
                <div>Atacado: {formatarDinheiro(item.atacado.preco)} cada a partir de {item.atacado.minimo} peças</div>
              ) : null}
              <div className="nota">Preço à vista · código {item.codigo}</div>
            </div>
          </div>
        ) : <p className="consulta-espera">{mensagem ?? "O preço aparece aqui assim que o código for lido."}</p>}
      </div>
    </section>
  );
}
