// What the user sees of a support session: the red strip, the questions and
// the notice at the end.
import { useEffect, useState, type ReactNode } from "react";
import { textoDuracao } from "../../shell/ajudantes";
import { canal } from "../../shell/ponte";
import type { MonitorTela } from "./compartilhamento";
import { IconeSuporte } from "./icones";

export function AlertaSuporte() {
  return (
    <p className="alerta-suporte">
      <IconeSuporte nome="escudo" tamanho={18} />
      <span>A PM nunca liga pedindo acesso. Só aceite se foi você quem chamou o suporte.</span>
    </p>
  );
}

// The frame the dialogs share; the first button takes the focus unless the
// content keeps it for itself.
function DialogoSuporte(props: { id: string; icone: "tela" | "ponteiro"; titulo: string; children: ReactNode;
  botoes: [string, () => void][]; focoNoConteudo?: boolean }) {
  return (
    <div className="dialogo-fundo">
      <div className="cartao dialogo dialogo-suporte" role="alertdialog" aria-modal="true"
        aria-labelledby={`${props.id}-titulo`}>
        <div className="dialogo-suporte-icone"><IconeSuporte nome={props.icone} tamanho={28} /></div>
        <div className="dialogo-suporte-corpo">
          <h2 id={`${props.id}-titulo`}>{props.titulo}</h2>
          {props.children}
          <div className="dialogo-botoes">
            {props.botoes.map(([texto, acao], i) => (
              <button key={texto} type="button" className={i === 0 ? "botao-secundario" : "botao-primario"}
                autoFocus={i === 0 && !props.focoNoConteudo} onClick={acao}>{texto}</button>
            ))}
          </div>
        </div>
      </div>
    </div>
  );
}

export function DialogoPedidoSuporte(props: { atendente: string; aoAceitar: () => void; aoRecusar: () => void }) {
  return (
    <DialogoSuporte id="pedido-suporte" icone="tela" titulo={`${props.atendente}, da Pellmar, pede para ver a sua tela`}
      botoes={[["Recusar", props.aoRecusar], ["Aceitar", props.aoAceitar]]}>
      <p>
        Se você aceitar, vai escolher qual tela mostrar. O atendente só <strong>vê</strong> a tela: para usar o mouse e
        o teclado ele precisa pedir de novo, e você decide.
      </p>
      <AlertaSuporte />
    </DialogoSuporte>
  );
}

export function DialogoControleSuporte(props: { atendente: string; teclaEmergencia: boolean; aoPermitir: () => void;
  aoNegar: () => void }) {
  return (
    <DialogoSuporte id="controle-suporte" icone="ponteiro"
      titulo={`${props.atendente} pede para usar o mouse e o teclado deste computador`}
      botoes={[["Não permitir", props.aoNegar], ["Permitir", props.aoPermitir]]}>
      <p>
        Ele vai poder clicar e digitar aqui enquanto você acompanha. Para tirar o mouse e o teclado dele, use o botão da
        faixa vermelha
        {props.teclaEmergencia
          ? <> ou aperte <kbd>Ctrl+Alt+F12</kbd>, que encerra o atendimento na hora.</>
          : "."}
      </p>
      <AlertaSuporte />
    </DialogoSuporte>
  );
}

// The program's own screen picker: each monitor of this computer by name and
// size, the primary first and focused, so Enter shares it.
export function DialogoEscolherTela(props: { monitores: MonitorTela[]; aoEscolher: (m: MonitorTela) => void;
  aoCancelar: () => void }) {
  return (
    <DialogoSuporte id="escolher-tela" icone="tela" titulo="Qual tela o atendente vai ver?"
      botoes={[["Cancelar", props.aoCancelar]]} focoNoConteudo>
      <p>Escolha a tela que vai aparecer para o atendente. Ele verá tudo o que estiver nela.</p>
      <ul className="lista-telas" aria-label="Telas deste computador">
        {props.monitores.map((m, i) => {
          const titulo = m.principal ? "Tela principal" : `Tela ${i + 1}`;
          const detalhe = `${m.nome} · ${m.largura} × ${m.altura}`;
          return (
            <li key={`${m.indice}-${m.nome}`}>
              <button type="button" className="botao-tela" autoFocus={i === 0} aria-label={`${titulo}, ${detalhe}`}
                onClick={() => props.aoEscolher(m)}>
                <IconeSuporte nome="tela" tamanho={20} />
                <span className="botao-tela-nome">{titulo}</span>
                <span className="botao-tela-detalhe">{detalhe}</span>
              </button>
            </li>
          );
        })}
      </ul>
    </DialogoSuporte>
  );
}

export function DialogoAvisoSuporte(props: { texto: string; aoFechar: () => void }) {
  return (
    <DialogoSuporte id="aviso-suporte" icone="tela" titulo="Suporte remoto" botoes={[["Entendi", props.aoFechar]]}>
      <p>{props.texto}</p>
    </DialogoSuporte>
  );
}

export function textoDaBarra(atendente: string, inicio: number | null, controle: boolean): string {
  const quem = `${atendente}, da Pellmar,`;
  if (inicio === null) return `Aguardando ${quem} conectar para ver esta tela…`;
  return controle ? `${quem} está vendo esta tela e usando o mouse e o teclado` : `${quem} está vendo esta tela`;
}

function Cronometro(props: { inicio: number }) {
  const [agora, setAgora] = useState(() => Date.now());
  useEffect(() => {
    const t = setInterval(() => setAgora(Date.now()), 1000);
    return () => clearInterval(t);
  }, []);
  return (
    <span className="barra-suporte-tempo" role="timer" aria-label="Tempo de atendimento">
      {textoDuracao((agora - props.inicio) / 1000)}
    </span>
  );
}

export function BarraSuporte(props: { atendente: string; inicio: number | null; controle: boolean;
  teclaEmergencia: boolean; flutuante?: boolean; aoEncerrar: () => void; aoRetirarControle: () => void }) {
  const texto = textoDaBarra(props.atendente, props.inicio, props.controle);
  // In the banner window the whole strip moves the window, except its buttons.
  const arrastar = (e: React.MouseEvent) => {
    if (!props.flutuante || e.button !== 0 || (e.target as HTMLElement).closest("button")) return;
    canal()?.startDragging().catch(() => {});
  };
  return (
    <div className={`barra-suporte nao-imprimir${props.flutuante ? " flutuante" : ""}`} role="status"
      aria-label="Suporte remoto" onMouseDown={arrastar}>
      <IconeSuporte nome={props.controle ? "ponteiro" : "olho"} tamanho={18} />
      <span className="barra-suporte-texto" title={props.flutuante ? texto : undefined}>{texto}</span>
      {props.inicio !== null ? <Cronometro inicio={props.inicio} /> : null}
      {!props.flutuante && props.teclaEmergencia
        ? <span className="barra-suporte-dica"><kbd>Ctrl+Alt+F12</kbd> encerra</span>
        : null}
      {props.controle
        ? <button type="button" className="barra-suporte-botao" onClick={props.aoRetirarControle}>
          Retirar mouse e teclado</button>
        : null}
      <button type="button" className="barra-suporte-botao forte" onClick={props.aoEncerrar}>
        {props.inicio === null ? "Cancelar" : "Encerrar"}
      </button>
    </div>
  );
}
