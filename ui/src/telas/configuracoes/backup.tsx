// "Backup": how recent the store's local backups are, a backup on request, the
// automatic schedule and the extra copy folder, the recovery key for the owner,
// the backup files and the restore of one of them.
import { useEffect, useRef, useState, type ComponentType, type FormEvent } from "react";
import { apiBackup, apiSessao, type Sessao } from "../../shell/api";
import { sessaoPerdida, textoDoErro } from "../../shell/erros";
import { CampoRotulado, Mensagem } from "../../shell/widgets";
import {
  intervalosBackup, linhaDaSaude, rotuloIntervalo, rotuloMotivo, saudeDoBackup, textoDataHora, textoTamanho,
  type ArquivoBackup, type SituacaoBackup,
} from "./regras_backup";
import { LinhaMensagem, Secao, useMensagem } from "./secao";

// What the block of the cloud copy gets from this section: the status, and
// where to hand a new status or a failure back.
export interface PropsBlocoNuvem {
  situacao: SituacaoBackup;
  aoMudar: (situacao: SituacaoBackup) => void;
  aoFalhar: (falha: unknown) => void;
}

type Dialogo =
  | { tipo: "chave"; senha: string; chave: string | null; erro: string | null }
  | { tipo: "restaurar"; backup: ArquivoBackup; senha: string; chaveRecuperacao: string; erro: string | null };

interface Formulario {
  ativo: boolean;
  intervalo: number;
  pasta: string;
}

const formularioDe = (s: SituacaoBackup): Formulario => ({
  ativo: s.ativo, intervalo: s.intervaloHoras, pasta: s.pastaExtra ?? "",
});

