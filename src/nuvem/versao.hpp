#pragma once
// Version texts of releases: the dotted numbers of a minimum version, and the
// semantic-version order that decides whether a release is newer.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace balcora::nuvem {

// Every piece between dots an unsigned 64-bit decimal, an optional "+" before it; none otherwise.
std::optional<std::vector<std::uint64_t>> partes_da_versao(std::string_view texto);
// True when the minimum has three numbers, the running version too, and the running one is below it.
bool abaixo_da_minima(std::string_view atual, std::string_view minima);
// Semantic-version order (major.minor.patch, then a pre-release below its
// release, build data ignored); none when either text is not a version.
std::optional<int> comparar_versoes(std::string_view a, std::string_view b);

}  // namespace balcora::nuvem
