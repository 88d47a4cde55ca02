// The loader alone: any image loads within bounds or is refused, and frees completely.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "module/loader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzBeginRun();
    // Counted after the console string is cleared and before the loader runs, so a later
    // difference belongs to loading.
    std::size_t before = FuzzLiveHeapBytes();
    ZSS_Module* module = nullptr;
    if (ZSS_LoadModuleFromMemory(data, size, module)) {
        FuzzRequire(ZSS_IsModule(module), "a loaded module without its mark");
        FuzzRequire(FuzzLiveHeapBytes() - before <= FuzzHeapAllowance(size), "the module outgrew its file");
        FuzzRequire(ZSS_FreeModule(module) && module == nullptr, "a loaded module would not free");
    } else {
        FuzzRequire(module == nullptr, "a refused image left a module behind");
    }
    // Both outcomes meet here: a refused image must also have released whatever it allocated
    // before the refusal. The counts must match to the byte, with no slack added.
    FuzzRequire(FuzzLiveHeapBytes() == before, "loading and freeing left memory behind");
    return 0;
}
