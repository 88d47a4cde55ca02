/*
 * Declares the builders of the demo song's instruments, each synthesized anew.
 */
#pragma once
#include "tools/xmwriter/xm_writer.h"

XmInstrument DemoKick();
XmInstrument DemoSnare();
XmInstrument DemoHat();
XmInstrument DemoBass();
XmInstrument DemoLead();
XmInstrument DemoPluck();
XmInstrument DemoPad();
