#pragma once
// The process's memory allocator, set once.

namespace balcora::app {

// Process-wide, at the start of a program before any other thread runs: the
// C library gives each thread that allocates under contention a heap of its
// own (up to eight per core) and keeps what each heap freed for its own next
// use, so memory freed on one worker was not there for the next task on
// another, and each heap kept the peak of whatever ran on it: ten year
// reports took the headless host from 60 to 250 MB. Two heaps keep the
// reports' parallel reading fast while what one task frees serves the next.
void configurar_memoria_do_processo();

}  // namespace balcora::app
