// Bringing the store's data back from the cloud: the owner proves who they are
// with a code sent to the account's WhatsApp, picks one of the store's restore
// points and the program restarts with it. Opened from the backup settings and
// from the first run, before any user exists; it therefore never treats a
// failure as a lost staff session. The same proof alone signs the store in to
// the owner's account (`aoEntrar`): then, once the code is confirmed, the
// caller's next step runs here and the dialog closes.
import { useState, type FormEvent } from "react";
import { apiBackup } from "../shell/api";
import { mascaraCelular } from "../shell/ajudantes";
import { textoDoErro } from "../shell/erros";
import { CampoRotulado, Mensagem } from "../shell/widgets";
import { rotuloMotivo, textoDataHora, textoTamanho } from "./configuracoes/regras_backup";

export interface BackupNaNuvem {
  id: string;
  criadoEm: string;
  tamanho: number;
  motivo: string;
  computador: string;
}

type Passo = "celular" | "codigo" | "lista" | "pronto";

// The store answers the cloud's reply as it came; only its list matters here.
export function pontosDaResposta(resposta: unknown): BackupNaNuvem[] {
  const lida = typeof resposta === "string" ? lerJson(resposta) : resposta;
  const backups = (lida as { backups?: unknown } | null)?.backups;
  return Array.isArray(backups) ? (backups as BackupNaNuvem[]) : [];
}

function lerJson(texto: string): unknown {
  try {
    return JSON.parse(texto);
  } catch {
    return null;
  }
}

