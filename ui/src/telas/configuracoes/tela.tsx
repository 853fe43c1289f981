// The settings screen: a heading, a summary and the sections in a fixed
// order; each section decides for itself what it shows to whom.
import type { Loja } from "../../shell/api";
import { SecaoLoja, SecaoPoliticaTroca } from "./loja";
import { SecaoEquipe } from "./equipe";
import { SecaoCashback } from "./cashback";
import { SecaoRede } from "./rede";
import { SecaoBackup } from "./backup";
import { SecaoBackupNuvem } from "./backup_nuvem";
import { SecaoSobre } from "./sobre";
import { SecaoSuporteRemoto } from "./suporte_remoto";

const semEfeito = () => {};

export function TelaConfiguracoes(props: {
  empresa: Loja;
  podeAlterarEmpresa: boolean;
  // By the session's rights; a caller that gives none keeps the profile's rule.
  podeVerCashback?: boolean;
  podeAlterarCashback?: boolean;
  aoAlterarEmpresa: (loja: Loja) => void;
  aoSessaoPerdida?: () => void;
}) {
  const aoSessaoPerdida = props.aoSessaoPerdida ?? semEfeito;
  const gerencia = props.podeAlterarEmpresa;
  return (
    <div className="tela-configuracoes">
      <h1>Configurações</h1>
      <p className="nota">Loja, política de troca, cashback, equipe, rede, backup, suporte remoto e sobre o programa.</p>
      <SecaoLoja empresa={props.empresa} podeAlterar={props.podeAlterarEmpresa} aoAlterar={props.aoAlterarEmpresa}
        aoSessaoPerdida={aoSessaoPerdida} />
      <SecaoPoliticaTroca podeAlterar={props.podeAlterarEmpresa} aoSessaoPerdida={aoSessaoPerdida} />
      {props.podeVerCashback ?? gerencia
        ? <SecaoCashback podeAlterar={props.podeAlterarCashback ?? gerencia} aoSessaoPerdida={aoSessaoPerdida} />
        : null}
      <SecaoEquipe aoSessaoPerdida={aoSessaoPerdida} />
      {gerencia ? <SecaoRede aoSessaoPerdida={aoSessaoPerdida} /> : null}
      <SecaoBackup aoSessaoPerdida={aoSessaoPerdida} blocoNuvem={SecaoBackupNuvem} />
      <SecaoSuporteRemoto />
      <SecaoSobre />
    </div>
  );
}
