// The periodic routine, ticks, rows and the walk along the order list.
#include "core/engine.h"
#include "player/player_internal.h"
#include "core/voice.h"

void ZSS_SetBpm(uint16_t bpm) {
    if (bpm == 0) return;
    ZSS_StoreShared(ZSS_Player().State->Bpm, bpm);
    ZSS_Player().State->TickPeriod = 5965900u / (2u * bpm);
}

void ZSS_PlayerTimerTick() {
    ZSS_PlayerState* s = ZSS_Player().State;
    if (s == nullptr) return;
    s->TickAccumulator += ZSS_Player().TickStep;
    // Preparation never leaves the period at 0; the test keeps a damaged state from spinning here.
    if (s->TickPeriod != 0) {
        while (s->TickAccumulator >= s->TickPeriod) {
            s->TickAccumulator -= s->TickPeriod;
            ZSS_PlayerTick();
            if (!ZSS_Player().CourseOnly) ZSS_UpdateEnvelopes();
            if (ZSS_Player().TickObserver != nullptr) ZSS_Player().TickObserver();
        }
    }
    ZSS_UpdateVoices();
}

void ZSS_PlayerTick() {
    ZSS_PlayerState* s = ZSS_Player().State;
    s->Tick = static_cast<uint8_t>(s->Tick + 1);
    if (s->Tick != s->Speed) {
        ZSS_ProcessEffectTicks();
        return;
    }
    s->Tick = 0;
    s->RowTick = 0;
    if (s->PatternDelay > 0) {
        --s->PatternDelay;
        s->DelayRepeat = 1;
        ZSS_ProcessEffectTicks();
        return;
    }
    s->DelayRepeat = 0;
    if (s->JumpOrder != -1) {
        s->LoopJump = 0;
        s->LoopBreakRow = 0;
        ZSS_ChangeOrder();
    } else if (s->LoopJump) {
        s->LoopJump = 0;
    } else if (s->Row >= s->PatternRows) {
        // A pattern loop leaves its row behind: the next pattern starts there, as in FT2 (FT2's
        // replayer; the player test PatternLoopRepeatsAndLeavesItsRowForTheNextPattern).
        s->BreakRow = s->LoopBreakRow;
        s->LoopBreakRow = 0;
        s->JumpOrder = static_cast<int16_t>(s->Order + 1);
        ZSS_ChangeOrder();
    }
    if (s->BreakRow != -1) ZSS_ApplyBreakRow();
    ZSS_StoreShared(s->Row, s->Row + 1);
    ZSS_ProcessRow();
}

void ZSS_ChangeOrder() {
    ZSS_PlayerState* s = ZSS_Player().State;
    ZSS_Module* m = ZSS_Player().Module;
    uint16_t last = ZSS_LastOrder();
    if (s->JumpOrder < 0 || s->JumpOrder > last) {
        // A restart position beyond the song starts it again from the top.
        ZSS_StoreShared(s->Order, m->RestartPosition <= last ? m->RestartPosition : 0);
    } else {
        ZSS_StoreShared(s->Order, s->JumpOrder);
    }
    ZSS_StoreShared(s->Pattern, m->Orders[s->Order]);
    // Entries past PatternCount hold no defined pointer; the last set one is the loader's empty pattern.
    s->PatternRecord = s->Pattern <= m->PatternCount ? m->Patterns[s->Pattern] : nullptr;
    if (s->PatternRecord == nullptr) {
        ZSS_StoreShared(s->PatternRows, ZSS_EMPTY_PATTERN_ROWS);
    } else {
        uint16_t rows = s->PatternRecord->RowCount;
        // A pattern of no rows plays one empty row; longer ones than the buffer holds are cut.
        if (rows == 0) rows = 1;
        if (rows > ZSS_ROWBUFFER_ROWS) rows = static_cast<uint16_t>(ZSS_ROWBUFFER_ROWS);
        ZSS_StoreShared(s->PatternRows, rows);
    }
    ZSS_DecodePattern();
    s->JumpOrder = -1;
}

void ZSS_ApplyBreakRow() {
    ZSS_PlayerState* s = ZSS_Player().State;
    // A missing pattern plays empty rows like any other, so a break into it must start it afresh
    // too; keeping the old row could run past the buffer.
    ZSS_StoreShared(s->Row, (s->BreakRow >= 0 && s->BreakRow < s->PatternRows) ? s->BreakRow : 0);
    s->BreakRow = -1;
}
