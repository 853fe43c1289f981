// A field outside its limits (a date before the least one, an incomplete date,
// a number out of range) is answered in the page, in Portuguese, under the
// field. Left alone, the engine would block the form and answer in its own
// bubble and its own language (English under any locale), or not at all. One
// listener serves every form of the program: each form keeps its limits on its
// fields, and its submission still stops at the first field out of them.
import { useEffect, useState } from "react";
import { textoData } from "./ajudantes";

type Campo = HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement;

// What the sentence depends on: the field's kind, its limits and which of them failed.
export type Validade = {
  tipo: string;
  min: string;
  max: string;
  step: string;
  minLength: number;
  maxLength: number;
  falhas: Partial<Record<keyof ValidityState, boolean>>;
  propria: string; // a sentence the page set on the field itself
};

const decimal = (n: string) => n.replace(".", ",");

function queixa(v: Validade): string {
  const f = v.falhas;
  const data = v.tipo === "date";
  const numero = v.tipo === "number";
  if (f.badInput) return data ? "data incompleta ou inexistente. Digite dia, mês e ano" : "digite só números";
  if (f.valueMissing) {
    if (data) return "digite a data";
    if (numero) return "digite um número";
    return v.tipo.startsWith("select") ? "escolha uma opção" : "preencha este campo";
  }
  if (f.rangeUnderflow)
    return data ? `a data não pode ser antes de ${textoData(v.min)}` : `o menor valor aceito é ${decimal(v.min)}`;
  if (f.rangeOverflow)
    return data ? `a data não pode ser depois de ${textoData(v.max)}` : `o maior valor aceito é ${decimal(v.max)}`;
  if (f.stepMismatch)
    return v.step === "" || v.step === "1" ? "use um número inteiro" : `use múltiplos de ${decimal(v.step)}`;
  if (f.tooShort) return `use pelo menos ${v.minLength} caracteres`;
  if (f.tooLong) return `use no máximo ${v.maxLength} caracteres`;
  return "confira o que foi digitado";
}

// "Termina em (inclusive): a data não pode ser antes de 17/12/2026."
export function fraseDeValidade(rotulo: string, v: Validade): string {
  if (v.falhas.customError && v.propria) return v.propria; // already a whole sentence of the page's
  const q = queixa(v);
  const frase = rotulo ? `${rotulo}: ${q}` : q.charAt(0).toUpperCase() + q.slice(1);
  return /[.!?]$/.test(frase) ? frase : `${frase}.`;
}

function validade(campo: Campo): Validade {
  const falhas: Validade["falhas"] = {};
  for (const k of ["badInput", "customError", "patternMismatch", "rangeOverflow", "rangeUnderflow", "stepMismatch",
    "tooLong", "tooShort", "typeMismatch", "valueMissing"] as const) falhas[k] = campo.validity[k];
  const entrada = campo instanceof HTMLInputElement ? campo : null;
  return {
    tipo: campo.type,
    min: entrada?.min ?? "",
    max: entrada?.max ?? "",
    step: entrada?.step ?? "",
    minLength: entrada?.minLength ?? -1,
    maxLength: campo instanceof HTMLSelectElement ? -1 : campo.maxLength,
    falhas,
    propria: campo.validationMessage,
  };
}

function rotulo(campo: Campo): string {
  const texto = campo.labels?.[0]?.textContent ?? campo.getAttribute("aria-label") ?? "";
  return texto.replace(/\s+/g, " ").trim();
}

// The form's first field out of its limits is the one answered: the others
// wait for the next try, as the engine would do.
function primeiroInvalido(campo: Campo): boolean {
  if (!campo.form) return true;
  for (const e of Array.from(campo.form.elements)) {
    const c = e as Campo;
    if (c.willValidate && !c.validity.valid) return c === campo;
  }
  return true;
}

type Aviso = { campo: Campo; texto: string };

export function AvisosDeCampo() {
  const [aviso, setAviso] = useState<Aviso | null>(null);
  const [, reposicionar] = useState(0);

  useEffect(() => {
    const invalido = (e: Event) => {
      const campo = e.target as Campo;
      e.preventDefault(); // no bubble of the engine's
      if (!primeiroInvalido(campo)) return;
      campo.focus();
      setAviso({ campo, texto: fraseDeValidade(rotulo(campo), validade(campo)) });
    };
    document.addEventListener("invalid", invalido, true);
    return () => document.removeEventListener("invalid", invalido, true);
  }, []);

  useEffect(() => {
    if (!aviso) return;
    const { campo } = aviso;
    // What the person does to the field next is the fix (or leaving it).
    const fechar = () => setAviso(null);
    const mover = () => reposicionar((n) => n + 1);
    for (const ev of ["input", "change", "keydown", "blur"]) campo.addEventListener(ev, fechar);
    window.addEventListener("scroll", mover, true);
    window.addEventListener("resize", mover);
    return () => {
      for (const ev of ["input", "change", "keydown", "blur"]) campo.removeEventListener(ev, fechar);
      window.removeEventListener("scroll", mover, true);
      window.removeEventListener("resize", mover);
    };
  }, [aviso]);

  if (!aviso || !aviso.campo.isConnected) return null;
  const caixa = aviso.campo.getBoundingClientRect();
  // Under the field, or over it when the field sits at the bottom of the window.
  const lugar = caixa.bottom + 56 > window.innerHeight
    ? { bottom: window.innerHeight - caixa.top + 4 } : { top: caixa.bottom + 4 };
  return (
    <p className="aviso-campo" role="alert"
      style={{ ...lugar, left: caixa.left, maxWidth: Math.max(200, window.innerWidth - caixa.left - 16) }}>
      {aviso.texto}
    </p>
  );
}
