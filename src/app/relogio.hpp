#pragma once
// The two clocks the application reads, behind one interface so tests control
// time instead of sleeping.
#include <chrono>
#include <memory>

namespace balcora::app {

class Relogio {
public:
    virtual ~Relogio() = default;
    // Idle times of the staff session.
    virtual std::chrono::steady_clock::time_point monotonico() const { return std::chrono::steady_clock::now(); }
    // Time stamps in file names.
    virtual std::chrono::system_clock::time_point utc() const { return std::chrono::system_clock::now(); }
};

inline std::shared_ptr<Relogio> relogio_do_sistema() { return std::make_shared<Relogio>(); }

}  // namespace balcora::app
