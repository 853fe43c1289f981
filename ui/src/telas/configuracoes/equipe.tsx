// "Equipe e acessos": the store's users, their profiles and actions, password
// resets and the idle time-out of the staff session.
import { useCallback, useEffect, useState, type FormEvent, type ReactNode } from "react";
import {
  apiSessao, apiUsuarios, apiVendedores,
  type Perfil, type Sessao, type UsuarioDaLista, type VendedorDaLista,
} from "../../shell/api";
import { CampoRotulado, Pilula } from "../../shell/widgets";
import {
  acoesPadraoDoPerfil, descricaoPerfil, gruposDeAcoes, mensagemTempo, opcoesTempoSessao, perfis,
  permissoesParaGravar, podeGerenciarPerfil, rotuloPerfil, senhaMinima,
} from "./regras_equipe";
import { LinhaMensagem, Secao, useMensagem } from "./secao";

type Dialogo =
  | { tipo: "novo"; perfil: Perfil; acessos: string[]; vendedorId: number | null;
      login: string; nome: string; senha: string; confirma: string }
  | { tipo: "editar"; usuario: UsuarioDaLista; nome: string; perfil: Perfil; ativo: boolean;
      acessos: string[]; vendedorId: number | null }
  | { tipo: "senha"; usuario: UsuarioDaLista; senha: string; confirma: string };

function novoDialogo(): Dialogo {
  return { tipo: "novo", perfil: "operador", acessos: acoesPadraoDoPerfil("operador"), vendedorId: null,
    login: "", nome: "", senha: "", confirma: "" };
}

