#pragma once

/*  Time stamps for the start-up benchmarks (bench/): compiled in only where the build defines
    QUILLMOOR_BENCHMARK_PROBES, so the installer itself writes nothing. A probe writes one line,
    "quillmoor-probe <name> <CLOCK_MONOTONIC nanoseconds>", to the standard error stream.
*/
#if QUILLMOOR_BENCHMARK_PROBES
 #include <cstdio>
 #include <ctime>

 #define QUILLMOOR_BENCHMARK_PROBE(name) BenchmarkProbes::report (name)

namespace BenchmarkProbes
{
    inline void report (const char* name) noexcept
    {
        timespec now {};
        clock_gettime (CLOCK_MONOTONIC, &now);
        std::fprintf (stderr, "quillmoor-probe %s %lld\n", name, (long long) now.tv_sec * 1000000000LL + now.tv_nsec);
        std::fflush (stderr);
    }
}
#else
 #define QUILLMOOR_BENCHMARK_PROBE(name)
#endif
