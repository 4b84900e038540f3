// Checks of the paper defaults table against the papers it is known for.
#include "custom/paper_defaults.h"

static_assert(PaperDefaultsTable[0].paperthick == 1 && PaperDefaultsTable[0].gamma == 1
              && PaperDefaultsTable[0].bothway == 1 && PaperDefaultsTable[0].mono == 3);
static_assert(PaperDefaultsTable[27].paperthick == 2 && PaperDefaultsTable[29].paperthick == 3);
static_assert(PaperDefaultsTable[46].paperthick == 3 && PaperDefaultsTable[66].paperthick == 3);
static_assert(PaperDefaultsTable[48].paperthick == 2 && PaperDefaultsTable[68].paperthick == 2);
static_assert(PaperDefaultsTable[12].gamma == 0 && PaperDefaultsTable[50].mono == 0
              && PaperDefaultsTable[79].paperthick == 0);
