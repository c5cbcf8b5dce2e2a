// The global information block: statement-level values of a plan and the
// flat records of the table spaces, functions and buffer pools it refers to.
#pragma once

#include "model/QLSequence.h"
#include "platform/DString.h"

struct GlobalValues {
    DString machineClass;
    int queryDegree = 0;
    int dbHeap = 0;
    double commSpeed = 0;
    signed char headerFlag = 0;
};

// Environment setting whose value switches field 6 of the block.
inline constexpr int kGlobalInfoSwitchSetting = 87;

// Builds the block (a new array of `length` bytes that the caller frees with
// delete[]), rebuilding the flat record of every listed object. The lists
// hold QLData objects; each walk stops at the first cell without one.
// Null (length 0) when memory could not be had, and null with *failed set
// when an object's record failed (QLData::recordFailed) or the block would
// not be what it counted: a block is never handed out short.
char* buildGlobalInfo(const GlobalValues& values, const QLSequence& tablespaces,
                      const QLSequence& functions, const QLSequence& bufferpools,
                      unsigned int& length, bool* failed = nullptr);
