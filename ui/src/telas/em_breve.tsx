// Stands in the main area for the screens that come with their own areas; it
// takes the props that the App root wires for that screen and ignores them.
import { itensDoMenu, type TelaId } from "../shell/menu";

export function TelaEmBreve(props: { tela: TelaId } & object) {
  const item = itensDoMenu.find((i) => i.tela === props.tela);
  return (
    <section>
      <h1>{item?.rotulo}</h1>
      <p className="nota">Esta tela chega numa próxima versão do programa.</p>
    </section>
  );
}
