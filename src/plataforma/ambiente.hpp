#pragma once
// The process environment and the machine's identity, as start-up needs them.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace balcora::plataforma {

// A name to remove before the web view exists: valid UTF-8, at least 9
// characters, beginning with "WEBVIEW2_" in any letter case.
bool nome_webview2(std::string_view nome);
// The matching names of an environment block ("NAME=value" entries), in block order.
std::vector<std::string> variaveis_webview2(char** bloco);
// Collects every matching name first, then removes them from this process.
void remover_variaveis_webview2();

// Whether the computer has a graphics device the web views can draw with: a
// render node in `dri` (normally /dev/dri).
bool tem_gpu(const std::filesystem::path& dri);
// Without one, the engine's GL painting runs on Mesa's software rasteriser,
// which on the till took 40-50 ms a frame where the engine's own CPU painting
// into shared memory takes under 20: the web views are then painted on the
// CPU without compositing layers (should the engine still composite, on the
// software rasteriser with two threads instead of one per core). Before the
// first web view; a value already in the environment stays. True when the
// web views paint on the CPU.
bool pintar_na_cpu_sem_gpu(const std::filesystem::path& dri = "/dev/dri");

// The pages' script heap gets a full collection once it holds half as much
// again as the last full collection kept, and not before 8 MB. The engine's
// own bounds are twice what was kept and 32 MB, and on computers of 16 GB or
// more about four times. It normally collects far sooner, on its own timers;
// but at the till its full collections stopped for minutes in some runs (the
// script objects climbed from 24,000 past 40,000 without one), the garbage piled
// up to those bounds, and the allocator kept what each collection freed: the
// page's process held 20 to 40 MB more within 200 sales. The script heaps
// (the pages' and the window's) are marked by one thread: their collections
// pause the main threads a third as long. Before the first web view; a value
// already in the environment stays.
void conter_heap_dos_scripts();

std::optional<std::string> nome_host();
// The file this process runs from, none when the system does not say.
std::optional<std::filesystem::path> programa_em_execucao();
// The code points of UTF-8 text; none when it is not valid UTF-8.
std::optional<std::vector<char32_t>> decodificar_utf8(std::string_view s);
bool utf8_valido(std::string_view s);

}  // namespace balcora::plataforma