export function SecaoEquipe(props: { aoSessaoPerdida: () => void }) {
  const { aoSessaoPerdida } = props;
  const [sessao, setSessao] = useState<Sessao | null>(null);
  const [usuarios, setUsuarios] = useState<UsuarioDaLista[] | null>(null);
  const [vendedores, setVendedores] = useState<VendedorDaLista[]>([]);
  const [tempo, setTempo] = useState<number | null>(null);
  const [dialogo, setDialogo] = useState<Dialogo | null>(null);
  const { mensagem, setMensagem, falhou } = useMensagem(aoSessaoPerdida);

  const carregarUsuarios = useCallback(
    () => apiUsuarios.listar().then(setUsuarios, (f) => falhou(f)),
    [falhou],
  );

  useEffect(() => {
    let vivo = true;
    apiSessao.situacao().then((s) => {
      if (!vivo || !s) return;
      setSessao(s);
      if (s.perfil !== "gerente" && s.perfil !== "dono") return;
      carregarUsuarios();
      apiVendedores.listar().then((v) => vivo && setVendedores(v), () => {});
      apiSessao.sessaoTempo().then((m) => vivo && setTempo(m), () => {});
    }, () => {});
    return () => { vivo = false; };
  }, [carregarUsuarios]);

  const proprio: Perfil = sessao?.perfil ?? "operador";
  const meusAcessos = sessao?.acessos ?? acoesPadraoDoPerfil(proprio);
  const geriveis = perfis.filter((p) => podeGerenciarPerfil(proprio, p));
  if (!sessao || geriveis.length === 0 || usuarios === null) {
    // Still the message line: a failed load of the users is reported.
    return sessao && geriveis.length > 0 && mensagem ? (
      <Secao titulo="Equipe e acessos"><LinhaMensagem mensagem={mensagem} /></Secao>
    ) : null;
  }

  const nomeDoVendedor = (id: number | null) => vendedores.find((v) => v.id === id)?.nome;

  const abrir = (d: Dialogo) => {
    setMensagem(null);
    setDialogo(d);
  };

  async function mudarTempo(minutos: number) {
    try {
      await apiSessao.definirSessaoTempo(minutos);
      setTempo(minutos);
      setMensagem({ tipo: "ok", texto: mensagemTempo(minutos) });
    } catch (falha) {
      falhou(falha);
    }
  }

  async function enviar(e: FormEvent) {
    e.preventDefault();
    if (!dialogo) return;
    try {
      if (dialogo.tipo === "novo") {
        if (dialogo.senha !== dialogo.confirma) {
          setMensagem({ tipo: "erro", texto: "As senhas não conferem." });
          return;
        }
        await apiUsuarios.criar({
          login: dialogo.login, nome: dialogo.nome, perfil: dialogo.perfil, senha: dialogo.senha,
          permissoes: permissoesParaGravar(dialogo.perfil, dialogo.acessos), vendedor_id: dialogo.vendedorId,
        });
        setMensagem({ tipo: "ok", texto: `Usuário ${dialogo.login.trim().toLowerCase()} cadastrado.` });
      } else if (dialogo.tipo === "editar") {
        await apiUsuarios.alterar(dialogo.usuario.id, {
          nome: dialogo.nome, perfil: dialogo.perfil, ativo: dialogo.ativo,
          permissoes: permissoesParaGravar(dialogo.perfil, dialogo.acessos), vendedor_id: dialogo.vendedorId,
        });
        setMensagem({ tipo: "ok", texto: `Usuário ${dialogo.usuario.login} atualizado.` });
      } else {
        if (dialogo.senha !== dialogo.confirma) {
          setMensagem({ tipo: "erro", texto: "As senhas não conferem." });
          return;
        }
        await apiUsuarios.redefinirSenha(dialogo.usuario.id, dialogo.senha);
        setMensagem({ tipo: "ok", texto: `Senha de ${dialogo.usuario.login} redefinida. Avise a pessoa.` });
      }
      setDialogo(null);
      await carregarUsuarios();
    } catch (falha) {
      falhou(falha);
    }
  }

  return (
    <Secao titulo="Equipe e acessos"
      acoes={<button type="button" className="botao-primario" onClick={() => abrir(novoDialogo())}>Novo usuário</button>}>
      <p className="nota">
        Cada pessoa com o seu login e senha, e só com os acessos que você escolher: tudo o que ela faz fica
        registrado com o nome dela. Ninguém é apagado; quem sai da loja é desativado.
      </p>
      <h3>Usuários da loja</h3>
      <ul className="lista-usuarios">
        {usuarios.map((u) => {
          const gerivel = geriveis.includes(u.perfil);
          const eu = u.nome === sessao.nome;
          const vendedor = nomeDoVendedor(u.vendedorId);
          return (
            <li key={u.id} className={u.ativo ? "usuario" : "usuario inativo"}>
              <div className="usuario-dados">
                <div className="usuario-nome">
                  {u.nome}{eu ? " (você)" : ""}
                  {!u.ativo ? <Pilula tom="neutro">desativado</Pilula> : null}
                  {u.bloqueado ? <Pilula tom="erro">bloqueado por senha errada</Pilula> : null}
                </div>
                <div className="nota">
                  {`${u.login} · ${rotuloPerfil[u.perfil] ?? u.perfil}`}
                  {u.personalizado ? " · acessos escolhidos" : ""}
                  {vendedor ? ` · vendedor(a): ${vendedor}` : ""}
                </div>
              </div>
              <div className="usuario-botoes">
                {gerivel || eu ? (
                  <button type="button" className="botao-secundario" aria-label={`Senha de ${u.login}`}
                    onClick={() => abrir({ tipo: "senha", usuario: u, senha: "", confirma: "" })}>Senha</button>
                ) : null}
                {gerivel ? (
                  <button type="button" className="botao-secundario" aria-label={`Editar ${u.login}`}
                    onClick={() => abrir({ tipo: "editar", usuario: u, nome: u.nome, perfil: u.perfil,
                      ativo: u.ativo, acessos: [...u.acessos], vendedorId: u.vendedorId })}>Editar</button>
                ) : null}
              </div>
            </li>
          );
        })}
      </ul>
      {proprio === "gerente" ? (
        <p className="nota">Gerentes e donos só podem ser cadastrados ou alterados pelo dono.</p>
      ) : null}
      {proprio === "dono" && tempo !== null ? (
        <CampoRotulado id="config-tempo-sessao" rotulo="Sessão da equipe fecha sozinha"
          dica={'Com "Nunca", lembre a equipe de clicar em Sair ao deixar o caixa: quem chegar usa o programa com o usuário que ficou aberto.'}>
          <select id="config-tempo-sessao" className="entrada"
            value={opcoesTempoSessao.some((o) => o.minutos === tempo) ? String(tempo) : ""}
            onChange={(e) => mudarTempo(Number(e.target.value))}>
            {opcoesTempoSessao.some((o) => o.minutos === tempo) ? null : <option value="" disabled hidden />}
            {opcoesTempoSessao.map((o) => <option key={o.minutos} value={o.minutos}>{o.rotulo}</option>)}
          </select>
        </CampoRotulado>
      ) : null}
      {dialogo ? (
        // While the dialog covers the screen, the message line shows inside it.
        <DialogoUsuario dialogo={dialogo} geriveis={geriveis} meusAcessos={meusAcessos} vendedores={vendedores}
          aoMudar={setDialogo} aoEnviar={enviar} aoVoltar={() => setDialogo(null)}>
          <LinhaMensagem mensagem={mensagem} />
        </DialogoUsuario>
      ) : (
        <LinhaMensagem mensagem={mensagem} />
      )}
    </Secao>
  );
}

