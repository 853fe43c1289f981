// The cashback section: the share of what the customer paid that comes back
// as credit for the next purchase, and how long that credit lasts.
import { useEffect, useState, type FormEvent } from "react";
import { apiCashback } from "../../shell/api";
import { formatarPercentual, lerPercentual } from "../../shell/ajudantes";
import { sessaoPerdida, textoDoErro } from "../../shell/erros";
import { CampoRotulado } from "../../shell/widgets";
import { LinhaMensagem, Secao, useMensagem } from "./secao";

export function SecaoCashback(props: { podeAlterar: boolean; aoSessaoPerdida: () => void }) {
  const { aoSessaoPerdida } = props;
  const [percentual, setPercentual] = useState("");
  const [validade, setValidade] = useState("");
  const { mensagem, setMensagem, falhou } = useMensagem(aoSessaoPerdida);

  useEffect(() => {
    apiCashback.regras().then(
      (r) => {
        setPercentual(formatarPercentual(r.percentual).replace("%", ""));
        setValidade(String(r.validade_dias));
      },
      (falha) => {
        if (sessaoPerdida(textoDoErro(falha))) aoSessaoPerdida();
      },
    );
  }, [aoSessaoPerdida]);

  async function salvar(e: FormEvent) {
    e.preventDefault();
    const p = lerPercentual(percentual.trim() === "" ? "0" : percentual);
    if (p === null || p > 2000) {
      setMensagem({ tipo: "erro", texto: "O cashback vai de 0% a 20%." });
      return;
    }
    try {
      await apiCashback.salvarRegras({ percentual: p, validade_dias: Number(validade) });
      setMensagem({ tipo: "ok", texto: p === 0 ? "Cashback desligado."
        : `Cashback de ${formatarPercentual(p)} ligado, válido por ${validade} dias.` });
    } catch (falha) {
      falhou(falha);
    }
  }

  return (
    <Secao titulo="Cashback">
      <p className="nota">
        O cliente identificado na venda ganha uma parte do que pagou na hora (dinheiro, PIX ou cartão) para usar na próxima
        compra. Crediário e vale-troca não geram cashback. O crédito não vira dinheiro e vence. Zero desliga.
      </p>
      <form onSubmit={salvar}>
        <div className="linha-campos">
          <CampoRotulado id="cashback-percentual" rotulo="Cashback (%)" dica="De 0% a 20%.">
            <input id="cashback-percentual" className="entrada" inputMode="decimal" value={percentual}
              disabled={!props.podeAlterar} onChange={(e) => setPercentual(e.target.value)} />
          </CampoRotulado>
          <CampoRotulado id="cashback-validade" rotulo="Validade (dias)" dica="De 7 a 365.">
            <input id="cashback-validade" className="entrada" inputMode="numeric" value={validade}
              disabled={!props.podeAlterar} onChange={(e) => setValidade(e.target.value)} />
          </CampoRotulado>
        </div>
        {props.podeAlterar ? <button type="submit" className="botao-primario">Salvar cashback</button> : null}
      </form>
      <LinhaMensagem mensagem={mensagem} />
    </Secao>
  );
}
