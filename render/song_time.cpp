#include "render/song_time.h"

#include <new>

#include "core/device.h"
#include "core/engine.h"
#include "player/player.h"
#include "render/render_device.h"
#include "render/song_follower.h"

namespace {
// A measuring engine and what it set up, taken down whichever way the measurement ends.
struct Measure {
    ZSS_Engine* Engine = nullptr;
    bool DeviceUp = false;
    bool Prepared = false;
    bool Playing = false;
    ~Measure() {
        if (Engine == nullptr) return;
        {
            ZSS_EngineScope on(*Engine);
            if (Playing) {
                ZSS_StopModulePlay();
                ZSS_FollowerStop();
            }
            if (Prepared) ZSS_DoneModulePlay();
            if (DeviceUp) ZSS_DoneDevice();
        }
        delete Engine;
    }
};
}  // namespace

bool ZSS_SongPassFrames(ZSS_Module* module, ZSS_Rules rules, uint32_t rate, uint64_t limit, uint64_t& frames) {
    frames = 0;
    // The module's use flags belong to the engine that plays it.
    const uint16_t useFlags = module->UseFlags;
    Measure measure;
    // Default-initialised: the follower's record is left to ZSS_FollowerStart.
    measure.Engine = new (std::nothrow) ZSS_Engine;
    if (measure.Engine == nullptr) return false;
    bool measured = false;
    {
        ZSS_EngineScope on(*measure.Engine);
        ZSS_RenderConfigureMeasure(rate);
        ZSS_Devices().List[1] = &ZSS_Render().Device;
        ZSS_Devices().Count = 1;
        measure.DeviceUp = ZSS_AutoSelectDevice() && ZSS_InitDevice();
        ZSS_SetPlayerRules(rules);
        ZSS_Player().CourseOnly = true;
        measure.Prepared = measure.DeviceUp && ZSS_InitModulePlay(module);
        measure.Playing = measure.Prepared && ZSS_StartModulePlay();
        if (measure.Playing) {
            ZSS_FollowerStart();
            ZSS_RenderFromFirstTick();
            while (frames < limit) {
                ZSS_FollowerNextCall();
                const uint32_t mixed = ZSS_RenderMeasureCall();
                // The block of the row that comes round again is the first of the repeat.
                if (ZSS_Follower().Repeated || mixed == 0) break;
                frames += mixed;
            }
            if (frames > limit) frames = limit;
            measured = true;
        }
    }
    module->UseFlags = useFlags;
    return measured;
}

ZSS_SeekResult ZSS_RenderSeek(uint64_t target) {
    ZSS_SeekResult result{0, false};
    ZSS_RenderPass(target);
    for (;;) {
        ZSS_FollowerNextCall();
        ZSS_RenderNextBlock();
        uint32_t mixed = 0;
        ZSS_RenderMixedBlock(mixed);
        if (ZSS_RenderBlockPassed()) {
            result.Frames += mixed;
            continue;
        }
        if (!ZSS_RenderBlockPending()) break;  // the player has stopped
        // The pass ends in this block: the song stands at the target.
        if (ZSS_Follower().Repeated)
            result.Ended = true;
        else
            result.Frames = target;
        break;
    }
    ZSS_RenderPassDone();
    return result;
}