function DialogoUsuario(props: {
  dialogo: Dialogo;
  geriveis: readonly Perfil[];
  meusAcessos: readonly string[];
  vendedores: readonly VendedorDaLista[];
  aoMudar: (d: Dialogo) => void;
  aoEnviar: (e: FormEvent) => void;
  aoVoltar: () => void;
  children: ReactNode;
}) {
  const d = props.dialogo;
  const titulo = d.tipo === "novo" ? "Novo usuário" : d.tipo === "editar" ? `Editar ${d.usuario.login}` : `Nova senha para ${d.usuario.login}`;
  const perfil: Perfil = d.tipo === "senha" ? d.usuario.perfil : d.perfil;
  const mudar = (parte: Partial<Dialogo>) => props.aoMudar({ ...d, ...parte } as Dialogo);
  return (
    <div className="dialogo-fundo">
      <form className="cartao dialogo dialogo-usuario" role="dialog" aria-modal="true" aria-label="Usuário"
        onSubmit={props.aoEnviar} autoComplete="off" noValidate>
        <h2>{titulo}</h2>
        {d.tipo !== "senha" ? (
          <CamposDoPerfil dialogo={d} geriveis={props.geriveis} meusAcessos={props.meusAcessos}
            vendedores={props.vendedores} mudar={mudar} />
        ) : null}
        {d.tipo !== "editar" ? (
          <>
            <div className="linha-campos">
              <CampoRotulado id="usuario-senha" rotulo="Senha">
                <input id="usuario-senha" type="password" className="entrada" autoComplete="new-password"
                  autoFocus={d.tipo === "senha"} value={d.senha} onChange={(e) => mudar({ senha: e.target.value })} />
              </CampoRotulado>
              <CampoRotulado id="usuario-confirma" rotulo="Repita a senha">
                <input id="usuario-confirma" type="password" className="entrada" autoComplete="new-password"
                  value={d.confirma} onChange={(e) => mudar({ confirma: e.target.value })} />
              </CampoRotulado>
            </div>
            <p className="nota">
              {`Mínimo de ${senhaMinima[perfil]} caracteres. Redefinir a senha também desbloqueia o usuário.`}
            </p>
          </>
        ) : null}
        {props.children}
        <div className="dialogo-botoes">
          <button type="button" className="botao-secundario" onClick={props.aoVoltar}>Voltar</button>
          <button type="submit" className="botao-primario">
            {d.tipo === "novo" ? "Cadastrar" : d.tipo === "editar" ? "Salvar" : "Redefinir senha"}
          </button>
        </div>
      </form>
    </div>
  );
}

