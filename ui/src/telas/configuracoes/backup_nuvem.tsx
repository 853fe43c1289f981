// The owner's block of the backup section that sends encrypted copies of the
// backups to the maker's cloud: the consent, the switch, the last upload and
// the way back from the cloud. The section owns the status and the message
// line; the block hands it each new status and each failure.
import { useState } from "react";
import { apiBackup } from "../../shell/api";
import { textoDoErro } from "../../shell/erros";
import { Mensagem, Pilula } from "../../shell/widgets";
import { DialogoRestaurarNuvem } from "../restaurar_nuvem";
import type { PropsBlocoNuvem } from "./backup";
import { textoDataHora, type NuvemBackup, type SituacaoBackup } from "./regras_backup";

function IconeNuvem(props: { riscada: boolean }) {
  return (
    <svg width={20} height={20} viewBox="0 0 16 16" aria-hidden="true" fill="none" stroke="currentColor"
      strokeWidth={1.4} strokeLinecap="round" strokeLinejoin="round">
      <path d="M4.5 12.5a3 3 0 0 1-.4-6a4 4 0 0 1 7.7 1a2.5 2.5 0 0 1 .2 5z" />
      {props.riscada ? <path d="M2 2l12 12" /> : null}
    </svg>
  );
}

// The store's refusal to switch on while it is not signed in to the owner's cloud account.
export const FRASE_SEM_CONTA = "Entre na conta PM do dono da loja para ativar.";

export function textoEnvio(nuvem: NuvemBackup): string {
  const envio = nuvem.ultimoEnvioEm
    ? `Último envio: ${textoDataHora(nuvem.ultimoEnvioEm)}.`
    : "Ainda nenhum envio: vai no próximo backup.";
  return nuvem.por && nuvem.em ? `${envio} Ligado por ${nuvem.por} em ${textoDataHora(nuvem.em)}.` : envio;
}

export function SecaoBackupNuvem(props: PropsBlocoNuvem) {
  const [consentiu, setConsentiu] = useState(false);
  const [ocupado, setOcupado] = useState(false);
  const [confirmandoExclusao, setConfirmandoExclusao] = useState(false);
  const [restaurando, setRestaurando] = useState(false);
  const [entrando, setEntrando] = useState(false);
  const nuvem = props.situacao.nuvem;

  async function ligarDepoisDeEntrar() {
    props.aoMudar(await apiBackup.nuvemAtivar());
    setConsentiu(false);
  }

  async function trocar(comando: () => Promise<SituacaoBackup>, aoRecusar: (falha: unknown) => void = props.aoFalhar) {
    setOcupado(true);
    try {
      props.aoMudar(await comando());
      setConfirmandoExclusao(false);
      // Switching on again later asks for the consent again.
      setConsentiu(false);
    } catch (falha) {
      aoRecusar(falha);
    } finally {
      setOcupado(false);
    }
  }
  // Not signed in yet: the owner signs in right here with the WhatsApp code,
  // and the copy is switched on as soon as the code is confirmed.
  const ligar = () => trocar(() => apiBackup.nuvemAtivar(),
    (falha) => (textoDoErro(falha) === FRASE_SEM_CONTA ? setEntrando(true) : props.aoFalhar(falha)));

  const restaurar = (
    <button type="button" className="botao-secundario" onClick={() => setRestaurando(true)}>Restaurar da nuvem</button>
  );

  return (
    <div className="bloco-nuvem" role="group" aria-labelledby="bloco-nuvem-titulo">
      <div className="bloco-nuvem-topo">
        <IconeNuvem riscada={!nuvem.ativa} />
        <h3 id="bloco-nuvem-titulo">Backup na nuvem</h3>
        <Pilula tom={nuvem.ativa ? "ok" : "neutro"}>{nuvem.ativa ? "Ligado" : "Desligado"}</Pilula>
      </div>
      {nuvem.ativa ? (
        <>
          <p>{textoEnvio(nuvem)}</p>
          {nuvem.ultimoErro ? (
            <Mensagem tipo="erro">{`O último envio para a nuvem falhou: ${nuvem.ultimoErro}`}</Mensagem>
          ) : null}
          <div className="linha-botoes">
            {restaurar}
            {confirmandoExclusao ? (
              <div className="confirmar-exclusao" role="alert">
                Apagar da nuvem todos os backups da loja? Isso não tem volta.
                <button type="button" className="botao-primario botao-perigo" disabled={ocupado}
                  onClick={() => trocar(() => apiBackup.nuvemDesativar(true))}>Apagar tudo</button>
                <button type="button" className="botao-secundario" onClick={() => setConfirmandoExclusao(false)}>
                  Cancelar
                </button>
              </div>
            ) : (
              <>
                <button type="button" className="botao-secundario" disabled={ocupado}
                  onClick={() => trocar(() => apiBackup.nuvemDesativar(false))}>Desligar</button>
                <button type="button" className="botao-secundario" disabled={ocupado}
                  onClick={() => setConfirmandoExclusao(true)}>Desligar e apagar da nuvem</button>
              </>
            )}
          </div>
        </>
      ) : (
        <>
          <p>
            Com o backup na nuvem, se este computador quebrar, for roubado ou formatado, você recupera os dados da loja
            em outro computador.
          </p>
          <ul className="consentimento-nuvem">
            <li>
              A cada backup, uma cópia <strong>criptografada</strong> de todos os dados da loja (produtos, estoque,
              vendas, caixa, clientes e crediário) é enviada aos servidores da Pellmar, no Supabase (Amazon Web
              Services), nos Estados Unidos.
            </li>
            <li>
              A chave da criptografia também fica guardada com a PM, protegida, só para você recuperar os dados num
              computador novo depois de confirmar o código enviado ao WhatsApp do dono.
            </li>
            <li>Os backups ficam guardados por 30 dias. O backup no próprio computador continua sendo feito.</li>
            <li>Você pode desligar quando quiser e pedir para apagar da nuvem todos os backups da loja.</li>
          </ul>
          <label className="marcador">
            <input type="checkbox" checked={consentiu} onChange={(e) => setConsentiu(e.target.checked)} />
            Li e autorizo o envio dos backups criptografados para a nuvem da Pellmar.
          </label>
          <div className="linha-botoes">
            <button type="button" className="botao-primario" disabled={!consentiu || ocupado}
              onClick={ligar}>
              {ocupado ? "Ligando…" : "Ligar backup na nuvem"}
            </button>
            {restaurar}
          </div>
        </>
      )}
      {restaurando ? <DialogoRestaurarNuvem aoFechar={() => setRestaurando(false)} /> : null}
      {entrando ? <DialogoRestaurarNuvem aoFechar={() => setEntrando(false)} aoEntrar={ligarDepoisDeEntrar} /> : null}
    </div>
  );
}
