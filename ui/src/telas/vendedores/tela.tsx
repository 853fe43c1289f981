// Salespeople: the register (number, name, commission rate, active) and the
// commission report of a period.
import { useCallback, useEffect, useRef, useState, type FormEvent } from "react";
import { apiVendedores } from "../../shell/api";
import { formatarDinheiro, formatarPercentual, lerPercentual } from "../../shell/ajudantes";
import { useFalha } from "../../shell/falha";
import { IconeDoMenu, Mais } from "../../shell/icones";
import { CampoRotulado, Mensagem, Pilula } from "../../shell/widgets";
import { BotaoExcluirCadastro, type Aviso } from "../excluir_cadastro";
import { periodoDoAtalho } from "../relatorios/regras_relatorios";

export interface Vendedor { id: number; codigo: number; nome: string; comissao: number; ativo: boolean }
export interface LinhaComissao {
  vendedor_id: number; codigo: number; nome: string; vendas: number; total: number; devolvido: number; comissao: number;
}

// The rate as the form shows it: the percentage without its sign.
export const taxaNoCampo = (comissao: number) => formatarPercentual(comissao).replace("%", "");

interface Formulario { id: number | null; nome: string; comissao: string; ativo: boolean }

export function TelaVendedores(props: { aoSessaoPerdida: () => void }) {
  const [aba, setAba] = useState<"cadastro" | "comissoes">("cadastro");
  const [lista, setLista] = useState<Vendedor[] | null>(null);
  const [form, setForm] = useState<Formulario | null>(null);
  const [mensagem, setMensagem] = useState<Aviso | null>(null);
  const [periodo, setPeriodo] = useState(() => periodoDoAtalho("mes", new Date()));
  const [comissoes, setComissoes] = useState<LinhaComissao[] | null>(null);
  const nome = useRef<HTMLInputElement>(null);
  const falhou = useFalha(props.aoSessaoPerdida, setMensagem);

  const recarregar = useCallback(() => {
    apiVendedores.listar().then((l) => setLista(l as unknown as Vendedor[]), falhou);
  }, [falhou]);
  useEffect(recarregar, [recarregar]);
  useEffect(() => { if (form) nome.current?.focus(); }, [form?.id, form !== null]); // eslint-disable-line react-hooks/exhaustive-deps

  const consultar = (p: { de: string; ate: string }) =>
    apiVendedores.comissoes(p.de, p.ate).then((r) => setComissoes(r as LinhaComissao[]), falhou);

  const escolherAba = (a: "cadastro" | "comissoes") => {
    setAba(a);
    setMensagem(null);
    if (a === "comissoes") consultar(periodo);
  };

  const abrir = (f: Formulario) => {
    setMensagem(null);
    setForm(f);
  };

  async function salvar(e: FormEvent) {
    e.preventDefault();
    if (!form) return;
    const taxa = lerPercentual(form.comissao.trim() === "" ? "0" : form.comissao);
    if (taxa === null) {
      setMensagem({ tipo: "erro", texto: "Comissão inválida: use números como 5 ou 2,5." });
      return;
    }
    try {
      const v = (await apiVendedores.salvar(form.id, { nome: form.nome, comissao: taxa, ativo: form.ativo })) as Vendedor;
      setMensagem({ tipo: "ok", texto: form.id === null ? `Vendedor nº ${v.codigo} cadastrado: ${v.nome}.` : `${v.nome} atualizado.` });
      setForm(null);
      recarregar();
    } catch (falha) {
      falhou(falha);
    }
  }

  const totalComissao = (comissoes ?? []).reduce((s, c) => s + c.comissao, 0);

  return (
    <section className="tela-vendedores">
      <div className="abas" role="tablist" aria-label="Vendedores">
        {([["cadastro", "Vendedores", "vendedores"], ["comissoes", "Comissões", "relatorios"]] as const).map(([id, rotulo, icone]) => (
          <button key={id} type="button" role="tab" aria-selected={aba === id} className={`aba com-icone${aba === id ? " atual" : ""}`}
            onClick={() => escolherAba(id)}><IconeDoMenu tela={icone} /> {rotulo}</button>
        ))}
      </div>
      {mensagem ? <Mensagem tipo={mensagem.tipo}>{mensagem.texto}</Mensagem> : null}
      {aba === "cadastro" ? (
        <>
          {form === null ? (
            <div>
              <button type="button" className="botao-primario com-icone"
                onClick={() => abrir({ id: null, nome: "", comissao: "", ativo: true })}>
                <Mais /> Novo vendedor
              </button>
            </div>
          ) : (
            <form className="cartao" aria-label="Dados do vendedor" onSubmit={salvar}>
              <h2>{form.id === null ? "Novo vendedor" : "Alterar vendedor"}</h2>
              <div className="linha-campos">
                <CampoRotulado id="vendedor-nome" rotulo="Nome">
                  <input id="vendedor-nome" ref={nome} className="entrada" maxLength={60} value={form.nome}
                    onChange={(e) => setForm({ ...form, nome: e.target.value })} />
                </CampoRotulado>
                <CampoRotulado id="vendedor-comissao" rotulo="Comissão (%)" dica="Sobre o valor da venda já com desconto. Até 30%.">
                  <input id="vendedor-comissao" className="entrada direita" inputMode="decimal" value={form.comissao}
                    onChange={(e) => setForm({ ...form, comissao: e.target.value })} />
                </CampoRotulado>
              </div>
              <label className="marcar">
                <input type="checkbox" checked={form.ativo} onChange={(e) => setForm({ ...form, ativo: e.target.checked })} />
                {" Ativo (aparece no caixa)"}
              </label>
              <p className="nota">A taxa fica gravada em cada venda: mudar a comissão agora não altera vendas já feitas.</p>
              <div className="linha-botoes">
                {form.id !== null ? (
                  <BotaoExcluirCadastro qual="vendedor" id={form.id} nome="este vendedor" aoAvisar={setMensagem}
                    aoExcluir={() => { setForm(null); recarregar(); }} />
                ) : null}
                <span className="espaco" />
                <button type="button" className="botao-secundario" onClick={() => setForm(null)}>Cancelar</button>
                <button type="submit" className="botao-primario">Salvar</button>
              </div>
            </form>
          )}
          <div className="cartao">
            {lista === null ? <p className="nota">Carregando…</p> : lista.length === 0 ? (
              <p className="nota">Nenhum vendedor cadastrado. Cadastre quem atende no balcão para registrar a comissão em cada venda.</p>
            ) : (
              <table className="tabela" aria-label="Lista de vendedores">
                <thead><tr><th>Nº</th><th>Nome</th><th className="direita">Comissão</th><th>Situação</th><th /></tr></thead>
                <tbody>
                  {lista.map((v) => (
                    <tr key={v.id}>
                      <td>{v.codigo}</td>
                      <td><b>{v.nome}</b></td>
                      <td className="direita">{formatarPercentual(v.comissao)}</td>
                      <td>{v.ativo ? <Pilula tom="ok">Ativo</Pilula> : <Pilula tom="neutro">Inativo</Pilula>}</td>
                      <td className="direita">
                        <button type="button" className="botao-secundario pequeno" aria-label={`Alterar ${v.nome}`}
                          onClick={() => abrir({ id: v.id, nome: v.nome, comissao: taxaNoCampo(v.comissao), ativo: v.ativo })}>✎</button>
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            )}
          </div>
        </>
      ) : (
        <>
          <form className="cartao linha-campos quebra" aria-label="Período das comissões"
            onSubmit={(e) => { e.preventDefault(); consultar(periodo); }}>
            <CampoRotulado id="comissoes-de" rotulo="De">
              <input id="comissoes-de" type="date" className="entrada" value={periodo.de}
                onChange={(e) => setPeriodo({ ...periodo, de: e.target.value })} />
            </CampoRotulado>
            <CampoRotulado id="comissoes-ate" rotulo="Até">
              <input id="comissoes-ate" type="date" className="entrada" value={periodo.ate}
                onChange={(e) => setPeriodo({ ...periodo, ate: e.target.value })} />
            </CampoRotulado>
            <button type="submit" className="botao-primario">Consultar</button>
          </form>
          <div className="cartao">
            {comissoes === null ? <p className="nota">Carregando…</p> : comissoes.length === 0 ? (
              <p className="nota">Nenhuma venda com vendedor neste período.</p>
            ) : (
              <table className="tabela" aria-label="Comissões do período">
                <thead>
                  <tr><th>Vendedor(a)</th><th className="direita">Vendas</th><th className="direita">Total vendido</th>
                    <th className="direita">Trocas</th><th className="direita">Comissão</th></tr>
                </thead>
                <tbody>
                  {comissoes.map((c) => (
                    <tr key={c.vendedor_id}>
                      <td>{`${c.codigo} · ${c.nome}`}</td>
                      <td className="direita">{c.vendas}</td>
                      <td className="direita">{formatarDinheiro(c.total)}</td>
                      <td className="direita">{c.devolvido !== 0 ? `−${formatarDinheiro(c.devolvido)}` : "—"}</td>
                      <td className="direita"><b>{formatarDinheiro(c.comissao)}</b></td>
                    </tr>
                  ))}
                  <tr>
                    <td colSpan={4}><b>Total a pagar de comissão</b></td>
                    <td className="direita"><b>{formatarDinheiro(totalComissao)}</b></td>
                  </tr>
                </tbody>
              </table>
            )}
            <p className="nota">
              Vendas canceladas não entram. Nas trocas, a comissão da peça devolvida é descontada no período da troca.
            </p>
          </div>
        </>
      )}
    </section>
  );
}
