// The customer picker used by the consignment screen: the chosen customer with
// "Trocar", or a search over the registered customers, focused as it shows
// (choosing the customer is the form's first act).
import { useState } from "react";
import { apiClientes, type ClienteDaLista } from "../../shell/api";
import { mascaraCpf } from "../../shell/ajudantes";
import { textoDoErro } from "../../shell/erros";

export function EscolhaCliente(props: {
  cliente: ClienteDaLista | null;
  aoEscolher: (cliente: ClienteDaLista | null) => void;
  aoErro: (texto: string) => void;
  id: string;
  rotulo: string;
}) {
  const [busca, setBusca] = useState("");
  const [achados, setAchados] = useState<ClienteDaLista[] | null>(null);
  const c = props.cliente;

  async function buscar() {
    try {
      setAchados(await apiClientes.listar(busca.trim()));
    } catch (falha) {
      props.aoErro(textoDoErro(falha));
    }
  }

  if (c) {
    return (
      <div className="linha-botoes escolha-cliente">
        <div>
          <div className="escolha-nome">{c.nome}</div>
          <div className="nota">{`CPF ${mascaraCpf(c.cpf)}${c.telefone ? ` · ${c.telefone}` : ""}`}</div>
        </div>
        <button type="button" className="botao-secundario" onClick={() => props.aoEscolher(null)}>Trocar</button>
      </div>
    );
  }
  return (
    <div className="campo escolha-cliente">
      <label htmlFor={props.id} className="campo-rotulo">{props.rotulo}</label>
      <div className="caixa-leitor">
        <input id={props.id} className="entrada" autoFocus value={busca} onChange={(e) => setBusca(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              buscar();
            }
          }} />
        <button type="button" className="botao-secundario" onClick={buscar}>Buscar</button>
      </div>
      {achados === null ? null : achados.length === 0 ? (
        <p className="nota">Nenhum cliente. Cadastre em Clientes.</p>
      ) : (
        <ul className="lista-clientes" aria-label="Clientes encontrados">
          {achados.slice(0, 8).map((a) => (
            <li key={a.id}>
              <button type="button" className="cliente-linha" onClick={() => {
                props.aoEscolher(a);
                setAchados(null);
                setBusca("");
              }}>{`${a.nome} · ${mascaraCpf(a.cpf)}`}</button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