export function SecaoBackup(props: { aoSessaoPerdida: () => void; blocoNuvem?: ComponentType<PropsBlocoNuvem> }) {
  const { aoSessaoPerdida } = props;
  const [sessao, setSessao] = useState<Sessao | null>(null);
  const [situacao, setSituacaoSo] = useState<SituacaoBackup | null>(null);
  const [form, setForm] = useState<Formulario>({ ativo: true, intervalo: 4, pasta: "" });
  const [ocupado, setOcupado] = useState(false);
  const [dialogo, setDialogo] = useState<Dialogo | null>(null);
  const { mensagem, setMensagem, falhou } = useMensagem(aoSessaoPerdida);

  const receber = (s: SituacaoBackup) => {
    setSituacaoSo(s);
    setForm(formularioDe(s));
  };
  // A switch of the cloud block is an action of this section: its new status
  // replaces whatever the message line said before (the block shows no success text).
  const mudouNaNuvem = (s: SituacaoBackup) => {
    setMensagem(null);
    receber(s);
  };

  useEffect(() => {
    let vivo = true;
    apiSessao.situacao().then((s) => {
      if (!vivo || !s || (s.perfil !== "gerente" && s.perfil !== "dono")) return;
      setSessao(s);
      apiBackup.situacao().then((b: SituacaoBackup | null) => { if (vivo && b) receber(b); }, (f: unknown) => vivo && falhou(f));
    }, () => {});
    return () => { vivo = false; };
  }, [falhou]);

  if (!sessao || !situacao) return null;
  const dono = sessao.perfil === "dono";

  async function agir(acao: () => Promise<SituacaoBackup>, sucesso: string) {
    setOcupado(true);
    setMensagem(null);
    try {
      receber(await acao());
      setMensagem({ tipo: "ok", texto: sucesso });
    } catch (falha) {
      falhou(falha);
    } finally {
      setOcupado(false);
    }
  }

  function salvar(e: FormEvent) {
    e.preventDefault();
    const pasta = form.pasta.trim();
    void agir(() => apiBackup.configurar(form.ativo, form.intervalo, pasta === "" ? null : pasta),
      "Configuração do backup salva.");
  }

  const fazerAgora = (
    <button type="button" className="botao-primario" disabled={ocupado || !situacao.disponivel}
      onClick={() => void agir(() => apiBackup.fazerAgora(), "Backup feito e conferido.")}>
      {ocupado ? "Fazendo backup…" : "Fazer backup agora"}
    </button>
  );

  const BlocoNuvem = props.blocoNuvem;
  // A stored interval outside the choices leaves none chosen until one is picked.
  const listado = (intervalosBackup as readonly number[]).includes(form.intervalo);
  return (
    <Secao titulo="Backup" acoes={fazerAgora}>
      <p className="nota">
        Cópia criptografada de todos os dados da loja, conferida a cada backup. Guarde também uma cópia fora deste
        computador (pen drive ou outro disco).
      </p>
      <LinhaMensagem mensagem={mensagem} />
      {!situacao.disponivel ? <p className="nota">No modo demonstração do programa não há backup.</p> : (
        <>
          <Saude situacao={situacao} />
          {situacao.caixaDaRede
            ? <p className="nota">Este computador é uma estação da rede: o backup da loja é feito no servidor.</p>
            : null}
          {situacao.ultimoErro
            ? <Mensagem tipo="erro">{`O último backup automático falhou: ${situacao.ultimoErro}`}</Mensagem> : null}
          {situacao.ultimoAviso ? <p className="aviso-backup" role="status">{situacao.ultimoAviso}</p> : null}
          <form className="backup-form" onSubmit={salvar}>
            <label className="marcar">
              <input type="checkbox" checked={form.ativo} onChange={(e) => setForm({ ...form, ativo: e.target.checked })} />
              Backup automático
            </label>
            <CampoRotulado id="backup-intervalo" rotulo="A cada">
              <select id="backup-intervalo" className="entrada"
                value={listado ? form.intervalo : ""}
                onChange={(e) => setForm({ ...form, intervalo: Number(e.target.value) })}>
                {listado ? null : <option value="" disabled />}
                {intervalosBackup.map((h) => <option key={h} value={h}>{rotuloIntervalo(h)}</option>)}
              </select>
            </CampoRotulado>
            <CampoRotulado id="backup-pasta" rotulo="Pasta extra (pen drive, outro disco)">
              <input id="backup-pasta" className="entrada" placeholder="ex.: /media/pendrive/Backup Balcora" value={form.pasta}
                onChange={(e) => setForm({ ...form, pasta: e.target.value })} />
            </CampoRotulado>
            <button type="submit" className="botao-secundario" disabled={ocupado}>Salvar</button>
          </form>
          <p className="nota">
            {`Também faz backup ao fechar o programa no servidor. Ficam 30 dias de backups (os 5 mais novos sempre ficam). Pasta: ${situacao.pastaPadrao ?? ""}`}
          </p>
          {dono && !situacao.caixaDaRede && BlocoNuvem
            ? <BlocoNuvem situacao={situacao} aoMudar={mudouNaNuvem} aoFalhar={(f) => falhou(f)} /> : null}
          {dono ? (
            <div className={situacao.recuperacaoVistaEm ? "caixa-chave" : "caixa-chave pendente"}>
              <p>
                {situacao.recuperacaoVistaEm
                  ? "A chave de recuperação já foi anotada. Ela é necessária para restaurar os backups em outro computador."
                  : "Anote a chave de recuperação e guarde longe do computador: sem ela, os backups só abrem neste computador."}
              </p>
              <button type="button" className="botao-secundario"
                onClick={() => setDialogo({ tipo: "chave", senha: "", chave: null, erro: null })}>
                Ver chave de recuperação
              </button>
            </div>
          ) : null}
          <h3>{`Backups (${situacao.backups.length})`}</h3>
          {situacao.backups.length === 0 ? <p className="nota">Nenhum backup ainda.</p> : (
            <ul className="lista-backups" aria-label="Backups">
              {situacao.backups.map((b) => (
                <li key={b.arquivo} className="backup">
                  <div>
                    <strong>{textoDataHora(b.criadoEm)}</strong>
                    <div className="nota">
                      {`${rotuloMotivo(b.motivo)} · ${textoTamanho(b.tamanho)} · ${b.local === "extra" ? "pasta extra" : "este computador"} · ${b.computador}`}
                    </div>
                  </div>
                  {dono ? (
                    <button type="button" className="botao-secundario" aria-label={`Restaurar backup de ${textoDataHora(b.criadoEm)}`}
                      onClick={() => setDialogo({ tipo: "restaurar", backup: b, senha: "", chaveRecuperacao: "", erro: null })}>
                      Restaurar
                    </button>
                  ) : null}
                </li>
              ))}
            </ul>
          )}
        </>
      )}
      {dialogo?.tipo === "chave" ? (
        <DialogoChave dialogo={dialogo} aoMudar={setDialogo} aoFechar={() => setDialogo(null)}
          aoVer={() => receber({ ...situacao, recuperacaoVistaEm: new Date().toISOString() })}
          aoSessaoPerdida={aoSessaoPerdida} />
      ) : null}
      {dialogo?.tipo === "restaurar" ? (
        <DialogoRestaurar dialogo={dialogo} chaveDaLoja={situacao.chaveId} aoMudar={setDialogo}
          aoFechar={() => setDialogo(null)} aoSessaoPerdida={aoSessaoPerdida}
          aoPreparar={() => {
            setDialogo(null);
            setMensagem({ tipo: "ok", texto: "Restauração preparada. O programa vai reiniciar com os dados do backup." });
          }} />
      ) : null}
    </Secao>
  );
}

function Saude(props: { situacao: SituacaoBackup }) {
  const agora = new Date();
  const saude = saudeDoBackup(props.situacao, agora);
  return (
    <p className={`saude-backup saude-${saude}`}>
      <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true" fill="none" stroke="currentColor"
        strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round">
        <path d={saude === "ok" ? "M3 8.5l3 3l7-7" : "M8 2l6.5 12h-13zM8 6.5v3.5M8 12h.01"} />
      </svg>
      {linhaDaSaude(props.situacao, agora)}
    </p>
  );
}

