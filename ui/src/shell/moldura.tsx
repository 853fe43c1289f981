import { useEffect, useState } from "react";
import { abrirExterno, apiAtualizacao, conferirAuditoria, linkWhatsApp, situacaoSelo, type SituacaoAtualizacao } from "./api";
import { itensVisiveis, type TelaId } from "./menu";
import { noAplicativo } from "./ponte";
import { textoDoErro } from "./erros";
import { Coroa, Mensagem } from "./widgets";
import { IconeDoMenu } from "./icones";
import { FABRICANTE, NUMERO_SUPORTE } from "./config";

export function LogoLoja(props: { nome: string }) {
  return (
    <div className="logo">
      <div className="logo-nome" title={props.nome}>{props.nome}</div>
      <div className="logo-marca"><Coroa /> Balcora</div>
    </div>
  );
}

export function MenuPrincipal(props: {
  nomeLoja: string;
  tela: TelaId;
  aoEscolher: (t: TelaId) => void;
  nomeUsuario: string;
  acessos: string[] | null | undefined;
  demonstracao: boolean;
  versao: string;
  aoSair: () => void;
}) {
  let grupoAnterior = "";
  return (
    <nav className="menu nao-imprimir" aria-label="Menu">
      <LogoLoja nome={props.nomeLoja} />
      {itensVisiveis(props.acessos).map((item) => {
        const cabecalho = item.grupo !== "" && item.grupo !== grupoAnterior ? item.grupo : null;
        grupoAnterior = item.grupo;
        return (
          <div key={item.tela}>
            {cabecalho ? <div className="menu-grupo">{cabecalho}</div> : null}
            <button
              type="button"
              className="menu-item"
              data-tela={item.tela}
              aria-current={item.tela === props.tela ? "page" : undefined}
              onClick={() => props.aoEscolher(item.tela)}
            >
              <IconeDoMenu tela={item.tela} /> {item.rotulo}
            </button>
          </div>
        );
      })}
      <div className="menu-rodape">
        {props.demonstracao ? <div className="menu-demo">Modo demonstração · dados fictícios</div> : null}
        <div className="menu-usuario">
          <div><small>Equipe</small><span className="menu-nome-usuario">{props.nomeUsuario}</span></div>
          <button type="button" className="menu-sair" onClick={props.aoSair}>Sair</button>
        </div>
        <button type="button" className="botao-link" onClick={() => { abrirExterno(linkWhatsApp(props.versao)).catch(() => {}); }}>
          Suporte no WhatsApp
        </button>
        <div className="apagado">
          Desenvolvido por {FABRICANTE}
          <br />
          Suporte: {NUMERO_SUPORTE}
        </div>
      </div>
    </nav>
  );
}

export function AvisoAtualizacao(props: { podeInstalar: boolean }) {
  const [situacao, setSituacao] = useState<SituacaoAtualizacao | null>(null);
  const [dispensado, setDispensado] = useState(false);
  const [dialogo, setDialogo] = useState(false);
  const [instalando, setInstalando] = useState(false);
  const [erro, setErro] = useState<string | null>(null);

  useEffect(() => {
    let vivo = true;
    const ler = () => apiAtualizacao.situacao().then((s) => vivo && setSituacao(s), () => {});
    ler();
    const relogio = window.setInterval(ler, 600_000);
    window.addEventListener("pm-atualizacao", ler);
    return () => {
      vivo = false;
      window.clearInterval(relogio);
      window.removeEventListener("pm-atualizacao", ler);
    };
  }, []);

  const d = situacao?.disponivel;
  if (!situacao || !d || (dispensado && !d.obrigatoria)) return null;

  async function instalar() {
    setInstalando(true);
    setErro(null);
    try {
      await apiAtualizacao.instalar();
    } catch (falha) {
      setErro(textoDoErro(falha, "Não foi possível atualizar agora."));
      setInstalando(false);
    }
  }

  return (
    <>
      <div className={`faixa nao-imprimir ${d.obrigatoria ? "faixa-erro" : "faixa-info"}`} role="status">
        <span aria-hidden="true">⬆</span>
        <span>
          {d.obrigatoria
            ? `Atualização obrigatória: versão ${d.versao} (você está na ${situacao.versaoAtual}).`
            : `Nova versão ${d.versao} disponível.`}
        </span>
        <button type="button" className="botao-link" onClick={() => setDialogo(true)}>Ver novidades</button>
        <span className="espaco" />
        {!d.obrigatoria ? (
          <button type="button" className="botao-secundario" onClick={() => setDispensado(true)}>Lembrar mais tarde</button>
        ) : null}
      </div>
      {dialogo ? (
        <div className="dialogo-fundo nao-imprimir">
          <div className="cartao dialogo" role="dialog" aria-modal="true" aria-labelledby="novidades-titulo">
            <h2 id="novidades-titulo">{`O que há de novo na versão ${d.versao}`}</h2>
            <p className="notas">{d.notas && d.notas.trim() !== "" ? d.notas : "Melhorias e correções."}</p>
            <p className="nota">
              Antes de instalar é feito um backup. O programa reinicia sozinho em poucos minutos. Com o caixa aberto,
              feche o caixa antes.
            </p>
            {erro ? <Mensagem tipo="erro">{erro}</Mensagem> : null}
            <div className="dialogo-botoes">
              {props.podeInstalar ? (
                <button type="button" className="botao-primario" disabled={instalando} onClick={instalar}>
                  {instalando ? "Atualizando… não desligue o computador" : "Atualizar agora"}
                </button>
              ) : (
                <span className="nota">Peça ao gerente ou ao dono para atualizar.</span>
              )}
              <button type="button" className="botao-secundario" onClick={() => setDialogo(false)}>
                {d.obrigatoria ? "Fechar" : "Lembrar mais tarde"}
              </button>
            </div>
          </div>
        </div>
      ) : null}
    </>
  );
}

export function mensagensDeIntegridade(auditoria: number | null, selo: { violados: number; refeito: boolean } | null): string[] {
  const m: string[] = [];
  if (auditoria !== null && auditoria !== undefined)
    m.push(`O registro de auditoria nº ${auditoria} foi apagado ou alterado por fora do programa.`);
  if (selo?.violados === 1) m.push("1 usuário foi alterado por fora do programa e não pode entrar.");
  else if (selo && selo.violados > 1)
    m.push(`${selo.violados} usuários foram alterados por fora do programa e não podem entrar.`);
  if (selo?.refeito)
    m.push(
      "A proteção dos usuários foi refeita neste computador (normal só se o sistema foi reinstalado ou se um backup foi restaurado em outro computador).",
    );
  return m;
}

export function AvisoIntegridade(props: { gerencia: boolean }) {
  const [auditoria, setAuditoria] = useState<number | null>(null);
  const [selo, setSelo] = useState<{ violados: number; refeito: boolean } | null>(null);

  useEffect(() => {
    if (!props.gerencia || !noAplicativo()) return;
    let vivo = true;
    conferirAuditoria().then((n) => vivo && setAuditoria(n ?? null), () => {});
    situacaoSelo().then((s) => vivo && setSelo(s), () => {});
    return () => { vivo = false; };
  }, [props.gerencia]);

  const mensagens = mensagensDeIntegridade(auditoria, selo);
  if (mensagens.length === 0) return null;
  return (
    <div className="faixa faixa-erro nao-imprimir" role="alert">
      {`Atenção: ${mensagens.join(" ")} Faça um backup e fale com a Pellmar: ${NUMERO_SUPORTE}.`}
    </div>
  );
}
