// The promotions screen: the list of period promotions and, for those who
// register products, the form that creates one and the button that ends one.
import { useCallback, useEffect, useState, type FormEvent } from "react";
import {
  apiProdutos, apiPromocoes, type Categoria, type ProdutoDaLista, type PromocaoDaLista, type RegraPromocao, type Sessao,
} from "../../shell/api";
import { dataLocal, formatarPercentual, lerPercentual, textoData } from "../../shell/ajudantes";
import { CampoRotulado, Mensagem, Pilula } from "../../shell/widgets";
import { useFalha } from "../../shell/falha";

export function textoDaRegra(r: RegraPromocao): string {
  return r.tipo === "percentual" ? `${formatarPercentual(r.percentual)} de desconto` : `Leve ${r.leve} pague ${r.pague}`;
}

// The core checks the right to register products; without the session's own
// rights the profile stands in for them.
export function podeCriarPromocoes(s: Sessao): boolean {
  if (s.acessos) return s.acessos.includes("cadastrar_produtos");
  return s.perfil === "gerente" || s.perfil === "dono";
}

const SELOS = {
  em_vigor: ["ok", "Em vigor"],
  agendada: ["info", "Agendada"],
  encerrada: ["neutro", "Encerrada"],
} as const;

type Aviso = { tipo: "erro" | "ok"; texto: string };