// A failure inside a dialog: the sentence, and the login when the session is gone.
function textoNoDialogo(falha: unknown, aoSessaoPerdida: () => void): string {
  const texto = textoDoErro(falha);
  if (sessaoPerdida(texto)) aoSessaoPerdida();
  return texto;
}

function CampoSenhaDono(props: { valor: string; aoMudar: (v: string) => void }) {
  const campo = useRef<HTMLInputElement>(null);
  useEffect(() => campo.current?.focus(), []);
  return (
    <CampoRotulado id="senha-dono" rotulo="Senha do dono">
      <input ref={campo} id="senha-dono" type="password" className="entrada" autoComplete="current-password"
        value={props.valor} onChange={(e) => props.aoMudar(e.target.value)} />
    </CampoRotulado>
  );
}

function DialogoChave(props: {
  dialogo: Extract<Dialogo, { tipo: "chave" }>;
  aoMudar: (d: Dialogo) => void;
  aoFechar: () => void;
  aoVer: () => void;
  aoSessaoPerdida: () => void;
}) {
  const d = props.dialogo;
  async function mostrar(e: FormEvent) {
    e.preventDefault();
    try {
      const r: { chave: string; id: string } = await apiBackup.chaveRecuperacao(d.senha);
      props.aoMudar({ ...d, senha: "", chave: r.chave, erro: null });
      props.aoVer();
    } catch (falha) {
      props.aoMudar({ ...d, senha: "", erro: textoNoDialogo(falha, props.aoSessaoPerdida) });
    }
  }
  return (
    <div className="dialogo-fundo">
      <form className="cartao dialogo" role="dialog" aria-modal="true" aria-label="Chave de recuperação" onSubmit={mostrar}>
        <h2>Chave de recuperação</h2>
        {d.chave === null ? (
          <>
            <p>Confirme com a sua senha de dono.</p>
            <CampoSenhaDono valor={d.senha} aoMudar={(senha) => props.aoMudar({ ...d, senha })} />
            {d.erro ? <Mensagem tipo="erro">{d.erro}</Mensagem> : null}
            <div className="dialogo-botoes">
              <button type="button" className="botao-secundario" onClick={props.aoFechar}>Voltar</button>
              <button type="submit" className="botao-primario">Mostrar</button>
            </div>
          </>
        ) : (
          <>
            <p className="chave-recuperacao">{d.chave}</p>
            <p className="nota">
              Escreva num papel e guarde com o dono, longe do computador. Quem tiver esta chave e um arquivo de backup
              consegue ler os dados da loja: não envie por foto nem mensagem.
            </p>
            <div className="dialogo-botoes">
              <button type="button" className="botao-primario" onClick={props.aoFechar}>Já anotei</button>
            </div>
          </>
        )}
      </form>
    </div>
  );
}

function DialogoRestaurar(props: {
  dialogo: Extract<Dialogo, { tipo: "restaurar" }>;
  chaveDaLoja: string | null;
  aoMudar: (d: Dialogo) => void;
  aoFechar: () => void;
  aoPreparar: () => void;
  aoSessaoPerdida: () => void;
}) {
  const d = props.dialogo;
  const b = d.backup;
  const outraChave = b.chaveId !== props.chaveDaLoja;
  async function restaurar(e: FormEvent) {
    e.preventDefault();
    const chave = d.chaveRecuperacao.trim();
    try {
      await apiBackup.restaurar(b.arquivo, chave === "" ? null : chave, d.senha);
      props.aoPreparar();
    } catch (falha) {
      props.aoMudar({ ...d, senha: "", erro: textoNoDialogo(falha, props.aoSessaoPerdida) });
    }
  }
  return (
    <div className="dialogo-fundo">
      <form className="cartao dialogo" role="dialog" aria-modal="true" aria-label="Restaurar backup" onSubmit={restaurar}>
        <h2>{`Restaurar backup de ${textoDataHora(b.criadoEm)}`}</h2>
        <p className="aviso-backup">
          {`Os dados atuais deste computador serão trocados pelos do backup (${b.loja}, ${b.computador}). Antes, é feito um backup do que está aqui agora. O programa reinicia no fim.`}
        </p>
        {outraChave ? (
          <CampoRotulado id="restaurar-chave" rotulo="Chave de recuperação (backup feito com outra chave)">
            <input id="restaurar-chave" className="entrada chave-digitada" placeholder="XXXX-XXXX-…" autoComplete="off"
              spellCheck={false} value={d.chaveRecuperacao}
              onChange={(e) => props.aoMudar({ ...d, chaveRecuperacao: e.target.value })} />
          </CampoRotulado>
        ) : null}
        <CampoSenhaDono valor={d.senha} aoMudar={(senha) => props.aoMudar({ ...d, senha })} />
        {d.erro ? <Mensagem tipo="erro">{d.erro}</Mensagem> : null}
        <div className="dialogo-botoes">
          <button type="button" className="botao-secundario" onClick={props.aoFechar}>Voltar</button>
          <button type="submit" className="botao-primario botao-perigo">Restaurar</button>
        </div>
      </form>
    </div>
  );
}
