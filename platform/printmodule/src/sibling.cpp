// The sibling modules Z_PRB266.DLL, Z_PTX41B.DLL and Z_PSV3KA.DLL. The driver hands only their
// paths to the print-command module, which checks that they exist; they export nothing and
// load like any module.
#include <cstdint>

extern "C" int DllMain(void* /*instance*/, std::uint32_t /*reason*/, void* /*reserved*/)
{
    return 1;
}
