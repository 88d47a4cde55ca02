// Loader list, module loading and freeing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "module/module.h"

struct ZSS_Loader {
    const uint8_t* Source;
    ZSS_Module* Module;
    void (*Begin)();
    void (*End)();
    bool (*Identify)();
    bool (*LoadHeader)();
    bool (*LoadPatterns)();
    bool (*LoadInstruments)();
    // Size of the image at Source: every loader reads within it.
    std::size_t SourceSize;
};

constexpr uint32_t ZSS_LOADER_CAPACITY = 1;

bool ZSS_RegisterLoaders();
// How much of a file a loader's Identify needs to tell its format.
constexpr std::size_t ZSS_IDENTIFY_BYTES = 64;
// Some registered loader knows the format from the image's first bytes (at most
// ZSS_IDENTIFY_BYTES of them are looked at); a large file of another kind need not be read.
bool ZSS_LoaderKnows(const uint8_t* image, std::size_t size);
void ZSS_RegisterXmLoader();

// An XM image judged by its file header alone, as the loader's header step judges it, without
// allocating and without an engine: not an XM file, a header that is cut short or has counts
// beyond the tables, or a module (with its channel count) whose patterns and instruments may
// still turn out damaged.
enum class ZSS_HeaderJudgement : uint8_t { Module, NotModule, Damaged };
ZSS_HeaderJudgement ZSS_XmJudgeHeader(const uint8_t* image, std::size_t size, uint16_t& channels);

// What kind of refusal a load's reason is, for callers that answer with a code: the file could not
// be read, it is no module a loader knows, memory ran out, or the module is damaged.
enum class ZSS_LoadFailureKind : uint8_t { Damaged, File, Format, Memory };

// Records `reason` and its kind unless the load already has one; returns false, for
// `return ZSS_RefuseLoad(...)`.
bool ZSS_RefuseLoad(std::string_view reason, ZSS_LoadFailureKind kind = ZSS_LoadFailureKind::Damaged);
// ZSS_RefuseLoad of running out of memory.
inline bool ZSS_RefuseLoadForMemory() { return ZSS_RefuseLoad("out of memory", ZSS_LoadFailureKind::Memory); }
// Records where the file was first found cut short (ZSS_Loaders().Shortfall), unless the load
// already has a note.
void ZSS_NoteShortfall(std::string_view what);

bool ZSS_LoadModule(const ZSS_Text& fileName, ZSS_Module*& module);
bool ZSS_LoadModuleFromMemory(const uint8_t* image, std::size_t size, ZSS_Module*& module);
bool ZSS_FreeModule(ZSS_Module*& module);
