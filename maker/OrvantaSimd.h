#pragma once

// Whether SSE2 intrinsics are available: always on x86-64, which every build here targets. Other
// processors take the plain paths, which compute exactly the same values.
#if defined(__SSE2__) || defined(_M_X64)
    #define ORVANTA_SSE2 1
    #include <emmintrin.h>
#else
    #define ORVANTA_SSE2 0
#endif
