// The loader list, building a module from a file image, and releasing a module.
#include <cstdlib>
#include <cstring>

#include "module/loader.h"
#include "platform/console/console.h"

uint32_t ZSS_LoaderCount = 0;
ZSS_Loader* ZSS_LoaderList[ZSS_LOADER_CAPACITY + 1] = {};
bool ZSS_LoadersReady = false;
ZSS_Text ZSS_LoadFailure;
ZSS_Text ZSS_LoadShortfall;

bool ZSS_RefuseLoad(std::string_view reason) {
    if (ZSS_LoadFailure.Empty()) ZSS_LoadFailure.Assign(reason);
    return false;
}

void ZSS_NoteShortfall(std::string_view what) {
    if (ZSS_LoadShortfall.Empty()) ZSS_LoadShortfall.Assign(what);
}

bool ZSS_RegisterLoaders() {
    ZSS_LoaderCount = 0;
    ++ZSS_LoaderCount;
    ZSS_RegisterXmLoader();
    ZSS_LoaderList[ZSS_LoaderCount] = &ZSS_XmLoader;
    ZSS_LoadersReady = ZSS_LoaderCount != 0;
    if (ZSS_LoadersReady) {
        ZSS_Write("LDR_INIT: ");
        ZSS_WriteNumber(ZSS_LoaderCount);
        ZSS_WriteLine(" Module Loader(s) Initialized");
    } else {
        ZSS_WriteLine("LDR_INIT: WARNING! No Module Loaders Included!");
    }
    return ZSS_LoadersReady;
}

bool ZSS_LoaderKnows(const uint8_t* image, std::size_t size) {
    if (size > ZSS_IDENTIFY_BYTES) size = ZSS_IDENTIFY_BYTES;
    bool known = false;
    for (uint32_t i = 1; i <= ZSS_LoaderCount && !known; ++i) {
        ZSS_LoaderList[i]->Source = image;
        ZSS_LoaderList[i]->SourceSize = size;
        known = ZSS_LoaderList[i]->Identify();
        ZSS_LoaderList[i]->Source = nullptr;
        ZSS_LoaderList[i]->SourceSize = 0;
    }
    return known;
}

static void ReleaseSample(ZSS_Sample* s) {
    if (!s) return;
    std::free(s->Data);
    std::free(s);
}

// Records are allocated cleared, so a table entry is set exactly when its block exists; this
// releases a finished module and one whose loading stopped half-way alike.
static void ReleaseModuleTree(ZSS_Module* m) {
    for (ZSS_Instrument* ins : m->Instruments) {
        if (!ins) continue;
        for (ZSS_Sample* s : ins->Samples) ReleaseSample(s);
        // A block of MoreSamples holds SampleCount - 16 references.
        for (uint32_t i = ZSS_MAX_SAMPLES; ins->MoreSamples && i < ins->SampleCount; ++i)
            ReleaseSample(ins->MoreSamples[i - ZSS_MAX_SAMPLES]);
        std::free(ins->MoreSamples);
        std::free(ins);
    }
    for (ZSS_Pattern* p : m->Patterns) {
        if (!p) continue;
        std::free(p->Data);
        std::free(p);
    }
    std::memcpy(m->Mark, ZSS_FREED_MARK, sizeof m->Mark);
    std::free(m);
}

static bool AllocateRecords(void** table, uint32_t count, std::size_t size) {
    for (uint32_t i = 0; i < count; ++i) {
        table[i] = std::calloc(1, size);
        if (!table[i]) return ZSS_RefuseLoad("out of memory");
    }
    return true;
}

static bool FailLoad(ZSS_Loader* loader) {
    ReleaseModuleTree(loader->Module);
    loader->Module = nullptr;
    ZSS_LoadShortfall.Clear();
    return ZSS_RefuseLoad("the loader refused the file");
}

bool ZSS_LoadModuleFromMemory(const uint8_t* image, std::size_t size, ZSS_Module*& module) {
    ZSS_LoadFailure.Clear();
    ZSS_LoadShortfall.Clear();
    if (module && ZSS_IsModule(module)) return ZSS_RefuseLoad("the module reference still holds a loaded module");
    module = nullptr;
    if (!ZSS_LoadersReady) return ZSS_RefuseLoad("no module loaders are registered");

    ZSS_Loader* loader = nullptr;
    for (uint32_t i = 1; i <= ZSS_LoaderCount; ++i) {
        ZSS_LoaderList[i]->Source = image;
        ZSS_LoaderList[i]->SourceSize = image ? size : 0;
        if (ZSS_LoaderList[i]->Identify()) {
            loader = ZSS_LoaderList[i];
            break;
        }
    }
    if (!loader) return ZSS_RefuseLoad("no loader knows the file's format");

    loader->Begin();
    loader->Module = static_cast<ZSS_Module*>(std::calloc(1, sizeof(ZSS_Module)));
    if (!loader->Module) return ZSS_RefuseLoad("out of memory");
    ZSS_Module* m = loader->Module;
    if (!loader->LoadHeader()) return FailLoad(loader);
    m->UseFlags = 0;
    if (!AllocateRecords(reinterpret_cast<void**>(m->Patterns), m->PatternCount + 1u, sizeof(ZSS_Pattern)) ||
        !loader->LoadPatterns())
        return FailLoad(loader);
    if (!AllocateRecords(reinterpret_cast<void**>(m->Instruments), m->InstrumentCount, sizeof(ZSS_Instrument)) ||
        !loader->LoadInstruments())
        return FailLoad(loader);
    loader->End();
    std::memcpy(m->Mark, ZSS_MODULE_MARK, sizeof m->Mark);
    module = m;
    return true;
}

bool ZSS_FreeModule(ZSS_Module*& module) {
    if (!ZSS_LoadersReady || !module || !ZSS_IsModule(module)) return false;
    ZSS_Write("LDR_INIT: Deallocating module memory... ");
    if (module->UseFlags != 0) return false;
    ReleaseModuleTree(module);
    module = nullptr;
    ZSS_WriteLine("DONE.");
    return true;
}
