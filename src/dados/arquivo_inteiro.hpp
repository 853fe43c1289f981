#pragma once
// A small file replaced whole: written beside its place under a name of its
// own, flushed to the disk and renamed over it. A crash halfway never leaves
// a truncated file, and nobody else's half-written file is renamed into place.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace balcora::dados {

// The error's text on failure; nothing is left beside the file then.
std::expected<void, std::string> gravar_inteiro(const std::filesystem::path& caminho, std::string_view conteudo);

}  // namespace balcora::dados
