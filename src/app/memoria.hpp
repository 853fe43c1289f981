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
// Blocks from 128 KiB up are mapped on their own and handed back when freed.
// The library would raise that bound to the largest such block freed so far
// (up to 32 MiB) and keep twice as much free at the top of a heap: the
// backup's compressor frees a 21 MiB window, its later buffers then came
// from a heap that was never cut back, and the first backup left the program
// about 20 MB bigger for good. The bound stays where it starts.
void configurar_memoria_do_processo();

}  // namespace balcora::app
