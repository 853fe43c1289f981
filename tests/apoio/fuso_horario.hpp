#pragma once
// Sets TZ for the process (SQLite's local time follows it) and puts it back.
#include <cstdlib>
#include <ctime>
#include <string>

namespace balcora::teste {

struct FusoHorario {
    std::string antes;
    explicit FusoHorario(const char* fuso) {
        if (const char* tz = std::getenv("TZ")) antes = tz;
        ::setenv("TZ", fuso, 1);
        ::tzset();
    }
    ~FusoHorario() {
        ::setenv("TZ", antes.c_str(), 1);
        ::tzset();
    }
    FusoHorario(const FusoHorario&) = delete;
    FusoHorario& operator=(const FusoHorario&) = delete;
};

}  // namespace balcora::teste
