// The button, with its inline confirmation, that excludes for good a record
// registered in error and without history. Everything it has to say goes to
// the calling screen through `aoAvisar`.
import { useState } from "react";
import { apiCadastro, type QualCadastro } from "../shell/api";
import { textoDoErro } from "../shell/erros";

export interface Aviso {
  tipo: "ok" | "erro";
  texto: string;
}

export function Lixeira() {
  return (
    <svg width={16} height={16} viewBox="0 0 16 16" aria-hidden="true" fill="none" stroke="currentColor"
      strokeWidth={1.5} strokeLinecap="round" strokeLinejoin="round">
      <path d="M2.5 4h11M6 4V2.5h4V4M4 4l.7 9.5h6.6L12 4M6.7 6.5v5M9.3 6.5v5" />
    </svg>
  );
}

export function BotaoExcluirCadastro(props: {
  qual: QualCadastro;
  id: number;
  nome: string;
  rotulo?: string;
  compacto?: boolean;
  aoAvisar: (aviso: Aviso) => void;
  aoExcluir: () => void;
}) {
  const [confirmando, setConfirmando] = useState(false);
  const [excluindo, setExcluindo] = useState(false);
  const rotulo = props.rotulo ?? "Excluir";

  async function excluir() {
    setExcluindo(true);
    try {
      const r = await apiCadastro.excluir(props.qual, props.id);
      if (r.resultado === "excluido") {
        props.aoAvisar({ tipo: "ok", texto: "Cadastro excluído." });
        props.aoExcluir();
      } else if (r.resultado === "tem_historico") {
        props.aoAvisar({
          tipo: "erro",
          texto: `Não dá para excluir: ${props.nome} já tem ${r.historico.join(", ")}. Desative em vez de excluir (o histórico fica guardado).`,
        });
      } else {
        props.aoAvisar({ tipo: "erro", texto: "O cadastro não foi encontrado. Atualize a tela." });
      }
    } catch (falha) {
      props.aoAvisar({ tipo: "erro", texto: textoDoErro(falha) });
    } finally {
      setExcluindo(false);
      setConfirmando(false);
    }
  }

  if (confirmando)
    return (
      <div className="confirmar-exclusao" role="alertdialog" aria-label="Confirmar exclusão">
        <span>{`Excluir ${props.nome} de vez? Só sai se foi cadastrado por engano e ainda não tem histórico.`}</span>
        <button type="button" className="botao-primario botao-perigo" disabled={excluindo} onClick={excluir}>
          {excluindo ? "Excluindo…" : "Excluir de vez"}
        </button>
        <button type="button" className="botao-secundario" onClick={() => setConfirmando(false)}>Cancelar</button>
      </div>
    );
  return props.compacto ? (
    <button type="button" className="botao-secundario botao-excluir compacto" title={rotulo}
      aria-label={`${rotulo} ${props.nome}`} onClick={() => setConfirmando(true)}>
      <Lixeira />
    </button>
  ) : (
    <button type="button" className="botao-secundario botao-excluir" onClick={() => setConfirmando(true)}>
      <Lixeira /> {rotulo}
    </button>
  );
}
