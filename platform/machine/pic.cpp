// The 8259 pair in fully nested mode: a level stays in service until its handler sends an end of
// interrupt, and while it is in service that level and every lower one wait.
#include "platform/machine/pic.h"

#include <mutex>

#include "platform/machine/clock.h"
#include "platform/machine/interrupt_flag.h"
#include "platform/machine/port_bus.h"
#include "platform/machine/vectors.h"

namespace machine {

namespace {
struct PicController {
    uint8_t Request;
    uint8_t InService;
    uint8_t Mask;
    uint8_t VectorBase;
    uint8_t InitStep;  // 0: operating; 1..3: expecting ICW2..ICW4
    bool NeedsIcw4;
    bool ReadInService;
};

struct PicMachine {
    std::mutex Lock;
    PicController Chips[2];  // 0 master, 1 slave
    bool DeliveryScheduled = false;
    bool Delivering = false;  // touched on the event thread only
};
}  // namespace

static PicMachine Pics;

// Highest-priority line of `c` that may interrupt now, or -1.
static int Deliverable(const PicController& c, uint8_t requests) {
    requests &= static_cast<uint8_t>(~c.Mask);
    for (int line = 0; line < 8; ++line) {
        if (c.InService & (1u << line)) return -1;
        if (requests & (1u << line)) return line;
    }
    return -1;
}

// Takes the next interrupt, marking it in service; its vector, or -1. Lock held.
static int Acknowledge() {
    PicController& master = Pics.Chips[0];
    PicController& slave = Pics.Chips[1];
    int slaveLine = Deliverable(slave, slave.Request);
    uint8_t requests = master.Request;
    if (slaveLine >= 0) requests |= 1u << 2;
    int line = Deliverable(master, requests);
    if (line < 0) return -1;
    master.InService |= static_cast<uint8_t>(1u << line);
    master.Request &= static_cast<uint8_t>(~(1u << line));
    if (line == 2 && slaveLine >= 0) {
        slave.InService |= static_cast<uint8_t>(1u << slaveLine);
        slave.Request &= static_cast<uint8_t>(~(1u << slaveLine));
        return slave.VectorBase + slaveLine;
    }
    return master.VectorBase + line;
}

static bool AnyDeliverable() {
    PicController& master = Pics.Chips[0];
    PicController& slave = Pics.Chips[1];
    uint8_t requests = master.Request;
    if (Deliverable(slave, slave.Request) >= 0) requests |= 1u << 2;
    return Deliverable(master, requests) >= 0;
}

// Runs on the event thread. The interrupt lock is what the program's "disable interrupts"
// holds, so taking it here is the processor waiting for the interrupt flag.
static void Deliver() {
    if (Pics.Delivering) return;  // a handler raised a line: the loop below takes it after it
    Pics.Delivering = true;
    for (;;) {
        {
            // A masked or blocked line must not stall the machine while interrupts are off.
            std::lock_guard<std::mutex> lock(Pics.Lock);
            if (!AnyDeliverable()) break;
        }
        std::lock_guard<std::recursive_mutex> interrupts(InterruptLock());
        int vector;
        {
            std::lock_guard<std::mutex> lock(Pics.Lock);
            vector = Acknowledge();
        }
        if (vector < 0) break;
        ZSS_InterruptHandler handler = ZSS_VectorHandler(GetVector(static_cast<uint8_t>(vector)));
        if (handler != nullptr) handler();
    }
    Pics.Delivering = false;
}

static void DeliveryEvent(void*) {
    {
        std::lock_guard<std::mutex> lock(Pics.Lock);
        Pics.DeliveryScheduled = false;
    }
    Deliver();
}

// After anything that may let an interrupt through.
static void RequestDelivery() {
    if (OnEventThread()) {
        Deliver();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(Pics.Lock);
        if (Pics.DeliveryScheduled || !AnyDeliverable()) return;
        Pics.DeliveryScheduled = true;
    }
    if (ScheduleAt(TimeNs(), DeliveryEvent, nullptr) == 0) {
        std::lock_guard<std::mutex> lock(Pics.Lock);
        Pics.DeliveryScheduled = false;
    }
}

void PicRaise(uint8_t irq) {
    if (irq > 15) return;
    if (irq == 2) irq = 9;
    {
        std::lock_guard<std::mutex> lock(Pics.Lock);
        PicController& c = Pics.Chips[irq >> 3];
        c.Request |= static_cast<uint8_t>(1u << (irq & 7));
    }
    RequestDelivery();
}

static void Command(PicController& c, uint8_t value) {
    if (value & 0x10) {  // ICW1
        c.InitStep = 1;
        c.NeedsIcw4 = (value & 0x01) != 0;
        c.Mask = 0;
        c.InService = 0;
        c.ReadInService = false;
        return;
    }
    if ((value & 0x18) == 0x08) {  // OCW3
        if (value & 0x02) c.ReadInService = (value & 0x01) != 0;
        return;
    }
    uint8_t eoi = value & 0xE0;
    if (eoi == 0x20) {  // non-specific: the highest level in service
        for (int line = 0; line < 8; ++line)
            if (c.InService & (1u << line)) {
                c.InService &= static_cast<uint8_t>(~(1u << line));
                break;
            }
    } else if (eoi == 0x60) {
        c.InService &= static_cast<uint8_t>(~(1u << (value & 7)));
    }
}

static void Data(PicController& c, uint8_t value) {
    switch (c.InitStep) {
        case 1: c.VectorBase = value & 0xF8; c.InitStep = 2; return;
        case 2: c.InitStep = c.NeedsIcw4 ? 3 : 0; return;
        case 3: c.InitStep = 0; return;
        default: c.Mask = value; return;
    }
}

static uint8_t PicIn(void*, uint16_t port) {
    std::lock_guard<std::mutex> lock(Pics.Lock);
    PicController& c = Pics.Chips[port >= 0xA0 ? 1 : 0];
    if (port & 1) return c.Mask;
    return c.ReadInService ? c.InService : c.Request;
}

static void PicOut(void*, uint16_t port, uint8_t value) {
    {
        std::lock_guard<std::mutex> lock(Pics.Lock);
        PicController& c = Pics.Chips[port >= 0xA0 ? 1 : 0];
        if (port & 1)
            Data(c, value);
        else
            Command(c, value);
    }
    RequestDelivery();
}

static const PortChip PicPorts = {PicIn, PicOut, nullptr, nullptr};

void PicReset() {
    {
        std::lock_guard<std::mutex> lock(Pics.Lock);
        Pics.Chips[0] = PicController{0, 0, 0xF8, 0x08, 0, false, false};
        Pics.Chips[1] = PicController{0, 0, 0xFF, 0x70, 0, false, false};
        Pics.DeliveryScheduled = false;
    }
    ReleasePorts(0x20, 2);
    ReleasePorts(0xA0, 2);
    ClaimPorts(0x20, 2, &PicPorts, nullptr);
    ClaimPorts(0xA0, 2, &PicPorts, nullptr);
}

PicState PicSnapshot() {
    std::lock_guard<std::mutex> lock(Pics.Lock);
    PicState s{};
    for (int i = 0; i < 2; ++i) {
        s.Request[i] = Pics.Chips[i].Request;
        s.InService[i] = Pics.Chips[i].InService;
        s.Mask[i] = Pics.Chips[i].Mask;
        s.VectorBase[i] = Pics.Chips[i].VectorBase;
    }
    return s;
}

}  // namespace machine
