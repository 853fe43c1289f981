#pragma once
// A key combination taken for the whole desktop, whichever window has the
// focus, watched by a thread of its own for as long as it is held.
#include <functional>
#include <memory>

namespace balcora::plataforma {

class TeclaGlobal {
public:
    // Alive while the combination is held; destroying it wakes the thread,
    // lets the combination go and waits for the thread to end.
    class Registro {
    public:
        virtual ~Registro() = default;
    };
    virtual ~TeclaGlobal() = default;
    // Starts the thread and waits for its report. None when the combination
    // could not be taken (another program holds it, or there is no desktop);
    // the thread has then already ended, or, on a desktop that did not answer
    // in time, ends by itself once it answers or goes. `ao_apertar` runs on
    // the thread once per press (holding the keys down does not repeat it)
    // and must not wait for anything that destroys the registration.
    virtual std::unique_ptr<Registro> registrar(std::function<void()> ao_apertar) = 0;
};

}  // namespace balcora::plataforma
