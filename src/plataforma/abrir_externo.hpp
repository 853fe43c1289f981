#pragma once
// Hands an address to the desktop's default handler (browser, mail program).
#include <string>

namespace balcora::plataforma {

class AbridorExterno {
public:
    virtual ~AbridorExterno() = default;
    // True once the handler has taken the address; false when nothing could open it.
    virtual bool abrir(const std::string& endereco) = 0;
};

// xdg-open started directly (no shell), the address as its one argument.
class AbridorXdg : public AbridorExterno {
public:
    bool abrir(const std::string& endereco) override;
};

}  // namespace balcora::plataforma
