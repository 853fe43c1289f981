import { useCallback, useEffect, useMemo, useReducer, useState } from "react";
import { apiLoja, apiSessao, aplicarTitulo, type InfoApp, type Loja, type Sessao } from "./api";
import { telaMostrada, telaPedida } from "./menu";
import { aoPerderSessao } from "./ponte";
import { AvisoAtualizacao, AvisoIntegridade, MenuPrincipal } from "./moldura";
import { TelaInstalacao } from "./instalacao";
import { TelaEntrada } from "./entrada";
import { NUMERO_SUPORTE } from "./config";
import { navegacaoInicial, navegar } from "./navegacao";
import { propsDasTelas, retornosDeNavegacao, TelaAtual } from "./tela_atual";

type Estado =
  | { tipo: "carregando" }
  | { tipo: "pronto"; loja: Loja | null; info: InfoApp; gestao: Sessao | null; precisaDono: boolean }
  | { tipo: "erro"; mensagem: string };
type Pronto = Extract<Estado, { tipo: "pronto" }>;

export type { Inicio } from "./navegacao";

export function App() {
  const [estado, setEstado] = useState<Estado>({ tipo: "carregando" });
  const [navegacao, despachar] = useReducer(navegar, window.location.search, (busca) =>
    navegacaoInicial(telaPedida(busca)));
  const retornos = useMemo(() => retornosDeNavegacao(despachar), []);
  // Built on the latest state: a screen may call back after other changes.
  const mudar = useCallback(
    (parte: Partial<Pronto>) => setEstado((e) => (e.tipo === "pronto" ? { ...e, ...parte } : e)),
    [],
  );
  const aoSessaoPerdida = useCallback(() => mudar({ gestao: null }), [mudar]);
  // Any command answering that the session is gone brings the login back.
  useEffect(() => aoPerderSessao(aoSessaoPerdida), [aoSessaoPerdida]);
  const aoAlterarEmpresa = useCallback((loja: Loja) => mudar({ loja }), [mudar]);

  useEffect(() => {
    let vivo = true;
    Promise.all([apiLoja.obterLoja(), apiLoja.infoApp(), apiSessao.situacao(), apiSessao.precisaDono()]).then(
      ([loja, info, gestao, precisaDono]) =>
        vivo && setEstado({ tipo: "pronto", loja: loja ?? null, info, gestao: gestao ?? null, precisaDono: !!precisaDono }),
      (falha) =>
        vivo && setEstado({ tipo: "erro", mensagem: typeof falha === "string" ? falha : "Não foi possível abrir os dados da loja." }),
    );
    return () => { vivo = false; };
  }, []);

  const nomeLoja = estado.tipo === "pronto" ? estado.loja?.nome ?? null : null;
  useEffect(() => {
    if (estado.tipo === "pronto") aplicarTitulo(nomeLoja);
  }, [estado.tipo, nomeLoja]);

  if (estado.tipo === "carregando") return <div className="centro">Abrindo o Balcora…</div>;
  if (estado.tipo === "erro")
    return (
      <div className="centro">
        <h1>{estado.mensagem}</h1>
        <p>{`Feche e abra o programa. Se continuar, chame o suporte: ${NUMERO_SUPORTE}.`}</p>
      </div>
    );

  const pronto = estado;

  if (!pronto.loja || pronto.precisaDono)
    return (
      <TelaInstalacao
        passo={pronto.loja ? 2 : 1}
        aoSalvarLoja={(loja) => mudar({ loja })}
        aoCriarDono={(gestao) => mudar({ gestao, precisaDono: false })}
      />
    );

  if (!pronto.gestao)
    return (
      <TelaEntrada
        nomeLoja={pronto.loja.nome}
        demonstracao={pronto.info.demonstracao}
        aoEntrar={(gestao) => mudar({ gestao })}
      />
    );

  const gestao = pronto.gestao;
  const gerencia = gestao.perfil === "dono" || gestao.perfil === "gerente";
  const mostrada = telaMostrada(navegacao.tela, gestao.acessos);
  const props = propsDasTelas({
    usuario: gestao,
    loja: pronto.loja,
    navegacao,
    retornos,
    aoSessaoPerdida,
    aoAlterarEmpresa,
  });
  return (
    <div className="moldura">
      <MenuPrincipal
        nomeLoja={pronto.loja.nome}
        tela={mostrada}
        aoEscolher={(tela) => despachar({ tipo: "ir", tela })}
        nomeUsuario={gestao.nome}
        acessos={gestao.acessos}
        demonstracao={pronto.info.demonstracao}
        versao={pronto.info.versao}
        aoSair={() => {
          apiSessao.sair().catch(() => {});
          aoSessaoPerdida();
        }}
      />
      <div className="lado-direito">
        <AvisoAtualizacao podeInstalar={gerencia} />
        <AvisoIntegridade gerencia={gerencia} />
        <main className="area-principal">
          <TelaAtual tela={mostrada} props={props[mostrada]} />
        </main>
      </div>
    </div>
  );
}
