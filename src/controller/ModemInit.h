#pragma once
// Modem start-up frame list (TModemInitFrameList).
