// The credits text written after the full screen.
#pragma once

void ShowCredits();
