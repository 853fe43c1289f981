// Settling several instalments at once, with an early-payment discount on
// those not yet due; a session without the right to grant it names who does.
import { useState } from "react";
import { apiCrediario, type ClienteComCrediario, type Quitacao } from "../../shell/api";
import { formatarDinheiro, rotulosFormaPagamento, textoData } from "../../shell/ajudantes";
import { textoDoErro } from "../../shell/erros";
import { CampoRotulado, Mensagem } from "../../shell/widgets";
import { descontoDaParcela, lerTaxaQuitacao } from "./regras_clientes";

export function PainelQuitacao(props: {
  cliente: ClienteComCrediario;
  gerencia: boolean;
  aoCancelar: () => void;
  aoQuitar: (q: Quitacao) => void;
}) {
  const c = props.cliente;
  const [escolhidas, setEscolhidas] = useState<Set<number>>(() => new Set(c.abertas.map((p) => p.id)));
  const [desconto, setDesconto] = useState("0");
  const [login, setLogin] = useState("");
  const [senha, setSenha] = useState("");
  const [erro, setErro] = useState<string | null>(null);
  const [ocupado, setOcupado] = useState(false);

  const taxa = lerTaxaQuitacao(desconto);
  const precisaAutorizador = !props.gerencia && taxa !== null && taxa > 0;
  const marcadas = c.abertas.filter((p) => escolhidas.has(p.id));
  const soma = marcadas.reduce((t, p) => t + p.total, 0);
  const totalDesconto = taxa === null ? 0 : marcadas.reduce((t, p) => t + descontoDaParcela(p, c.hoje, taxa), 0);

  function alternar(id: number) {
    setEscolhidas((a) => {
      const n = new Set(a);
      if (n.has(id)) n.delete(id);
      else n.add(id);
      return n;
    });
  }

  async function quitar(forma: string) {
    if (marcadas.length === 0) return setErro("Marque as parcelas que o cliente vai pagar.");
    if (taxa === null) return setErro("O desconto vai de 0% a 30%.");
    if (precisaAutorizador && (login.trim() === "" || senha === ""))
      return setErro("O desconto precisa do usuário e da senha do gerente ou do dono.");
    setOcupado(true);
    try {
      const q = await apiCrediario.quitar(c.id, marcadas.map((p) => p.id), forma, taxa,
        precisaAutorizador ? { login: login.trim(), senha } : null);
      setSenha("");
      props.aoQuitar(q);
    } catch (falha) {
      setErro(textoDoErro(falha));
    } finally {
      setOcupado(false);
    }
  }

  return (
    <form className="painel-quitacao" aria-label="Quitar parcelas" onSubmit={(e) => e.preventDefault()}>
      <h3>Quitar parcelas de uma vez</h3>
      <ul className="lista-quitacao">
        {c.abertas.map((p) => (
          <li key={p.id}>
            <label className="marcador">
              <input type="checkbox" checked={escolhidas.has(p.id)} onChange={() => alternar(p.id)} />
              {`${p.numero}/${p.de} · vence ${textoData(p.vencimento)} · ${formatarDinheiro(p.total)}`}
              {p.vencimento > c.hoje ? " · pode ter desconto" : p.dias_atraso > 0 ? " · vencida (com multa e juros)" : ""}
            </label>
          </li>
        ))}
      </ul>
      <CampoRotulado id="quitacao-desconto" rotulo="Desconto nas parcelas a vencer (%)"
        dica="De 0% a 30%. Só o gerente ou o dono autorizam.">
        <input id="quitacao-desconto" className="entrada" inputMode="decimal" value={desconto}
          onChange={(e) => setDesconto(e.target.value)} />
      </CampoRotulado>
      {precisaAutorizador ? (
        <div className="linha-campos">
          <CampoRotulado id="quitacao-login" rotulo="Usuário do gerente ou dono">
            <input id="quitacao-login" className="entrada" autoComplete="off" value={login}
              onChange={(e) => setLogin(e.target.value)} />
          </CampoRotulado>
          <CampoRotulado id="quitacao-senha" rotulo="Senha">
            <input id="quitacao-senha" className="entrada" type="password" autoComplete="off" value={senha}
              onChange={(e) => setSenha(e.target.value)} />
          </CampoRotulado>
        </div>
      ) : null}
      <p>
        {`${marcadas.length} parcela(s): ${formatarDinheiro(soma)}`}
        {totalDesconto > 0 ? <>{` − desconto ${formatarDinheiro(totalDesconto)} = `}<b>{formatarDinheiro(soma - totalDesconto)}</b></> : null}
      </p>
      {erro ? <Mensagem tipo="erro">{erro}</Mensagem> : null}
      <div className="linha-botoes">
        {rotulosFormaPagamento.slice(0, 4).map(([forma, rotulo]) => (
          <button key={forma} type="button" className="botao-primario" disabled={ocupado || marcadas.length === 0}
            onClick={() => quitar(forma)}>{rotulo}</button>
        ))}
        <button type="button" className="botao-secundario" onClick={props.aoCancelar}>Cancelar</button>
      </div>
      <p className="nota">O caixa precisa estar aberto. Em dinheiro, o valor entra na gaveta.</p>
    </form>
  );
}