function CamposDoPerfil(props: {
  dialogo: Extract<Dialogo, { tipo: "novo" | "editar" }>;
  geriveis: readonly Perfil[];
  meusAcessos: readonly string[];
  vendedores: readonly VendedorDaLista[];
  mudar: (parte: Partial<Dialogo>) => void;
}) {
  const d = props.dialogo;
  const { mudar } = props;
  // Active salespeople, plus the one linked now even when inactive.
  const vendedores = props.vendedores.filter((v) => v.ativo || v.id === d.vendedorId);
  const dono = d.perfil === "dono";
  return (
    <>
      <div className={d.tipo === "novo" ? "linha-campos" : undefined}>
        {d.tipo === "novo" ? (
          <CampoRotulado id="usuario-login" rotulo="Login (para entrar)">
            <input id="usuario-login" className="entrada" autoFocus autoComplete="off" autoCapitalize="off"
              spellCheck={false} placeholder="ex.: maria.clara" value={d.login}
              onChange={(e) => mudar({ login: e.target.value })} />
          </CampoRotulado>
        ) : null}
        <CampoRotulado id="usuario-nome" rotulo="Nome">
          <input id="usuario-nome" className="entrada" autoFocus={d.tipo === "editar"} value={d.nome}
            onChange={(e) => mudar({ nome: e.target.value })} />
        </CampoRotulado>
      </div>
      <div className="linha-campos">
        <CampoRotulado id="usuario-perfil" rotulo="Perfil">
          <select id="usuario-perfil" className="entrada" value={d.perfil}
            onChange={(e) => {
              const perfil = e.target.value as Perfil;
              mudar({ perfil, acessos: acoesPadraoDoPerfil(perfil) });
            }}>
            {props.geriveis.map((p) => <option key={p} value={p}>{rotuloPerfil[p]}</option>)}
          </select>
        </CampoRotulado>
        <CampoRotulado id="usuario-vendedor" rotulo="Vendedor(a) da comissão">
          <select id="usuario-vendedor" className="entrada" value={d.vendedorId === null ? "" : String(d.vendedorId)}
            onChange={(e) => mudar({ vendedorId: e.target.value === "" ? null : Number(e.target.value) })}>
            <option value="">Nenhum</option>
            {vendedores.map((v) => <option key={v.id} value={v.id}>{v.nome}</option>)}
          </select>
        </CampoRotulado>
      </div>
      <p className="nota">
        {`${descricaoPerfil[d.perfil]} Com um vendedor ligado, a venda já sai no nome dele (dá para trocar no caixa).`}
      </p>
      <fieldset className="caixa-acoes">
        <legend>O que este usuário pode fazer</legend>
        {dono ? <p className="nota">O dono tem acesso a tudo.</p> : null}
        <div className="grupos-acoes">
          {gruposDeAcoes.map((g) => (
            <div key={g.titulo} className="grupo-acoes">
              <div className="grupo-titulo">{g.titulo}</div>
              {g.acoes.map(({ acao, rotulo }) => {
                const travada = dono || !props.meusAcessos.includes(acao);
                const marcada = dono || d.acessos.includes(acao);
                return (
                  <label key={acao} className={travada ? "marcador travado" : "marcador"}>
                    <input type="checkbox" checked={marcada} disabled={travada}
                      onChange={(e) => mudar({
                        acessos: e.target.checked ? [...d.acessos, acao] : d.acessos.filter((a) => a !== acao),
                      })} />
                    {rotulo}
                  </label>
                );
              })}
            </div>
          ))}
        </div>
      </fieldset>
      {d.tipo === "editar" ? (
        <label className="marcador">
          <input type="checkbox" checked={d.ativo} onChange={(e) => mudar({ ativo: e.target.checked })} />
          Ativo (pode entrar no sistema)
        </label>
      ) : null}
    </>
  );
}
