// Marks a function for one compiled clone per instruction set (the names of target_clones),
// picked by the loader, so that the compiler uses the widest vectors the processor has.
#pragma once

// The loader picks a clone by calling code the compiler generated before the program starts. The
// thread sanitizer instruments that code too, and it crashes there before the sanitizer is set
// up: its build compiles one version of each function.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define TAVRIN_TARGET_CLONES(...) __attribute__((target_clones(__VA_ARGS__)))
#else
#define TAVRIN_TARGET_CLONES(...)
#endif
