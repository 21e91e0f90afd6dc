// Marks a plain pixel loop for one compiled clone per instruction set, picked at load time, so
// that the compiler vectorises it for the widest vectors the processor has.
#pragma once

#include "platform/render/TargetClones.h"

#define TAVRIN_VECTOR_CLONES TAVRIN_TARGET_CLONES("avx2", "default")
