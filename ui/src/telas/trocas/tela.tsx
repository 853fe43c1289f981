// The exchange screen: the sale found by the number on its receipt, the pieces
// coming back typed line by line, and the voucher the core issues for them. A
// side card looks up any voucher's value and balance.
import { useEffect, useState, type FormEvent } from "react";
import { apiSessao, apiTrocas } from "../../shell/api";
import { formatarDinheiro, prazoVencido, textoData } from "../../shell/ajudantes";
import { sessaoPerdida, textoDoErro } from "../../shell/erros";
import { Mensagem, Pilula } from "../../shell/widgets";
import {
  avisoDoVale, itensDaTroca, numeroDaVenda, rotulosMotivoTroca,
  type MotivoTroca, type PedidoTroca, type TrocaRegistrada, type ValeTroca, type VendaParaTroca,
} from "./regras_trocas";

// `doVale` marks a message the voucher lookup made: a new code or a voucher found clears it.
type Aviso = { tipo: "erro" | "ok" | "info"; texto: string; doVale?: boolean };

export function TelaTrocas(props: { aoSessaoPerdida: () => void }) {
  const [numeroTexto, setNumeroTexto] = useState("");
  const [venda, setVenda] = useState<VendaParaTroca | null>(null);
  const [quantidades, setQuantidades] = useState<Record<number, string>>({});
  const [motivo, setMotivo] = useState<MotivoTroca>("tamanho_ou_cor");
  const [observacao, setObservacao] = useState("");
  const [precisaAutorizacao, setPrecisaAutorizacao] = useState(true);
  const [login, setLogin] = useState("");
  const [senha, setSenha] = useState("");
  const [troca, setTroca] = useState<TrocaRegistrada | null>(null);
  const [codigoVale, setCodigoVale] = useState("");
  const [vale, setVale] = useState<ValeTroca | null>(null);
  const [mensagem, setMensagem] = useState<Aviso | null>(null);
  const [ocupado, setOcupado] = useState(false);

  useEffect(() => {
    apiSessao.situacao().then(
      (s) => setPrecisaAutorizacao(!(s?.perfil === "gerente" || s?.perfil === "dono")),
      () => {},
    );
  }, []);

  function falhar(falha: unknown, doVale = false) {
    const texto = textoDoErro(falha);
    if (sessaoPerdida(texto)) props.aoSessaoPerdida();
    setMensagem({ tipo: "erro", texto, doVale });
  }
  const limparMensagemDoVale = () => setMensagem((m) => (m?.doVale ? null : m));

  async function buscar(e: FormEvent) {
    e.preventDefault();
    const numero = numeroDaVenda(numeroTexto);
    if (numero === 0) {
      setMensagem({ tipo: "erro", texto: "Digite o número da venda que está no cupom." });
      return;
    }
    try {
      const achada: VendaParaTroca | null = await apiTrocas.venda(numero);
      setTroca(null);
      setQuantidades({});
      setObservacao("");
      setVenda(achada);
      if (!achada) setMensagem({ tipo: "erro", texto: `Venda nº ${numero} não encontrada.` });
      else if (achada.cancelada) setMensagem({ tipo: "erro", texto: `A venda nº ${numero} foi cancelada: não aceita troca.` });
      else setMensagem(null);
    } catch (falha) {
      falhar(falha);
    }
  }

  async function registrar() {
    if (!venda) return;
    const lidos = itensDaTroca(venda, quantidades);
    if ("erro" in lidos) {
      setMensagem({ tipo: "erro", texto: lidos.erro });
      return;
    }
    if (precisaAutorizacao && (login.trim() === "" || senha === "")) {
      setMensagem({ tipo: "erro", texto: "Peça ao gerente ou ao dono para digitar o usuário e a senha dele." });
      return;
    }
    const pedido: PedidoTroca = { venda: venda.numero, itens: lidos.itens, motivo, observacao };
    setOcupado(true);
    try {
      const r: TrocaRegistrada = await apiTrocas.registrar(
        pedido, precisaAutorizacao ? { login: login.trim(), senha } : null);
      setTroca(r);
      setVenda(null);
      setNumeroTexto("");
      setMensagem(null);
    } catch (falha) {
      falhar(falha);
    } finally {
      setSenha("");
      setOcupado(false);
    }
  }

  async function consultarVale(e: FormEvent) {
    e.preventDefault();
    try {
      const achado: ValeTroca | null = await apiTrocas.vale(codigoVale);
      setVale(achado);
      if (!achado) setMensagem({ tipo: "erro", texto: "Vale-troca não encontrado.", doVale: true });
      else limparMensagemDoVale();
    } catch (falha) {
      falhar(falha, true);
    }
  }

  const mostrada = venda && !venda.cancelada ? venda : null;
  return (
    <section className="tela-trocas">
      <div className="trocas-principal">
        <h1>Trocas</h1>
        <form className="cartao trocas-busca" role="search" onSubmit={buscar}>
          <label className="campo-rotulo" htmlFor="troca-numero">Número da venda (está no cupom)</label>
          <div className="caixa-leitor">
            <input id="troca-numero" className="entrada" inputMode="numeric" autoFocus value={numeroTexto}
              onChange={(e) => setNumeroTexto(e.target.value)} />
            <button type="submit" className="botao-primario">Buscar venda</button>
          </div>
          <p className="nota">Só peças desta venda, até a quantidade comprada. O cliente recebe um vale-troca com o valor pago.</p>
        </form>
        {mensagem ? <Mensagem tipo={mensagem.tipo}>{mensagem.texto}</Mensagem> : null}
        {troca ? <CartaoTroca troca={troca} /> : null}
        {mostrada ? (
          <div className="cartao trocas-venda">
            <div className="trocas-cabecalho">
              <div>
                <h2>Venda nº {mostrada.numero}</h2>
                <p className="nota">
                  {mostrada.data_hora} · comprada há {mostrada.dias} {mostrada.dias === 1 ? "dia" : "dias"}
                  {mostrada.cliente ? ` · cliente ${mostrada.cliente}` : ""}
                  {mostrada.vendedor ? ` · vendedor(a) ${mostrada.vendedor}` : ""}
                </p>
              </div>
              <div className="trocas-total numero">
                Total pago {formatarDinheiro(mostrada.total)}
                {mostrada.total < mostrada.subtotal
                  ? ` (com desconto de ${formatarDinheiro(mostrada.subtotal - mostrada.total)})` : ""}
              </div>
            </div>
            <table className="tabela">
              <caption className="tabela-titulo">Peças da venda</caption>
              <thead>
                <tr><th>Peça</th><th className="numero">Comprou</th><th className="numero">Já trocou</th>
                  <th>Garantia</th><th>Devolve</th></tr>
              </thead>
              <tbody>
                {mostrada.itens.map((l) => (
                  <tr key={l.item}>
                    <td className="trocas-peca">
                      <div>{l.descricao}</div>
                      <div className="nota">{l.variacao} · {formatarDinheiro(l.preco_unitario)}</div>
                    </td>
                    <td className="numero">{l.quantidade}</td>
                    <td className="numero">{l.trocado === 0 ? "—" : l.trocado}</td>
                    <td>
                      {l.garantia_ate ? (
                        <Pilula tom={prazoVencido(l.garantia_ate, mostrada) ? "ok" : "neutro"}>
                          até {textoData(l.garantia_ate)}
                        </Pilula>
                      ) : <span className="nota">sem garantia extra</span>}
                    </td>
                    <td>
                      {l.quantidade - l.trocado > 0 ? (
                        <input className="entrada trocas-qtd" inputMode="numeric" placeholder="0"
                          aria-label={`Devolver de ${l.descricao} ${l.variacao}`} value={quantidades[l.item] ?? ""}
                          onChange={(e) => setQuantidades({ ...quantidades, [l.item]: e.target.value })} />
                      ) : <Pilula tom="neutro">Já trocado</Pilula>}
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
            <div className="trocas-registro">
              <label className="campo">
                <span className="campo-rotulo">Motivo</span>
                <select id="troca-motivo" className="entrada" value={motivo}
                  onChange={(e) => setMotivo(e.target.value as MotivoTroca)}>
                  {rotulosMotivoTroca.map(([v, r]) => <option key={v} value={v}>{r}</option>)}
                </select>
              </label>
              <label className="campo">
                <span className="campo-rotulo">{motivo === "outro" ? "Explique o motivo" : "Observação (opcional)"}</span>
                <input id="troca-observacao" className="entrada" maxLength={200} value={observacao}
                  onChange={(e) => setObservacao(e.target.value)} />
              </label>
              {precisaAutorizacao ? (
                <>
                  <label className="campo">
                    <span className="campo-rotulo">Gerente ou dono (usuário)</span>
                    <input id="troca-login" className="entrada" autoComplete="off" value={login}
                      onChange={(e) => setLogin(e.target.value)} />
                  </label>
                  <label className="campo">
                    <span className="campo-rotulo">Senha</span>
                    <input id="troca-senha" className="entrada" type="password" autoComplete="off" value={senha}
                      onChange={(e) => setSenha(e.target.value)}
                      onKeyDown={(e) => {
                        // The password is the last thing typed: Enter registers, as the button does.
                        if (e.key !== "Enter") return;
                        e.preventDefault();
                        if (!ocupado) void registrar();
                      }} />
                  </label>
                </>
              ) : null}
            </div>
            <button type="button" className="botao-primario" disabled={ocupado} onClick={registrar}>
              Registrar troca e gerar vale
            </button>
            <p className="nota">
              Defeito: o cliente tem 30 dias (produto não durável) ou 90 dias (durável) para reclamar, contados da
              compra (Código de Defesa do Consumidor, art. 26); a garantia extra do fabricante ou da loja vale até a
              data acima. Troca por tamanho ou gosto é política da loja.
            </p>
          </div>
        ) : null}
      </div>
      <aside className="cartao trocas-lateral">
        <h2>Consultar vale-troca</h2>
        <form onSubmit={consultarVale}>
          <label className="campo">
            <span className="campo-rotulo">Código do vale</span>
            <input id="troca-vale" className="entrada trocas-codigo" maxLength={14} value={codigoVale}
              onChange={(e) => { setCodigoVale(e.target.value); setVale(null); limparMensagemDoVale(); }} />
          </label>
          <button type="submit" className="botao-secundario">Consultar</button>
        </form>
        {vale ? (
          <div className="trocas-vale-achado">
            <div className="trocas-codigo-grande">{vale.codigo}</div>
            <div className="numero">Valor {formatarDinheiro(vale.valor)} · saldo {formatarDinheiro(vale.saldo)}</div>
            <div className="nota">Emitido em {vale.criado_em}</div>
          </div>
        ) : null}
      </aside>
    </section>
  );
}

function CartaoTroca(props: { troca: TrocaRegistrada }) {
  const t = props.troca;
  return (
    <div className="cartao trocas-registrada" aria-label="Troca registrada">
      <h2>Troca registrada</h2>
      <p>Vale-troca da venda nº {t.venda}</p>
      <div className="trocas-codigo-grande">{t.vale}</div>
      <div className="trocas-valor numero">{formatarDinheiro(t.valor)}</div>
      <p>
        {t.pecas} peça(s) {t.volta_estoque ? "voltaram ao estoque" : "com defeito (não voltaram ao estoque)"}
        {t.comissao_estornada > 0 ? ` · comissão estornada ${formatarDinheiro(t.comissao_estornada)}` : ""}
      </p>
      {t.aviso_impressao ? <Mensagem tipo="erro">{avisoDoVale(t.aviso_impressao)}</Mensagem> : null}
      <p className="nota">No caixa, use "Vale-troca" como forma de pagamento e digite o código.</p>
    </div>
  );
}
