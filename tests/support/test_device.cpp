/*
 * Stands in for sound drivers with four scriptable slots, each recording the calls it gets and
 * answering with results the test chose. The driver table holds plain function pointers, so a
 * template instantiated per slot number leads each call back to its TestDevice. A test makes
 * devices, passes them to UseTestDrivers, lets the library register and start them, then drives
 * the stored routine through Tick. The slots are static and shared by the whole process.
 */
#include "core/engine.h"
#include "tests/support/test_device.h"

#include <cstdlib>

#include "core/rules.h"
#include "core/system.h"
#include "player/player.h"

namespace {
TestDevice Slots[4];
ZSS_DriverEntry Entries[4];

template <int N>
struct Trampolines {
    static TestDevice& D() { return Slots[N]; }
    static void Register() {
        D().Record.Ops = &D().Ops;
        // Read at registration, so a test may still change Present after MakeTestDevice.
        D().Record.Available = D().Present;
        D().Calls.push_back("Register");
    }
    static bool Detect() { D().Calls.push_back("Detect"); return D().Present; }
    static bool Init() { D().Calls.push_back("Init"); return D().InitResult; }
    static bool Done() { D().Calls.push_back("Done"); return D().DoneResult; }
    static bool Load(ZSS_Sample*) { D().Calls.push_back("LoadSample"); return D().LoadResult; }
    static bool Free(ZSS_Sample*) { D().Calls.push_back("FreeSample"); return D().FreeResult; }
    static bool Start(ZSS_PeriodicRoutine r) {
        D().Calls.push_back("StartOutput");
        if (!D().StartResult) return false;
        // The clock units between two calls of the routine; CallsPerSecond must not be zero.
        ZSS_Player().TickStep = ZSS_CLOCK_RATE / D().CallsPerSecond;
        D().Routine = r;
        return true;
    }
    static bool Stop(ZSS_PeriodicRoutine) {
        D().Calls.push_back("StopOutput");
        // A refused stop keeps the routine, so Tick goes on calling it.
        if (!D().StopResult) return false;
        D().Routine = nullptr;
        return true;
    }
    // Acts on the flags as a simple wavetable device would: stops and starts take effect at once.
    static void Update() {
        ++D().UpdateCount;
        for (uint32_t i = 0; i < ZSS_Voices().Active; ++i) {
            ZSS_Voice& v = ZSS_Voices().Table[i];
            // Skips voices that are inactive or have nothing pending beyond being active.
            if (!(v.Flags & ZSS_VF_ACTIVE) || v.Flags == ZSS_VF_ACTIVE) continue;
            // Stop comes before start: a voice with both flags ends active if its sample has
            // length, and inactive otherwise.
            if (v.Flags & ZSS_VF_STOP) v.Flags &= ~(ZSS_VF_STOP | ZSS_VF_ACTIVE);
            if (v.Flags & ZSS_VF_START) {
                v.Flags &= ~ZSS_VF_START;
                if (v.Sample != nullptr && v.Sample->Length > 0) v.Flags |= ZSS_VF_ACTIVE;
            }
            v.Flags &= ~(ZSS_VF_VOLUME | ZSS_VF_FREQUENCY | ZSS_VF_PANNING);
        }
    }
    static void Fill() {
        ZSS_DeviceOps& o = D().Ops;
        o.Detect = Detect;
        o.Init = Init;
        o.Done = Done;
        o.LoadSample = Load;
        o.FreeSample = Free;
        o.Reserved = ZSS_DeviceReserved;
        o.StartOutput = Start;
        o.StopOutput = Stop;
        o.UpdateVoices = Update;
        Entries[N].Register = Register;
        Entries[N].Record = &D().Record;
    }
};

// Maps the run-time slot number to a template argument; slots run from 0 to 3.
void FillSlot(int slot) {
    switch (slot) {
        case 0: Trampolines<0>::Fill(); break;
        case 1: Trampolines<1>::Fill(); break;
        case 2: Trampolines<2>::Fill(); break;
        default: Trampolines<3>::Fill(); break;
    }
}
// Kept apart from Entries so that the library sees the test's order; static because it is handed
// out by pointer.
ZSS_DriverEntry ActiveEntries[4];
}  // namespace

void TestDevice::Tick() {
    if (Routine != nullptr) Routine();
}

TestDevice& MakeTestDevice(int slot, const char* name, uint16_t caps, uint16_t maxVoices) {
    TestDevice& d = Slots[slot];
    // Wipes the slot's earlier log and results, and its Ops too, which is why FillSlot follows.
    d = TestDevice{};
    d.Record.Name.Assign(name);
    d.Record.Caps = caps;
    d.Record.MixFrequency = 44100;
    d.Record.MaxVoices = maxVoices;
    FillSlot(slot);
    return d;
}

// Devices in slots 2 and 0, given in that order, become entries 0 and 1. The array has room for
// four.
void UseTestDrivers(std::vector<TestDevice*> devices) {
    uint32_t n = 0;
    for (TestDevice* d : devices) {
        for (int s = 0; s < 4; ++s)
            if (&Slots[s] == d) ActiveEntries[n++] = Entries[s];
    }
    ZSS_CompiledDrivers = ActiveEntries;
    ZSS_CompiledDriverCount = n;
}

// Clears the library's records without calling a driver's Done or StopOutput. The table pointer is
// nulled after the free, so running this before and after each test is fine.
void ResetDeviceState() {
    if (ZSS_Voices().Table != nullptr) std::free(ZSS_Voices().Table);
    for (auto& p : ZSS_Devices().List) p = nullptr;
    ZSS_Devices().Count = 0;
    ZSS_Devices().SelectedIndex = -1;
    ZSS_Devices().Selected = false;
    ZSS_Devices().CurrentOps = nullptr;
    ZSS_Devices().Ready = false;
    ZSS_Devices().OutputRunning = false;
    ZSS_Devices().OutputRoutine = nullptr;
    ZSS_Voices().Active = 0;
    ZSS_Voices().Table = nullptr;
    // The rules are chosen per process; every test starts from the system's own.
    ZSS_SetPlayerRules(ZSS_Rules::System);
    ZSS_PlayRules().Active = 0;
}
