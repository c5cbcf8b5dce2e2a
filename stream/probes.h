// Trace probe numbers of the stream reader (component 110).
#pragma once

enum : unsigned int {
    kProbeStreamBufCtor = 0x1B700001u,
    kProbeStreamBufSeek = 0x1B700002u,
    kProbeStreamReadPrimitive = 0x1B700003u,
    kProbeStreamCheckMemoryModel = 0x1B700004u,
    kProbeStreamSeek = 0x1B700005u,
    kProbeStreamSkip = 0x1B700006u,
    kProbeStreamGetString = 0x1B700007u,
    kProbeStreamCtor = 0x1B700008u,
    kProbeStreamDtor = 0x1B700009u,
    kProbeSnapshotDamaged = 0x1B70000Au,  // error point 1: the first damage of a build
};
