// Threads are host threads; priorities are recorded, since the host schedules as it likes.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/machine/clock.h"
#include "platform/os2/kernel.h"

static constexpr uint32_t MaxThreads = 16;
static constexpr TID FirstTid = 2;  // thread 1 is the program's own

struct ThreadSlot {
    std::thread* Thread;
    uint32_t Joiner;  // the machine's name for the program thread waiting for this one
    bool Finished;
    bool Blocked;  // has waited for something once
    ULONG PriorityClass;
    LONG PriorityDelta;
    ULONG StackSize;
};

static std::mutex ThreadLock;
static std::condition_variable Settled;
static ThreadSlot Threads[MaxThreads] = {};
static thread_local int OwnSlot = -1;
// A new thread runs until it first waits, as a thread of higher priority would on the real
// system; bounded, so that a thread that never waits cannot hold its creator for ever.
static constexpr auto SettleLimit = std::chrono::milliseconds(5000);
static bool FailNext = false;

static ThreadSlot* SlotOf(TID tid) {
    if (tid < FirstTid || tid >= FirstTid + MaxThreads) return nullptr;
    ThreadSlot* slot = &Threads[tid - FirstTid];
    return slot->Thread != nullptr ? slot : nullptr;
}

// A thread of the program: in fast time the machine runs only while it waits. Its end wakes the
// thread that waits for it before it stops counting, so time cannot run on between the two.
static void Body(PFNTHREAD routine, ULONG argument, uint32_t index) {
    OwnSlot = static_cast<int>(index);
    machine::AttachProgramThread();
    routine(argument);
    std::lock_guard<std::mutex> lock(ThreadLock);
    Threads[index].Finished = true;
    machine::WakeProgramThread(Threads[index].Joiner);
    machine::DetachProgramThread();
    Settled.notify_all();
}

void os2emu::ThreadWaits() {
    if (OwnSlot < 0) return;
    std::lock_guard<std::mutex> lock(ThreadLock);
    if (Threads[OwnSlot].Blocked) return;
    Threads[OwnSlot].Blocked = true;
    Settled.notify_all();
}

APIRET DosCreateThread(TID* tid, PFNTHREAD routine, ULONG argument, ULONG, ULONG stackSize) {
    if (tid == nullptr || routine == nullptr || stackSize == 0) return ERROR_INVALID_PARAMETER;
    std::unique_lock<std::mutex> lock(ThreadLock);
    if (FailNext) {
        FailNext = false;
        return ERROR_MAX_THRDS_REACHED;
    }
    for (uint32_t i = 0; i < MaxThreads; ++i) {
        ThreadSlot& slot = Threads[i];
        // A finished thread nobody waited for gives its slot up to a new one.
        if (slot.Thread != nullptr && slot.Finished) {
            slot.Thread->join();
            delete slot.Thread;
            slot.Thread = nullptr;
        }
        if (slot.Thread != nullptr) continue;
        slot = ThreadSlot{nullptr, 0, false, false, 2, 0, stackSize};  // regular class
        slot.Thread = new std::thread(Body, routine, argument, i);
        *tid = FirstTid + i;
        Settled.wait_for(lock, SettleLimit, [&slot] { return slot.Blocked || slot.Finished; });
        return NO_ERROR;
    }
    return ERROR_MAX_THRDS_REACHED;
}

APIRET DosSetPriority(ULONG scope, ULONG priorityClass, LONG delta, ULONG id) {
    if (scope != PRTYS_THREAD || priorityClass > 4 || delta < -31 || delta > 31) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(ThreadLock);
    ThreadSlot* slot = SlotOf(id);
    if (slot == nullptr) return ERROR_INVALID_THREADID;
    if (priorityClass != 0) slot->PriorityClass = priorityClass;
    slot->PriorityDelta = delta;
    return NO_ERROR;
}

APIRET DosWaitThread(TID* tid, ULONG option) {
    if (tid == nullptr) return ERROR_INVALID_PARAMETER;
    std::thread* thread = nullptr;
    bool waits = false;
    os2emu::ThreadWaits();
    {
        std::lock_guard<std::mutex> lock(ThreadLock);
        ThreadSlot* slot = SlotOf(*tid);
        if (slot == nullptr) return ERROR_INVALID_THREADID;
        if (option == DCWW_NOWAIT && !slot->Finished) return 294;  // ERROR_THREAD_NOT_TERMINATED
        thread = slot->Thread;
        if (thread->get_id() == std::this_thread::get_id()) return ERROR_INVALID_THREADID;
        slot->Thread = nullptr;  // one waiter takes it
        if (!slot->Finished) {
            // Under the lock that the thread's end takes, so the end cannot slip in between.
            slot->Joiner = machine::ProgramThreadId();
            machine::ProgramWaitBegin();
            waits = true;
        }
    }
    thread->join();
    if (waits) machine::ProgramWaitEnd();
    delete thread;
    return NO_ERROR;
}

// On the machine clock, so that in fast time a program that sleeps between polls sees the
// music move on by as much as it slept, not by however far the clock ran meanwhile.
APIRET DosSleep(ULONG milliseconds) {
    os2emu::ThreadWaits();
    if (machine::Running())
        machine::WaitUntil(machine::TimeNs() + uint64_t{milliseconds} * 1'000'000);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return NO_ERROR;
}

os2emu::ThreadInfo os2emu::Thread(TID tid) {
    std::lock_guard<std::mutex> lock(ThreadLock);
    if (tid < FirstTid || tid >= FirstTid + MaxThreads) return {};
    const ThreadSlot& slot = Threads[tid - FirstTid];
    return {slot.Thread != nullptr, slot.Finished, slot.PriorityClass, slot.PriorityDelta, slot.StackSize};
}

void os2emu::FailNextThread() {
    std::lock_guard<std::mutex> lock(ThreadLock);
    FailNext = true;
}
