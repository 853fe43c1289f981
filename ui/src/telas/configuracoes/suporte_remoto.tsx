// The "Suporte remoto" section: how the service works and what protects the
// user, a look for a request on demand, and the account's past sessions.
import { useEffect, useState } from "react";
import { apiSuporte } from "../../shell/api";
import { textoDoErro } from "../../shell/erros";
import { Mensagem, Pilula, estilos } from "../../shell/widgets";
import { AlertaSuporte } from "../suporte/dialogos";
import { detalheAtendimento, quandoAtendimento, rotuloStatus, type ItemHistorico } from "../suporte/historico";
import { IconeSuporte } from "../suporte/icones";
import { useSuporte, type RespostaPendente } from "../suporte/provedor";

type Resultado = { tipo: "ok" | "info" | "erro"; texto: string };

export function mensagemDaVerificacao(r: RespostaPendente): Resultado {
  if (!r.disponivel) return { tipo: "info", texto: r.motivo || "O suporte remoto não está disponível neste computador." };
  if (r.pedido) {
    return { tipo: "ok", texto: `${r.pedido.atendente} pediu para ver a sua tela. Responda na pergunta que apareceu.` };
  }
  return { tipo: "ok", texto: "Nenhum pedido de suporte no momento. Combine com o atendente e clique de novo quando ele pedir." };
}

function Historico() {
  const [itens, setItens] = useState<ItemHistorico[] | null>(null);
  const [falha, setFalha] = useState<string | null>(null);
  useEffect(() => {
    let vivo = true;
    // Read directly: a missing session is shown here, not sent to the login.
    apiSuporte.historico().then(
      (lista: unknown) => {
        if (!vivo) return;
        if (Array.isArray(lista)) setItens(lista as ItemHistorico[]);
        else setFalha("Não foi possível ler os atendimentos agora.");
      },
      (f: unknown) => vivo && setFalha(textoDoErro(f, "Não foi possível ler os atendimentos agora.")),
    );
    return () => {
      vivo = false;
    };
  }, []);
  if (falha !== null) return <p className="nota">{falha}</p>;
  if (itens === null) return <p className="nota">Carregando…</p>;
  if (itens.length === 0) return <p className="nota">Nenhum atendimento remoto até agora.</p>;
  return (
    <ul className="historico-suporte" aria-label="Atendimentos de suporte remoto">
      {itens.map((item) => {
        const [texto, tom] = rotuloStatus(item);
        return (
          <li key={item.id}>
            <span className="historico-suporte-quando">{quandoAtendimento(item)}</span>
            <span className="historico-suporte-detalhe">{detalheAtendimento(item)}</span>
            {item.controle ? <Pilula tom="aviso">Usou mouse e teclado</Pilula> : null}
            <Pilula tom={tom}>{texto}</Pilula>
          </li>
        );
      })}
    </ul>
  );
}

export function SecaoSuporteRemoto() {
  const { verificar } = useSuporte();
  const [ocupado, setOcupado] = useState(false);
  const [resultado, setResultado] = useState<Resultado | null>(null);

  const procurar = async () => {
    setOcupado(true);
    setResultado(null);
    try {
      setResultado(mensagemDaVerificacao(await verificar()));
    } catch (f) {
      setResultado({ tipo: "erro", texto: textoDoErro(f, "Não foi possível verificar agora. Confira a internet e tente de novo.") });
    } finally {
      setOcupado(false);
    }
  };

  return (
    <section className="cartao secao-config secao-suporte" aria-label="Suporte remoto">
      <div className="secao-topo secao-suporte-topo">
        <IconeSuporte nome="fone" tamanho={24} />
        <h2>Suporte remoto</h2>
      </div>
      <p>Quando você chama o suporte, o atendente pode pedir para ver a sua tela e ajudar daqui mesmo, sem instalar nada.</p>
      <ul className="pontos-suporte">
        <li>Você sempre precisa aceitar: aparece uma pergunta com o nome do atendente e você escolhe qual tela mostrar.</li>
        <li>O atendente só vê. Para usar o mouse e o teclado ele pede de novo, e você decide.</li>
        <li>
          Enquanto durar, uma faixa vermelha fica no alto da tela com o botão <strong>Encerrar</strong>. A
          tecla <kbd>Ctrl+Alt+F12</kbd> também encerra na hora.
        </li>
        <li>Ninguém acessa este computador sem alguém aqui aceitar. Não há envio de arquivos nem gravação.</li>
      </ul>
      <AlertaSuporte />
      <button type="button" className={estilos.primario} disabled={ocupado} onClick={() => void procurar()}>
        <IconeSuporte nome="atualizar" tamanho={16} className={ocupado ? "girando" : undefined} />
        {ocupado ? "Verificando…" : "Verificar pedido de suporte"}
      </button>
      {resultado ? <Mensagem tipo={resultado.tipo}>{resultado.texto}</Mensagem> : null}
      <h3>Atendimentos da sua conta</h3>
      <Historico />
    </section>
  );
}
