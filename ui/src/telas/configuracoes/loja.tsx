// The store's trade name and the exchange policy printed on sale receipts.
import { useEffect, useState, type FormEvent } from "react";
import { apiLoja, apiPoliticaTroca, type Loja } from "../../shell/api";
import { juntarEspacos, validarNomeLoja } from "../../shell/ajudantes";
import { sessaoPerdida, textoDoErro } from "../../shell/erros";
import { CampoRotulado } from "../../shell/widgets";
import { contarLetras } from "./regras_equipe";
import { LinhaMensagem, Secao, useMensagem } from "./secao";

export function SecaoLoja(props: {
  empresa: Loja;
  podeAlterar: boolean;
  aoAlterar: (loja: Loja) => void;
  aoSessaoPerdida: () => void;
}) {
  const [nome, setNome] = useState(props.empresa.nome);
  const [salvando, setSalvando] = useState(false);
  const { mensagem, setMensagem, falhou } = useMensagem(props.aoSessaoPerdida);
  const mudou = juntarEspacos(nome) !== props.empresa.nome;

  async function salvar(e: FormEvent) {
    e.preventDefault();
    const erro = validarNomeLoja(nome);
    if (erro) {
      setMensagem({ tipo: "erro", texto: erro });
      return;
    }
    setSalvando(true);
    try {
      const loja = await apiLoja.alterarNomeEmpresa(nome);
      props.aoAlterar(loja);
      setNome(loja.nome);
      setMensagem({ tipo: "ok", texto: "Nome alterado. Ele já aparece em todas as telas." });
    } catch (falha) {
      falhou(falha, "Não foi possível alterar o nome. Tente de novo.");
    } finally {
      setSalvando(false);
    }
  }

  return (
    <Secao titulo="Loja">
      <p className="nota">
        O nome fantasia aparece em destaque no topo de todas as telas, no título da janela e na tela de entrada.
      </p>
      <form onSubmit={salvar} noValidate>
        <CampoRotulado id="config-nome-loja" rotulo="Nome fantasia da loja">
          <input id="config-nome-loja" className="entrada" maxLength={60} disabled={!props.podeAlterar} value={nome}
            onChange={(e) => { setNome(e.target.value); setMensagem(null); }} />
        </CampoRotulado>
        {props.podeAlterar ? (
          <button type="submit" className="botao-primario" disabled={!mudou || salvando}>
            {salvando ? "Salvando…" : "Salvar nome"}
          </button>
        ) : (
          <p className="nota">Só o dono ou o gerente pode trocar o nome.</p>
        )}
      </form>
      <LinhaMensagem mensagem={mensagem} />
    </Secao>
  );
}

const LIMITE_POLITICA = 300;

export function SecaoPoliticaTroca(props: { podeAlterar: boolean; aoSessaoPerdida: () => void }) {
  const [texto, setTexto] = useState("");
  const [salvo, setSalvo] = useState("");
  const { mensagem, setMensagem, falhou } = useMensagem(props.aoSessaoPerdida);
  const { aoSessaoPerdida } = props;

  useEffect(() => {
    let vivo = true;
    apiPoliticaTroca.obter().then(
      (t) => {
        if (!vivo) return;
        setTexto(t);
        setSalvo(t);
      },
      // A failed load stays silent; only a lost session matters.
      (falha) => {
        if (vivo && sessaoPerdida(textoDoErro(falha))) aoSessaoPerdida();
      },
    );
    return () => { vivo = false; };
  }, [aoSessaoPerdida]);

  const letras = contarLetras(texto);
  const demais = letras > LIMITE_POLITICA;

  async function salvar(e: FormEvent) {
    e.preventDefault();
    try {
      const guardado = await apiPoliticaTroca.salvar(texto);
      setTexto(guardado);
      setSalvo(guardado);
      setMensagem({
        tipo: "ok",
        texto: guardado !== "" ? "Política salva. Ela sai nos próximos cupons." : "Sem política: o cupom volta à frase padrão.",
      });
    } catch (falha) {
      falhou(falha);
    }
  }

  return (
    <Secao titulo="Política de troca">
      <p className="nota">
        Sai no fim de todo cupom de venda, para o cliente saber as regras de troca da loja. Em branco, o cupom traz
        só "Trocas com este comprovante".
      </p>
      <form onSubmit={salvar} noValidate>
        <CampoRotulado id="config-politica" rotulo="Texto da política"
          dica={<span className={demais ? "contador erro" : "contador"}>{`${letras}/${LIMITE_POLITICA} letras`}</span>}>
          <textarea id="config-politica" className="entrada" rows={3} maxLength={350} disabled={!props.podeAlterar}
            placeholder="Trocas em até 30 dias com a etiqueta e este comprovante. Peças em promoção e roupas íntimas não têm troca."
            value={texto} onChange={(e) => { setTexto(e.target.value); setMensagem(null); }} />
        </CampoRotulado>
        {props.podeAlterar ? (
          <button type="submit" className="botao-primario" disabled={texto === salvo || demais}>Salvar política</button>
        ) : (
          <p className="nota">Só o dono ou o gerente pode mudar a política.</p>
        )}
      </form>
      <LinhaMensagem mensagem={mensagem} />
    </Secao>
  );
}