export function DialogoRestaurarNuvem(props: { aoFechar: () => void; aoEntrar?: () => Promise<void> }) {
  const [passo, setPasso] = useState<Passo>("celular");
  const [celular, setCelular] = useState("");
  const [codigo, setCodigo] = useState("");
  const [pontos, setPontos] = useState<BackupNaNuvem[]>([]);
  const [escolhido, setEscolhido] = useState<string | null>(null);
  const [erro, setErro] = useState<string | null>(null);
  const [ocupado, setOcupado] = useState(false);

  function enviar(acao: () => Promise<void>) {
    return async (e: FormEvent) => {
      e.preventDefault();
      setOcupado(true);
      setErro(null);
      try {
        await acao();
      } catch (falha) {
        setErro(textoDoErro(falha));
      } finally {
        setOcupado(false);
      }
    };
  }

  const pedirCodigo = enviar(async () => {
    const digitado = celular.trim();
    const enviado: string = await apiBackup.nuvemPedirCodigo(digitado === "" ? null : digitado);
    setCelular(enviado);
    setCodigo("");
    setPasso("codigo");
  });

  const confirmar = enviar(async () => {
    const resposta = await apiBackup.nuvemConfirmar(celular, codigo);
    if (props.aoEntrar) {
      await props.aoEntrar();
      props.aoFechar();
      return;
    }
    const lista = pontosDaResposta(resposta);
    setPontos(lista);
    setEscolhido(lista[0]?.id ?? null);
    setPasso("lista");
  });

  const restaurar = enviar(async () => {
    setPasso("pronto");
    await apiBackup.nuvemRestaurar(escolhido);
  });

  function irPara(novo: Passo) {
    setErro(null);
    setPasso(novo);
  }

  const alerta = erro ? <Mensagem tipo="erro">{erro}</Mensagem> : null;
  let corpo;
  if (passo === "celular") {
    corpo = (
      <form onSubmit={pedirCodigo} noValidate>
        <p>
          {props.aoEntrar ? "Para ligar o backup na nuvem, entre na conta PM do dono da loja: enviamos um código para o "
            + "WhatsApp do celular da conta PM." : "Para proteger os dados da loja, confirme que é o dono: enviamos um "
            + "código para o WhatsApp do celular da conta PM."}
        </p>
        <CampoRotulado id="nuvem-celular" rotulo="Celular do dono, com WhatsApp">
          <input id="nuvem-celular" className="entrada" type="tel" inputMode="tel" autoComplete="tel-national"
            autoFocus maxLength={16} placeholder="(11) 98765-4321" value={celular}
            onChange={(e) => setCelular(mascaraCelular(e.target.value))} />
        </CampoRotulado>
        {alerta}
        <div className="dialogo-botoes">
          <button type="button" className="botao-secundario" onClick={props.aoFechar}>Cancelar</button>
          <button type="submit" className="botao-primario" disabled={ocupado}>
            {ocupado ? "Aguarde…" : "Enviar código pelo WhatsApp"}
          </button>
        </div>
      </form>
    );
  } else if (passo === "codigo") {
    corpo = (
      <form onSubmit={confirmar} noValidate>
        <CampoRotulado id="nuvem-codigo" rotulo={`Código de 6 números enviado pelo WhatsApp para ${celular}`}>
          <input id="nuvem-codigo" className="entrada codigo-nuvem" inputMode="numeric" autoComplete="one-time-code"
            autoFocus maxLength={6} value={codigo}
            onChange={(e) => setCodigo(e.target.value.replace(/\D/g, "").slice(0, 6))} />
        </CampoRotulado>
        {alerta}
        <div className="dialogo-botoes">
          <button type="button" className="botao-secundario" onClick={() => irPara("celular")}>Trocar celular</button>
          <button type="submit" className="botao-primario" disabled={codigo.length !== 6 || ocupado}>
            {ocupado ? "Conferindo…" : "Confirmar"}
          </button>
        </div>
      </form>
    );
  } else if (passo === "lista" && pontos.length === 0) {
    corpo = (
      <>
        <p>Não há backups desta loja na nuvem.</p>
        {alerta}
        <div className="dialogo-botoes">
          <button type="button" className="botao-secundario" onClick={props.aoFechar}>Fechar</button>
        </div>
      </>
    );
  } else if (passo === "lista") {
    corpo = (
      <form onSubmit={restaurar} noValidate>
        <fieldset className="pontos-nuvem">
          <legend>Escolha o ponto de restauração</legend>
          {pontos.map((p) => (
            <label key={p.id} className={`ponto-nuvem${p.id === escolhido ? " escolhido" : ""}`}>
              <input type="radio" name="ponto-nuvem" value={p.id} checked={p.id === escolhido}
                onChange={() => setEscolhido(p.id)} />
              <span>
                <strong>{textoDataHora(p.criadoEm)}</strong>
                <span className="ponto-detalhe">
                  {rotuloMotivo(p.motivo)} · {p.computador} · {textoTamanho(p.tamanho)}
                </span>
              </span>
            </label>
          ))}
        </fieldset>
        <p className="aviso-nuvem">
          Os dados deste computador serão trocados pelos do backup escolhido (antes, é feito um backup do que está aqui).
          O programa reinicia sozinho.
        </p>
        {alerta}
        <div className="dialogo-botoes">
          <button type="button" className="botao-secundario" onClick={props.aoFechar}>Cancelar</button>
          <button type="submit" className="botao-primario" disabled={escolhido === null || ocupado}>
            Restaurar este backup
          </button>
        </div>
      </form>
    );
  } else {
    corpo = erro ? (
      <>
        {alerta}
        <div className="dialogo-botoes">
          <button type="button" className="botao-secundario" onClick={() => irPara("lista")}>Voltar</button>
        </div>
      </>
    ) : (
      <Mensagem tipo="info">Baixando e conferindo o backup… o programa vai reiniciar com os dados da loja.</Mensagem>
    );
  }

  return (
    <div className="dialogo-fundo">
      <div className="cartao dialogo dialogo-nuvem" role="dialog" aria-modal="true" aria-labelledby="restaurar-nuvem-titulo">
        <h2 id="restaurar-nuvem-titulo">{props.aoEntrar ? "Entrar na conta PM" : "Restaurar meus dados da nuvem"}</h2>
        {corpo}
      </div>
    </div>
  );
}
