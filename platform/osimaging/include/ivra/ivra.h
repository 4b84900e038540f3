// The host imaging library (libosimaging.so), namespace Ivra: data models, tiled images,
// drawing contexts, row readers and data buffers.
#pragma once

#include "ivra/data_buffer.h"
#include "ivra/data_model.h"
#include "ivra/image.h"
#include "ivra/types.h"
