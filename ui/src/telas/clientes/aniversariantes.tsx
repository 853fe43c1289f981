// The month's birthdays among the active customers, with their cashback.
import { useEffect, useState } from "react";
import { apiCashback, type Aniversariante } from "../../shell/api";
import { formatarDinheiro } from "../../shell/ajudantes";

export const MESES = ["janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto", "setembro",
  "outubro", "novembro", "dezembro"];

// `versao` changes whenever the screen changed a customer (saved, data removed,
// deleted): the block reads the month again, so a removed person leaves it at once.
export function BlocoAniversariantes(props: { aoFalhar: (falha: unknown) => void; versao?: number }) {
  const [hoje] = useState(() => new Date());
  const [mes, setMes] = useState(hoje.getMonth() + 1);
  const [linhas, setLinhas] = useState<Aniversariante[] | null>(null);
  const [recusado, setRecusado] = useState(false);
  const { aoFalhar, versao } = props;

  useEffect(() => {
    // Only the latest reading counts: an older answer arriving late is dropped.
    let atual = true;
    apiCashback.aniversariantes(mes).then((l) => {
      if (!atual) return;
      setRecusado(false);
      setLinhas(l);
    }, (f) => {
      if (!atual) return;
      setRecusado(true);
      aoFalhar(f);
    });
    return () => { atual = false; };
  }, [mes, aoFalhar, versao]);

  // A refused reading is told by the screen's message; no endless "Carregando…" here.
  if (recusado && linhas === null) return null;

  const mesAtual = mes === hoje.getMonth() + 1;
  return (
    <section className="cartao aniversariantes" aria-label="Aniversariantes">
      <div className="secao-topo">
        <h2>Aniversariantes</h2>
        <label htmlFor="aniversariantes-mes" className="so-leitor">Mês</label>
        <select id="aniversariantes-mes" className="entrada" value={mes} onChange={(e) => setMes(Number(e.target.value))}>
          {MESES.map((nome, i) => <option key={nome} value={i + 1}>{nome}</option>)}
        </select>
      </div>
      {linhas === null ? (
        <p className="nota">Carregando…</p>
      ) : linhas.length === 0 ? (
        <p className="nota">
          {`Nenhum cliente faz aniversário em ${MESES[mes - 1]}. Informe a data de nascimento no cadastro.`}
        </p>
      ) : (
        <ul className="lista-aniversariantes">
          {linhas.map((a) => (
            <li key={a.id}>
              <span>
                <b>{String(a.dia).padStart(2, "0")}</b>{` · ${a.nome}`}
                {mesAtual && a.dia === hoje.getDate() ? <span className="destaque">{" · hoje!"}</span> : null}
                {a.telefone ? ` · ${a.telefone}` : ""}
              </span>
              {a.saldo_cashback > 0 ? <span>{`cashback ${formatarDinheiro(a.saldo_cashback)}`}</span> : null}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
