# Writes one C++ source holding every migration file as a raw string.
# File names are NNNN_descricao.sql; the description is the rest of the name
# with underscores read as spaces.
set(corpo "// Gerado na compilação: não edite.\n#include \"dados/migracoes.hpp\"\n\nnamespace balcora::dados {\n\nconst std::vector<MigracaoEmbutida>& migracoes_embutidas() {\n    static const std::vector<MigracaoEmbutida> lista = {\n")
file(GLOB ARQUIVOS ${PASTA}/*.sql)
list(SORT ARQUIVOS)
foreach(arquivo IN LISTS ARQUIVOS)
  get_filename_component(nome ${arquivo} NAME_WE)
  string(REGEX MATCH "^([0-9]+)_(.*)$" _ ${nome})
  math(EXPR versao "${CMAKE_MATCH_1}")
  string(REPLACE "_" " " descricao "${CMAKE_MATCH_2}")
  file(READ ${arquivo} sql)
  string(APPEND corpo "        {${versao}, \"${descricao}\", R\"balcora_sql(${sql})balcora_sql\"},\n")
endforeach()
string(APPEND corpo "    };\n    return lista;\n}\n\n}  // namespace balcora::dados\n")
file(WRITE ${SAIDA}.tmp "${corpo}")
file(COPY_FILE ${SAIDA}.tmp ${SAIDA} ONLY_IF_DIFFERENT)
