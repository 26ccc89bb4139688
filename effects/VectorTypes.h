#pragma once
// The lane vectors moved down to dsp/ so that filter kernels can use them too.

#include "dsp/VectorTypes.h"
