import { useEffect, useState } from "react";
import { apiLoja, apiSessao, aplicarTitulo, type InfoApp, type Loja, type Sessao } from "./api";
import { telaMostrada, telaPedida, type TelaId } from "./menu";
import { AvisoAtualizacao, AvisoIntegridade, MenuPrincipal } from "./moldura";
import { TelaInstalacao } from "./instalacao";
import { TelaEntrada } from "./entrada";
import { NUMERO_SUPORTE } from "./config";
import { TelaEmBreve } from "../telas/em_breve";

type Estado =
  | { tipo: "carregando" }
  | { tipo: "pronto"; loja: Loja | null; info: InfoApp; gestao: Sessao | null; precisaDono: boolean }
  | { tipo: "erro"; mensagem: string };

export type Inicio = { tipo: "condicional" | "orcamento"; id: number } | null;

export function App() {
  const [estado, setEstado] = useState<Estado>({ tipo: "carregando" });
  const [tela, setTela] = useState<TelaId>(() => telaPedida(window.location.search));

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
  const mudar = (parte: Partial<typeof pronto>) => setEstado({ ...pronto, ...parte });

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
  const mostrada = telaMostrada(tela, gestao.acessos);
  return (
    <div className="moldura">
      <MenuPrincipal
        nomeLoja={pronto.loja.nome}
        tela={mostrada}
        aoEscolher={setTela}
        nomeUsuario={gestao.nome}
        acessos={gestao.acessos}
        demonstracao={pronto.info.demonstracao}
        versao={pronto.info.versao}
        aoSair={() => {
          apiSessao.sair().catch(() => {});
          mudar({ gestao: null });
        }}
      />
      <div className="lado-direito">
        <AvisoAtualizacao podeInstalar={gerencia} />
        <AvisoIntegridade gerencia={gerencia} />
        <main className="area-principal">
          <TelaEmBreve tela={mostrada} />
        </main>
      </div>
    </div>
  );
}
