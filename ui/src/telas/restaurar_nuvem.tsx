// The cloud restore dialog opened from the first run. Restoring from the
// cloud arrives with the cloud account; until then the dialog only says so.
import { Mensagem } from "../shell/widgets";

export function DialogoRestaurarNuvem(props: { aoFechar: () => void }) {
  return (
    <div className="dialogo-fundo">
      <div className="cartao dialogo" role="dialog" aria-modal="true" aria-labelledby="restaurar-titulo">
        <h2 id="restaurar-titulo">Restaurar meus dados da nuvem</h2>
        <Mensagem tipo="info">A recuperação pela nuvem ainda não está disponível nesta versão.</Mensagem>
        <div className="dialogo-botoes">
          <button type="button" className="botao-secundario" onClick={props.aoFechar}>Fechar</button>
        </div>
      </div>
    </div>
  );
}
