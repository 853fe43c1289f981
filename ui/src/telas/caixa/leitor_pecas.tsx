// The piece reader used while registering a consignment loan: a barcode field
// (with the "3*código" quantity form) and the list of pieces read so far.
import { useRef, useState, type FormEvent } from "react";
import { apiCaixa } from "../../shell/api";
import { formatarDinheiro } from "../../shell/ajudantes";
import { textoDoErro } from "../../shell/erros";
import { lerCodigoComQuantidade, type ItemDoCaixa, type LinhaDoCaixa } from "./regras_caixa";
import { mudarQuantidade, somarPeca } from "../condicionais/regras_condicionais";

export function LeitorPecas(props: {
  pecas: LinhaDoCaixa[];
  aoMudar: (pecas: LinhaDoCaixa[]) => void;
  aoErro: (texto: string) => void;
}) {
  const [leitura, setLeitura] = useState("");
  const campo = useRef<HTMLInputElement | null>(null);

  async function ler(e: FormEvent) {
    e.preventDefault();
    const lido = lerCodigoComQuantidade(leitura);
    if (!lido) return;
    try {
      const item: ItemDoCaixa | null = await apiCaixa.ler(lido.codigo);
      if (!item) {
        props.aoErro(`Código ${lido.codigo} não encontrado no cadastro.`);
      } else {
        props.aoMudar(somarPeca(props.pecas, item, lido.quantidade));
        setLeitura("");
        return;
      }
    } catch (falha) {
      props.aoErro(textoDoErro(falha));
    }
    // A refused code stays selected, so the next reading replaces it instead of joining it.
    campo.current?.select();
  }

  return (
    <div className="cond-form">
      <form className="caixa-leitor" role="search" onSubmit={ler}>
        <label htmlFor="leitor-pecas" className="so-leitor">Código de barras da peça</label>
        <input id="leitor-pecas" ref={campo} className="entrada" value={leitura} maxLength={30} placeholder="Passe o código de barras (ou 3*código)"
          onChange={(e) => setLeitura(e.target.value)} />
        <button type="submit" className="botao-secundario">Lançar</button>
      </form>
      {props.pecas.length > 0 ? (
        <ul className="lista-aniversariantes" aria-label="Peças lidas">
          {props.pecas.map((p) => (
            <li key={p.variacao_id}>
              <span>{`${p.descricao} · ${p.variacao}`}</span>
              <span className="linha-botoes">
                <span>{formatarDinheiro(p.preco)}</span>
                <button type="button" className="botao-secundario mini" aria-label={`Tirar uma de ${p.descricao}`}
                  onClick={() => props.aoMudar(mudarQuantidade(props.pecas, p.variacao_id, -1))}>−</button>
                <span className="numero">{p.quantidade}</span>
                <button type="button" className="botao-secundario mini" aria-label={`Mais uma de ${p.descricao}`}
                  onClick={() => props.aoMudar(mudarQuantidade(props.pecas, p.variacao_id, 1))}>+</button>
                <button type="button" className="botao-secundario mini" aria-label={`Tirar ${p.descricao}`}
                  onClick={() => props.aoMudar(mudarQuantidade(props.pecas, p.variacao_id, -Infinity))}>×</button>
              </span>
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}
