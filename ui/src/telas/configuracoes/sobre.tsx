// "Sobre o Balcora": the program's version and maker, the support contacts
// and a check for a new version.
import { useEffect, useState } from "react";
import { abrirExterno, apiAtualizacao, apiLoja, linkWhatsApp, type SituacaoAtualizacao } from "../../shell/api";
import { EMAIL_CONTATO, FABRICANTE, NUMERO_SUPORTE } from "../../shell/config";
import { textoDoErro } from "../../shell/erros";
import { LinhaMensagem, Secao, type MensagemSecao } from "./secao";

export function linkEmail(versao: string): string {
  return `mailto:${EMAIL_CONTATO}?subject=${encodeURIComponent(`Balcora ${versao}`)}`;
}

export function mensagemDaAtualizacao(s: SituacaoAtualizacao): MensagemSecao {
  return s.disponivel
    ? { tipo: "novo", texto: `Versão ${s.disponivel.versao} disponível. Use "Atualizar agora" na faixa do alto da tela (gerente ou dono, com o caixa fechado).` }
    : { tipo: "ok", texto: `Você já está na versão mais nova (${s.versaoAtual}).` };
}

export function SecaoSobre() {
  const [versao, setVersao] = useState("…");
  const [procurando, setProcurando] = useState(false);
  const [mensagem, setMensagem] = useState<MensagemSecao | null>(null);

  useEffect(() => {
    let vivo = true;
    apiLoja.infoApp().then((i) => { if (vivo && i) setVersao(i.versao); }, () => {});
    return () => { vivo = false; };
  }, []);

  // No return to the login from here: this section serves everyone.
  async function procurar() {
    setProcurando(true);
    setMensagem(null);
    try {
      setMensagem(mensagemDaAtualizacao((await apiAtualizacao.procurar()) as SituacaoAtualizacao));
    } catch (falha) {
      setMensagem({ tipo: "erro", texto: textoDoErro(falha, "Não foi possível procurar agora. Confira a internet e tente de novo.") });
    } finally {
      setProcurando(false);
    }
  }

  const abrir = (url: string) => {
    abrirExterno(url).catch((falha) => setMensagem({ tipo: "erro", texto: textoDoErro(falha) }));
  };

  return (
    <Secao titulo="Sobre o Balcora">
      <p>Versão {versao} · Desenvolvido por <strong>{FABRICANTE}</strong></p>
      <div className="linha-contatos">
        <button type="button" className="botao-secundario" onClick={() => abrir(linkWhatsApp(versao))}>
          {`Suporte no WhatsApp ${NUMERO_SUPORTE}`}
        </button>
        <button type="button" className="botao-secundario" onClick={() => abrir(linkEmail(versao))}>
          {EMAIL_CONTATO}
        </button>
        <button type="button" className="botao-secundario" disabled={procurando} onClick={() => void procurar()}>
          {procurando ? (
            <>
              <svg className="girando" width="14" height="14" viewBox="0 0 16 16" aria-hidden="true" fill="none"
                stroke="currentColor" strokeWidth="1.8" strokeLinecap="round">
                <path d="M8 2a6 6 0 1 0 6 6" />
              </svg>
              Procurando…
            </>
          ) : "Procurar atualização agora"}
        </button>
      </div>
      <LinhaMensagem mensagem={mensagem} />
    </Secao>
  );
}
