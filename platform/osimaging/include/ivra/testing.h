// Test hooks of the imaging library: a fault switch and counters of live objects.
//
// The fault switch lets tests of the library's users see each way in which imaging can fail.
// A fault is armed with a skip count: the (skip + 1)-th operation of its kind after arming
// fails, once; then the fault is disarmed. Production code never arms a fault.
//
//   NoImage         Image::operator new fails (throws std::bad_alloc; the nothrow form
//                   answers null): the image object is not made.
//   InvalidImage    the Image constructor makes an image whose validity test answers false.
//   NoContext       Image::createContext answers null.
//   NoRowReader     Image::createRowReader answers null.
//   TileAllocation  the allocation of a new tile fails: the write throws AllocationError.
//   TileExpansion   the expansion of a compressed tile for a write fails: the write throws
//                   AllocationError and the tile keeps its compressed pixels.
//
// setExpandedTileLimit bounds the expanded tiles of every image, so that tests see tiles
// settled (made uniform or compressed) on small images; 0 restores the library's own bound.
#pragma once

#include <cstddef>

#include "ivra/types.h"

namespace Ivra::Testing {

enum class Fault {
    NoImage,
    InvalidImage,
    NoContext,
    NoRowReader,
    TileAllocation,
    TileExpansion,
};

IVRA_API void armFault(Fault fault, int skip = 0);
IVRA_API void disarmFault(Fault fault);
IVRA_API void disarmAllFaults();
IVRA_API bool isFaultArmed(Fault fault);

IVRA_API void setExpandedTileLimit(long tiles);

// Objects alive now in the whole process (to check that users free what they made).
IVRA_API long liveImages();
IVRA_API long liveContexts();
IVRA_API long liveRowReaders();
// Tiles allocated now by all images together.
IVRA_API long liveTiles();

}  // namespace Ivra::Testing
