// The remote-support strip page; its controls arrive with remote support.
export function FaixaSuporte() {
  return <div className="faixa faixa-info">Suporte remoto</div>;
}
