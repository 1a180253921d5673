// The failure sweep: a routine is run again and again with the 1st, 2nd, 3rd … operation of one
// kind failing (an allocation, a lock, a GDI creation, a file call) until it completes without
// meeting the failure. Every run must give the routine's documented failure or complete, and
// leave as many global blocks, GDI objects and kernel handles alive as before the call.
#pragma once

#include "test_gdi.h"
#include "test_kernel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace sweeptest
{

struct Live
{
    std::size_t blocks = posixtest::LiveGlobalBlocks();
    int bitmaps = posixtest::LiveGdiObjects(posixtest::GdiKind::Bitmap);
    int palettes = posixtest::LiveGdiObjects(posixtest::GdiKind::Palette);
    int brushes = posixtest::LiveGdiObjects(posixtest::GdiKind::Brush);
    int memoryDcs = posixtest::LiveGdiObjects(posixtest::GdiKind::MemoryDc);
    int windowDcs = posixtest::LiveGdiObjects(posixtest::GdiKind::WindowDc);
    std::size_t handles = posixtest::OpenKernelHandles();
    bool operator==(const Live&) const = default;
};

inline void StopInjecting()
{
    posixtest::ResetKernel();
    posixtest::FailNextGdiCreations(0);
}

// One kind of operation: arms one failure after pass operations of that kind succeed, and
// says whether the armed failure is still to come.
struct Fault
{
    const char* name;
    std::function<void(int pass)> arm;
    std::function<bool()> pending;
};

inline const Fault kAllocation{"allocation",
                               [](int pass) { posixtest::FailGlobalAllocsAfter(pass, 1); },
                               [] { return posixtest::PendingGlobalAllocFailures() > 0; }};
inline const Fault kLock{"lock", [](int pass) { posixtest::FailGlobalLocksAfter(pass, 1); },
                         [] { return posixtest::PendingGlobalLockFailures() > 0; }};
inline const Fault kGdiCreation{"GDI creation",
                                [](int pass) { posixtest::FailGdiCreationsAfter(pass, 1); },
                                [] { return posixtest::PendingGdiCreationFailures() > 0; }};
inline const Fault kFileRead{
    "file read", [](int pass) { posixtest::FailReadFileAfter(pass, 1, ERROR_READ_FAULT); },
    [] { return posixtest::PendingReadFileFailures() > 0; }};

// A run of the routine: true when it completed, false when it gave its documented failure
// (the run checks what that failure must look like itself). It gives back whatever a
// completed run returned.
using Routine = std::function<bool()>;

// Sweeps one kind of fault over the routine until a run no longer meets it; the count of
// runs that met it. A run that meets the fault may complete only where the routine does
// without what failed.
inline int Sweep(const Fault& fault, const Routine& run)
{
    constexpr int kMaxRuns = 2000;
    for (int pass = 0; pass < kMaxRuns; ++pass)
    {
        SCOPED_TRACE(std::string(fault.name) + " " + std::to_string(pass + 1) + " fails");
        const Live before;
        fault.arm(pass);
        const bool completed = run();
        const bool met = !fault.pending();
        StopInjecting();
        EXPECT_EQ(Live{}, before) << "something the call took is still alive";
        if (!met)
        {
            EXPECT_TRUE(completed) << "failed without meeting the injected failure";
            return pass;
        }
        if (::testing::Test::HasFatalFailure())
            return pass;
    }
    ADD_FAILURE() << fault.name << ": still meeting failures after " << kMaxRuns << " runs";
    return kMaxRuns;
}

// Sweeps allocations, locks and GDI creations in turn.
inline void SweepMemoryAndGdi(const Routine& run)
{
    for (const Fault* fault : {&kAllocation, &kLock, &kGdiCreation})
        Sweep(*fault, run);
}

} // namespace sweeptest
