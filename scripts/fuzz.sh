#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (address and undefined-behaviour sanitizers)
# into build-fuzz/ and runs each one for a while. Usage: scripts/fuzz.sh [seconds per target, 10]
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
segundos="${1:-10}"
saida="$raiz/build-fuzz"
mkdir -p "$saida/obj"

sanitizadores="address,undefined"
opcoes=(-std=c++2b -O1 -g -fno-omit-frame-pointer -fno-sanitize-recover=undefined
        -I"$raiz/src" -include "$raiz/fuzz/compat_clang.hpp")
read -r -a icu_cflags <<<"$(pkg-config --cflags icu-uc icu-i18n)"
read -r -a bibliotecas <<<"$(pkg-config --libs fmt icu-uc icu-i18n pugixml libcrypto)"

# Only the pure rules and the readers of outside documents are fuzzed: they
# need nothing beyond fmt, ICU, pugixml and libcrypto.
objetos=()
while IFS= read -r fonte; do
  relativo="${fonte#"$raiz/src/"}"
  objeto="$saida/obj/${relativo//\//_}"
  objeto="${objeto%.cpp}.o"
  if [ ! -f "$objeto" ] || [ "$fonte" -nt "$objeto" ] ||
     [ -n "$(find "$raiz/src/dominio" "$raiz/src/integracoes" -name '*.hpp' -newer "$objeto")" ]; then
    clang++ "${opcoes[@]}" "${icu_cflags[@]}" -fsanitize=fuzzer-no-link,$sanitizadores -c "$fonte" -o "$objeto"
  fi
  objetos+=("$objeto")
done < <(find "$raiz/src/dominio" "$raiz/src/integracoes" -name '*.cpp' | sort)

# A target that needs sources beyond the pure rules names them in a comment
# line of its own: "// fontes: src/app/x.cpp src/app/y.cpp".
objetos_extras() {
  local alvo="$1" fonte objeto
  for fonte in $(sed -n 's|^// fontes:||p' "$alvo"); do
    objeto="$saida/obj/$(echo "${fonte%.cpp}" | tr / _).o"
    if [ ! -f "$objeto" ] || [ "$raiz/$fonte" -nt "$objeto" ] || \
       [ -n "$(find "$raiz/src" -name '*.hpp' -newer "$objeto" | head -n 1)" ]; then
      clang++ "${opcoes[@]}" "${icu_cflags[@]}" -fsanitize=fuzzer-no-link,$sanitizadores -c "$raiz/$fonte" -o "$objeto"
    fi
    echo "$objeto"
  done
}

falhou=0
for alvo in "$raiz"/fuzz/*_fuzz.cpp; do
  nome="$(basename "${alvo%.cpp}")"
  mapfile -t extras < <(objetos_extras "$alvo")
  clang++ "${opcoes[@]}" "${icu_cflags[@]}" -fsanitize=fuzzer,$sanitizadores "$alvo" "${objetos[@]}" "${extras[@]}" \
    "${bibliotecas[@]}" -o "$saida/$nome"
  corpus="$saida/corpus/$nome"
  mkdir -p "$corpus"
  sementes=()
  [ -d "$raiz/fuzz/sementes/$nome" ] && sementes=("$raiz/fuzz/sementes/$nome")
  echo "== $nome (${segundos}s)"
  if ! UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       "$saida/$nome" -max_total_time="$segundos" -print_final_stats=1 -artifact_prefix="$saida/$nome-" \
       "$corpus" "${sementes[@]}" 2>"$saida/$nome.log"; then
    echo "FALHOU: $nome (veja $saida/$nome.log)"
    tail -n 40 "$saida/$nome.log"
    falhou=1
  else
    grep -E "^stat::number_of_executed_units|^Done" "$saida/$nome.log" | tail -n 1
  fi
done
exit "$falhou"
