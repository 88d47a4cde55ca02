// The loader list, building a module from a file image, and releasing a module.
#include <cstdlib>
#include <cstring>

#include "core/engine.h"
#include "core/platform.h"
#include "module/loader.h"


// Builds a module tree from a file image held in memory and takes it apart again. The registered
// loaders are asked in turn to identify the image, and the first that does fills the tree in
// steps: header, patterns, instruments. Between the steps this code allocates the cleared records
// that the next one fills. Loaders must be registered before a module is loaded or freed. Failure
// and Shortfall are shared by the whole load and keep their first entry, so a specific reason from
// deep inside outlives the general one added on the way out.
bool ZSS_RefuseLoad(std::string_view reason, ZSS_LoadFailureKind kind) {
    if (ZSS_Loaders().Failure.Empty()) {
        ZSS_Loaders().Failure.Assign(reason);
        ZSS_Loaders().FailureKind = kind;
    }
    return false;
}

void ZSS_NoteShortfall(std::string_view what) {
    if (ZSS_Loaders().Shortfall.Empty()) ZSS_Loaders().Shortfall.Assign(what);
}

// Starting from zero makes a repeated call rebuild the list instead of growing it. Entries are
// counted from 1, so the count goes up before the loader is stored at that index.
bool ZSS_RegisterLoaders() {
    ZSS_Loaders().Count = 0;
    ++ZSS_Loaders().Count;
    ZSS_RegisterXmLoader();
    ZSS_Loaders().List[ZSS_Loaders().Count] = &ZSS_Loaders().Xm;
    ZSS_Loaders().Ready = ZSS_Loaders().Count != 0;
    if (ZSS_Loaders().Ready) {
        ZSS_Write("LDR_INIT: ");
        ZSS_WriteNumber(ZSS_Loaders().Count);
        ZSS_WriteLine(" Module Loader(s) Initialized");
    } else {
        ZSS_WriteLine("LDR_INIT: WARNING! No Module Loaders Included!");
    }
    return ZSS_Loaders().Ready;
}

bool ZSS_LoaderKnows(const uint8_t* image, std::size_t size) {
    if (size > ZSS_IDENTIFY_BYTES) size = ZSS_IDENTIFY_BYTES;
    bool known = false;
    for (uint32_t i = 1; i <= ZSS_Loaders().Count && !known; ++i) {
        ZSS_Loaders().List[i]->Source = image;
        ZSS_Loaders().List[i]->SourceSize = size;
        known = ZSS_Loaders().List[i]->Identify();
        // The image is only lent for Identify: the loader must not keep pointing at bytes the
        // caller may release next.
        ZSS_Loaders().List[i]->Source = nullptr;
        ZSS_Loaders().List[i]->SourceSize = 0;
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
        // With 18 samples this loop frees slots 0 to 15, and the next one frees MoreSamples[0] and
        // [1].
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

// On failure the records already made stay in the table, for FailLoad to release with the rest of
// the tree.
static bool AllocateRecords(void** table, uint32_t count, std::size_t size) {
    for (uint32_t i = 0; i < count; ++i) {
        table[i] = std::calloc(1, size);
        if (!table[i]) return ZSS_RefuseLoadForMemory();
    }
    return true;
}

static bool FailLoad(ZSS_Loader* loader) {
    ReleaseModuleTree(loader->Module);
    loader->Module = nullptr;
    ZSS_Loaders().Shortfall.Clear();
    // This general reason is kept only when the loader gave none of its own.
    return ZSS_RefuseLoad("the loader refused the file");
}

bool ZSS_LoadModuleFromMemory(const uint8_t* image, std::size_t size, ZSS_Module*& module) {
    ZSS_Loaders().Failure.Clear();
    ZSS_Loaders().Shortfall.Clear();
    // The mark is read through a non-null reference, so callers must pass null or a pointer to
    // readable memory.
    if (module && ZSS_IsModule(module)) return ZSS_RefuseLoad("the module reference still holds a loaded module");
    module = nullptr;
    if (!ZSS_Loaders().Ready) return ZSS_RefuseLoad("no module loaders are registered");

    ZSS_Loader* loader = nullptr;
    for (uint32_t i = 1; i <= ZSS_Loaders().Count; ++i) {
        ZSS_Loaders().List[i]->Source = image;
        ZSS_Loaders().List[i]->SourceSize = image ? size : 0;
        if (ZSS_Loaders().List[i]->Identify()) {
            loader = ZSS_Loaders().List[i];
            break;
        }
    }
    if (!loader) return ZSS_RefuseLoad("no loader knows the file's format", ZSS_LoadFailureKind::Format);

    loader->Begin();
    loader->Module = static_cast<ZSS_Module*>(std::calloc(1, sizeof(ZSS_Module)));
    if (!loader->Module) return ZSS_RefuseLoadForMemory();
    ZSS_Module* m = loader->Module;
    // The loaders' reasons are built as strings: running out of memory there refuses the file
    // like any other failure, and releases what was built.
    try {
        if (!loader->LoadHeader()) return FailLoad(loader);
        m->UseFlags = 0;
        // One record more than the file's patterns, for the extra empty one: 10 patterns take 11
        // records. PatternCount must therefore stay below ZSS_MAX_PATTERNS.
        if (!AllocateRecords(reinterpret_cast<void**>(m->Patterns), m->PatternCount + 1u, sizeof(ZSS_Pattern)) ||
            !loader->LoadPatterns())
            return FailLoad(loader);
        if (!AllocateRecords(reinterpret_cast<void**>(m->Instruments), m->InstrumentCount, sizeof(ZSS_Instrument)) ||
            !loader->LoadInstruments())
            return FailLoad(loader);
    } catch (...) {
        // Noted before FailLoad, whose general reason would otherwise be recorded first.
        ZSS_RefuseLoadForMemory();
        return FailLoad(loader);
    }
    loader->End();
    // Written last, so that ZSS_IsModule accepts only a completely built tree.
    std::memcpy(m->Mark, ZSS_MODULE_MARK, sizeof m->Mark);
    module = m;
    return true;
}

bool ZSS_FreeModule(ZSS_Module*& module) {
    if (!ZSS_Loaders().Ready || !module || !ZSS_IsModule(module)) return false;
    ZSS_Write("LDR_INIT: Deallocating module memory... ");
    // A module with a use flag set, such as ZSS_MOD_PLAYING, stays loaded and the caller's
    // reference stays valid.
    if (module->UseFlags != 0) return false;
    ReleaseModuleTree(module);
    module = nullptr;
    ZSS_WriteLine("DONE.");
    return true;
}