export function TelaPromocoes(props: { usuario: Sessao; aoSessaoPerdida: () => void }) {
  const pode = podeCriarPromocoes(props.usuario);
  const { aoSessaoPerdida } = props;
  const [lista, setLista] = useState<PromocaoDaLista[] | null>(null);
  const [categorias, setCategorias] = useState<Categoria[]>([]);
  const [produtos, setProdutos] = useState<ProdutoDaLista[]>([]);
  const [mensagem, setMensagem] = useState<Aviso | null>(null);
  const [hoje] = useState(() => dataLocal(new Date()));
  const [nome, setNome] = useState("");
  const [tipo, setTipo] = useState<"percentual" | "leve_pague">("percentual");
  const [percentual, setPercentual] = useState("20");
  const [leve, setLeve] = useState("3");
  const [pague, setPague] = useState("2");
  const [alvo, setAlvo] = useState<"categoria" | "produto">("categoria");
  const [alvoId, setAlvoId] = useState("");
  const [inicio, setInicio] = useState(hoje);
  const [fim, setFim] = useState(hoje);
  const [autorizacao, setAutorizacao] = useState(false);
  const [login, setLogin] = useState("");
  const [senha, setSenha] = useState("");

  const falhou = useFalha(aoSessaoPerdida, setMensagem);

  const recarregar = useCallback(() => apiPromocoes.listar().then(setLista, falhou), [falhou]);

  useEffect(() => {
    recarregar();
    apiProdutos.categorias().then(setCategorias, falhou);
    apiProdutos.listar("").then((ps) => setProdutos(ps.filter((p) => p.ativo)), falhou);
  }, [recarregar, falhou]);

  async function encerrar(p: PromocaoDaLista) {
    try {
      await apiPromocoes.encerrar(p.id);
      setMensagem({ tipo: "ok", texto: `Promoção "${p.nome}" encerrada. As vendas já feitas ficam como foram.` });
      recarregar();
    } catch (falha) {
      falhou(falha);
    }
  }

  async function criar(e: FormEvent) {
    e.preventDefault();
    let regra: RegraPromocao;
    if (tipo === "percentual") {
      const p = lerPercentual(percentual);
      if (p === null) {
        setMensagem({ tipo: "erro", texto: "Desconto inválido: use números como 20 ou 12,5." });
        return;
      }
      regra = { tipo: "percentual", percentual: p };
    } else {
      regra = { tipo: "leve_pague", leve: Number(leve), pague: Number(pague) };
    }
    if (alvoId === "") {
      setMensagem({ tipo: "erro", texto: "Escolha o produto ou a categoria da promoção." });
      return;
    }
    const id = Number(alvoId);
    try {
      await apiPromocoes.criar(
        { nome, regra, produto_id: alvo === "produto" ? id : null, categoria_id: alvo === "categoria" ? id : null,
          inicio, fim },
        autorizacao && login !== "" ? { login, senha } : null);
      setAutorizacao(false);
      setSenha("");
      setNome("");
      setMensagem({ tipo: "ok", texto: `Promoção "${nome.trim()}" criada. O caixa já aplica no período.` });
      recarregar();
    } catch (falha) {
      setSenha("");
      const texto = falhou(falha);
      if (texto.includes("senha do dono")) setAutorizacao(true);
    }
  }

  return (
    <section className="tela-promocoes">
      <div className="cartao">
        <h1>Promoções</h1>
        <p className="nota">
          As vantagens não se somam: em cada produto o caixa aplica a que deixa a conta menor (promoção, leve e pague ou atacado).
        </p>
        {mensagem ? <Mensagem tipo={mensagem.tipo}>{mensagem.texto}</Mensagem> : null}
        {lista === null ? (
          <p className="nota">Carregando…</p>
        ) : lista.length === 0 ? (
          <p className="nota">Nenhuma promoção ainda.</p>
        ) : (
          <ul className="lista-promocoes">
            {lista.map((p) => {
              const [tom, texto] = SELOS[p.situacao] ?? SELOS.encerrada;
              return (
                <li key={p.id}>
                  <div className="promocao-texto">
                    <div>{`${p.nome} · `}<b>{textoDaRegra(p.regra)}</b></div>
                    <div className="nota">{`${p.alvo} · ${textoData(p.inicio)} a ${textoData(p.fim)}`}</div>
                  </div>
                  <div className="linha-botoes">
                    <Pilula tom={tom}>{texto}</Pilula>
                    {pode && p.situacao !== "encerrada" ? (
                      <button type="button" className="botao-secundario pequeno" onClick={() => encerrar(p)}>Encerrar</button>
                    ) : null}
                  </div>
                </li>
              );
            })}
          </ul>
        )}
      </div>
      {!pode ? (
        <p className="cartao nota">Só quem cadastra produtos cria e encerra promoções.</p>
      ) : (
        <form className="cartao" aria-label="Nova promoção" onSubmit={criar}>
          <h2>Nova promoção</h2>
          <div className="linha-campos">
            <CampoRotulado id="promocao-nome" rotulo="Nome (sai no cupom)">
              <input id="promocao-nome" className="entrada" maxLength={40} value={nome}
                onChange={(e) => setNome(e.target.value)} />
            </CampoRotulado>
            <CampoRotulado id="promocao-tipo" rotulo="Tipo">
              <select id="promocao-tipo" className="entrada" value={tipo}
                onChange={(e) => setTipo(e.target.value as "percentual" | "leve_pague")}>
                <option value="percentual">Desconto em %</option>
                <option value="leve_pague">Leve X pague Y</option>
              </select>
            </CampoRotulado>
          </div>
          {tipo === "percentual" ? (
            <CampoRotulado id="promocao-percentual" rotulo="Desconto (%)">
              <input id="promocao-percentual" className="entrada" inputMode="decimal" value={percentual}
                onChange={(e) => setPercentual(e.target.value)} />
            </CampoRotulado>
          ) : (
            <div className="linha-campos">
              <CampoRotulado id="promocao-leve" rotulo="Leve">
                <input id="promocao-leve" className="entrada" type="number" inputMode="numeric" value={leve}
                  onChange={(e) => setLeve(e.target.value)} />
              </CampoRotulado>
              <CampoRotulado id="promocao-pague" rotulo="Pague">
                <input id="promocao-pague" className="entrada" type="number" inputMode="numeric" value={pague}
                  onChange={(e) => setPague(e.target.value)} />
              </CampoRotulado>
            </div>
          )}
          <div className="linha-campos">
            <CampoRotulado id="promocao-vale" rotulo="Vale para">
              <select id="promocao-vale" className="entrada" value={alvo}
                onChange={(e) => { setAlvo(e.target.value as "categoria" | "produto"); setAlvoId(""); }}>
                <option value="categoria">Uma categoria</option>
                <option value="produto">Um produto</option>
              </select>
            </CampoRotulado>
            <CampoRotulado id="promocao-alvo" rotulo={alvo === "categoria" ? "Categoria" : "Produto"}>
              <select id="promocao-alvo" className="entrada" value={alvoId} onChange={(e) => setAlvoId(e.target.value)}>
                <option value="">Escolha…</option>
                {alvo === "categoria"
                  ? categorias.map((c) => <option key={c.id} value={c.id}>{c.nome}</option>)
                  : produtos.map((p) => <option key={p.id} value={p.id}>{p.descricao}</option>)}
              </select>
            </CampoRotulado>
            <CampoRotulado id="promocao-inicio" rotulo="Começa em">
              <input id="promocao-inicio" className="entrada" type="date" required min={hoje} value={inicio}
                onChange={(e) => setInicio(e.target.value)} />
            </CampoRotulado>
            <CampoRotulado id="promocao-fim" rotulo="Termina em (inclusive)">
              <input id="promocao-fim" className="entrada" type="date" required min={inicio} value={fim}
                onChange={(e) => setFim(e.target.value)} />
            </CampoRotulado>
          </div>
          {autorizacao ? (
            <fieldset className="autorizacao">
              <legend>Autorização do dono</legend>
              <div className="linha-campos">
                <CampoRotulado id="promocao-login" rotulo="Usuário do dono">
                  <input id="promocao-login" className="entrada" autoComplete="off" value={login}
                    onChange={(e) => setLogin(e.target.value)} />
                </CampoRotulado>
                <CampoRotulado id="promocao-senha" rotulo="Senha do dono">
                  <input id="promocao-senha" className="entrada" type="password" autoComplete="off" value={senha}
                    onChange={(e) => setSenha(e.target.value)} />
                </CampoRotulado>
              </div>
            </fieldset>
          ) : null}
          <button type="submit" className="botao-primario">
            {autorizacao ? "Autorizar e criar promoção" : "Criar promoção"}
          </button>
          <p className="nota">
            Depois de criada, a promoção não muda (o que foi vendido com ela fica registrado). Para mudar, encerre e crie outra.
          </p>
        </form>
      )}
    </section>
  );
}
